#pragma once
// What the renderer draws: shapes with shared materials, seen through the active camera.
#include <memory>
#include <string>

#include "platform/SceneObject.h"

// Shared by every renderer that uses it: changing its colour changes them all.
class Material {
  public:
    explicit Material(std::string name = "", Color color = {}) : name(std::move(name)) {
        set_color("_Color", color);
    }
    std::string name;
    Color color(const std::string& property = "_Color") const {
        return property == "_EmissionColor" ? emission_ : color_;
    }
    void set_color(const std::string& property, Color c) {
        if (property == "_EmissionColor")
            emission_ = c;
        else
            color_ = c;
    }

  private:
    Color color_{};
    Color emission_{0, 0, 0, 0};
};

enum class RenderShapeKind { Box, Cylinder, Sphere };

class MeshRenderer : public Component {
  public:
    RenderShapeKind shape = RenderShapeKind::Box;
    Vec3 size{1, 1, 1};  // box: extents; cylinder: diameter x, height y; sphere: diameter x
    Vec3 offset{};       // local offset of the shape's centre
    std::shared_ptr<Material> material = std::make_shared<Material>();
    bool visible = true;
    bool cast_shadows = true;
};

class Camera : public Component {
  public:
    float field_of_view = 60.0f;  // vertical, degrees
    float near_clip = 0.3f;
    float far_clip = 1500.0f;
    int depth = 0;  // the enabled camera with the highest depth is drawn
    bool enabled = true;
    Color background{0.55f, 0.75f, 0.95f, 1};
    // The camera the renderer draws through: the enabled one of highest depth on an active object.
    static Camera* main();
};

class DirectionalLight : public Component {
  public:
    Color color{1, 0.97f, 0.9f, 1};
    float intensity = 1.0f;
    // The light shines along the object's forward direction.
};

// A burst or stream of small glowing particles (fireworks, hazards); drawn by the renderer.
class ParticleEffect : public Component {
  public:
    // Particles of one effect alive at once, whatever its rate: emission, continuous or a
    // burst, stops at this many until some die.
    static constexpr int kMaxAlive = 4000;
    Color color{1, 0.6f, 0.1f, 1};
    float rate = 40;  // particles per second while emitting
    float speed = 4;
    float lifetime = 1.2f;
    float size = 0.25f;
    bool emitting = true;
    bool one_shot = false;  // a single burst of `rate` particles (at most kMaxAlive)
};
