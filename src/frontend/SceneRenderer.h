#pragma once
// Draws the 3D scene through Camera::main(): every visible MeshRenderer on an active object as
// an instanced box, cylinder or sphere, lit by the scene's directional light (or a default sun),
// with a shadow map for ground contact, hemispheric ambient light, distance fog, a sky gradient
// and particle billboards.
#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "frontend/GlMath.h"
#include "frontend/GlProgram.h"
#include "platform/Render.h"

namespace frontend {

struct SceneStats {
    int instances = 0;  // shapes drawn this frame
    int culled = 0;
    int particles = 0;
};

class SceneRenderer {
  public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;
    bool init(std::string& error);
    // Draws into the current framebuffer of w x h pixels; dt advances the particles.
    void draw(int w, int h, float dt);
    // Forgets the particles of a destroyed effect.
    void forget(const Component* c) { particles_.erase(c); }
    const SceneStats& stats() const { return stats_; }
    bool shadows = true;

  private:
    struct Mesh {
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei count = 0;
    };
    struct Instance {
        float m[16];
        float color[4];
        float emission[4];
    };
    struct Particle {
        Vec3 pos, vel;
        float age = 0, life = 1;
    };
    struct Emitter {
        std::vector<Particle> list;
        float carry = 0;
        bool was_emitting = false;
    };
    Mesh make_mesh(const std::vector<float>& verts, const std::vector<unsigned>& idx);
    // Fills the batches: what the camera sees, and the shadow casters inside the light's box
    // (none when light_vp is null).
    void collect(const Mat4& view_proj, Vec3 eye, Vec3 forward, float pixels_per_unit,
                 const Mat4* light_vp, float light_radius);
    void draw_instances(GlProgram& prog, bool transparent);
    void update_particles(float dt);
    void draw_particles(const Mat4& view_proj, Vec3 right, Vec3 up);

    GlProgram lit_, depth_, sky_, particle_;
    // The meshes, fine and coarse: cylinders of 28 and 12 sides, spheres of 14 x 24 and 7 x 12.
    enum MeshKind { kBox, kCylinder, kSphere, kCylinderFar, kSphereFar, kMeshes };
    static constexpr float kFarPixels = 16;
    Mesh meshes_[kMeshes];
    GLuint instance_vbo_ = 0;
    GLuint sky_vao_ = 0;
    GLuint particle_vao_ = 0, particle_quad_ = 0, particle_vbo_ = 0;
    GLuint shadow_fbo_ = 0, shadow_tex_ = 0;
    // Half the side of the square the shadow map covers, in metres, and its texels a side:
    // about 7 cm a texel.
    static constexpr float kShadowRadius = 45;
    int shadow_size_ = 1280;
    std::vector<Instance> batches_[kMeshes][2];  // [mesh][opaque, transparent]
    std::vector<Instance> shadow_batches_[kMeshes];
    std::vector<float> opaque_keys_[kMeshes];  // view depth of each opaque instance's near side
    std::vector<std::pair<float, unsigned>> order_;
    std::vector<Instance> sorted_;
    std::map<const Component*, Emitter> particles_;
    std::mt19937 rng_{12345};
    SceneStats stats_;
};

}  // namespace frontend
