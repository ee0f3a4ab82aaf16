#pragma once
// The records a data file is parsed into: a template is these and nothing of the JSON text but
// the behaviours' field objects. Internal to the loader's sources.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/AssetLoader.h"
#include "engine/assets/JsonDoc.h"
#include "platform/Animation.h"
#include "platform/Operations.h"
#include "platform/Physics.h"
#include "platform/Render.h"
#include "platform/Ui.h"

namespace engine::loader_detail {

struct ShapeDef {
    RenderShapeKind kind = RenderShapeKind::Box;
    Vec3 size{1, 1, 1};
    Vec3 offset{};
    std::optional<Color> color;
    std::optional<Color> emission;
    std::string material;  // a shared material by name, when no colour is given
    bool cast_shadows = true;
};

struct ColliderDef {
    ColliderShape shape = ColliderShape::Box;
    Vec3 size{1, 1, 1}, center{};
    float radius = 0.5f, height = 2.0f, friction = 0.8f;
    int direction = 1;
    bool trigger = false, enabled = true;
};

struct BodyDef {
    float mass = 1, drag = 0, angular_drag = 0.05f;
    bool kinematic = false, gravity = true;
    Vec3 center_of_mass{};
};

struct WheelDef {
    float radius = 0.5f, suspension = 0.3f;
};

// An object with no members, for behaviours given no fields.
JsonValue no_fields();

struct NodeData;

// Records kept after the file is read name their place by the object they belong to and their
// number there; the JSON pointer is rendered only when a message needs it.
struct BehaviourEntry {
    std::string cls;
    std::shared_ptr<const JsonDoc> fields_doc;  // a copy of the fields object, when given
    JsonValue fields = no_fields();
    const NodeData* owner = nullptr;
    uint32_t index = 0;  // in the owner's "behaviours"
};

struct RectDef {
    Vec2 size{100, 100}, pivot{0.5f, 0.5f}, anchor_min{0.5f, 0.5f}, anchor_max{0.5f, 0.5f};
    Vec2 position{};
};

struct CanvasDef {
    Vec2 reference_resolution{1280, 720};
    float match = 0.5f;
    int sort_order = 0;
};

struct TextDef {
    std::string text;
    int font_size = 28;
    Color color{1, 1, 1, 1};
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool bold = false;
};

// An image or a raw image.
struct ImageDef {
    Color color{1, 1, 1, 1};
    std::shared_ptr<Texture> texture;
    bool filled = false;
    float fill = 1;
    bool raycast_target = true;
};

// "<path>:<Class>.<Operation>" with its optional argument.
struct BindingDef {
    std::string path, cls, operation;
    OpArg arg;
    const NodeData* owner = nullptr;
    uint32_t index = 0;        // in the owner's "on_click"
    bool call_member = false;  // given as {"call": ...}, so its place is that member
};

struct ButtonDef {
    bool interactable = true;
    std::vector<BindingDef> on_click;
};

struct AnimationDef {
    std::vector<AnimationClip> clips;
    std::string default_clip;
    bool play_automatically = true;
};

struct AudioSourceDef {
    std::string clip;
    float length = 1, volume = 1, pitch = 1;
    bool loop = false, play_automatically = false;
};

struct CameraDef {
    float field_of_view = 60, near_clip = 0.3f, far_clip = 1500;
    int depth = 0;
    Color background{0.55f, 0.75f, 0.95f, 1};
};

struct LightDef {
    Color color{1, 0.97f, 0.9f, 1};
    float intensity = 1;
};

// A part of an object that few objects have, kept on the heap so that the records of the many
// objects without it stay small (they are made for every object of a file).
template <class T>
class Part {
  public:
    Part& operator=(T v) {
        p_ = std::make_unique<T>(std::move(v));
        return *this;
    }
    explicit operator bool() const { return p_ != nullptr; }
    T* operator->() const { return p_.get(); }
    T& operator*() const { return *p_; }

  private:
    std::unique_ptr<T> p_;
};

struct NodeData {
    static constexpr uint32_t kTheRoot = UINT32_MAX;
    // The parent object, and the number among its children (or among the roots); a template's
    // one root has no parent and kTheRoot. Objects are made in place and never moved.
    const NodeData* parent = nullptr;
    uint32_t index = kTheRoot;
    std::string name, tag = "Untagged";
    Part<RectDef> rect;
    Part<CanvasDef> canvas;
    Part<TextDef> text;
    Part<ImageDef> image, raw_image;
    Part<ButtonDef> button;
    Part<AnimationDef> animation;
    Part<AudioSourceDef> audio_source;
    Part<CameraDef> camera;
    Part<LightDef> light;
    bool audio_listener = false;
    bool active = true;
    int layer = 0;
    Vec3 position{}, rotation{}, scale{1, 1, 1};
    std::optional<ShapeDef> shape;
    std::optional<ColliderDef> collider;
    std::optional<BodyDef> body;
    std::optional<WheelDef> wheel;
    Part<ParticleEffect> particles;
    std::vector<BehaviourEntry> behaviours;
    std::vector<NodeData> children;
};

// The JSON pointer of a record, for messages.
std::string pointer_of(const NodeData& n);
std::string pointer_of(const BehaviourEntry& b, std::string_view member);
std::string class_pointer(const BehaviourEntry& b);
std::string fields_pointer(const BehaviourEntry& b);
std::string pointer_of(const BindingDef& bs);

}  // namespace engine::loader_detail

namespace engine {

// Image files by asset path, decoded once per loader.
struct AssetLoader::TextureCache {
    std::string root;
    std::map<std::string, std::shared_ptr<Texture>> textures;
    // The texture of an image file under the root; null with `error` set when it cannot load.
    std::shared_ptr<Texture> get(const std::string& path, std::string& error);
};

struct AssetLoader::Template {
    std::string path, file;
    loader_detail::NodeData root;                // a template's one root
    std::vector<loader_detail::NodeData> roots;  // a scene file's roots
    bool is_scene = false;
    std::map<std::string, std::shared_ptr<Material>> materials;
    LevelInfo level;
    std::string copy_error;  // a behaviour field error found by an earlier copy
};

}  // namespace engine
