#include "engine/assets/AssetLoader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <future>
#include <optional>
#include <set>
#include <sstream>

#include "engine/assets/AssetLimits.h"
#include "engine/assets/JsonDoc.h"
#include "engine/runtime/World.h"
#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/FileRead.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Ui.h"

namespace engine {

namespace {

// A place in the file: the steps from the top (or from a record that renders its own pointer),
// made into a JSON pointer only when a message needs it. A place refers to its parent, so it
// lives no longer than the call that made it.
struct Place {
    enum class Kind : uint8_t { Top, Rendered, Key, Index };
    using Render = std::string (*)(const void*);
    const Place* parent = nullptr;
    std::string_view key;
    size_t index = 0;
    Render render = nullptr;  // with its argument, for a rendered place
    const void* arg = nullptr;
    Kind kind = Kind::Top;

    Place() = default;
    Place(Render r, const void* a) : render(r), arg(a), kind(Kind::Rendered) {}
    Place(const Place& p, std::string_view k) : parent(&p), key(k), kind(Kind::Key) {}
    Place(const Place& p, size_t i) : parent(&p), index(i), kind(Kind::Index) {}

    std::string str() const {
        std::string out = parent ? parent->str() : std::string();
        switch (kind) {
            case Kind::Top:
                break;
            case Kind::Rendered:
                out += render(arg);
                break;
            case Kind::Key:
                out += '/';
                out += pointer_key(key);
                break;
            case Kind::Index:
                out += '/';
                out += std::to_string(index);
                break;
        }
        return out;
    }
};

Place at(const Place& p, std::string_view key) { return {p, key}; }
Place at(const Place& p, size_t i) { return {p, i}; }

// A problem at a place of the file; turned into the message "<file>: at <place>: <what>".
struct DataError {
    std::string pointer;
    std::string what;
    DataError() = default;
    DataError(std::string pointer_, std::string what_)
        : pointer(std::move(pointer_)), what(std::move(what_)) {}
    DataError(const Place& place, std::string what_)
        : pointer(place.str()), what(std::move(what_)) {}
};

std::string format_error(const std::string& file, const std::string& pointer,
                         const std::string& what) {
    return file + ": at " +
           (pointer.empty() ? std::string("the top level") : short_pointer(pointer)) + ": " + what;
}

std::string type_name(JsonValue j) { return json_type_name(j); }

// --- checked reads of plain values; each throws DataError naming the place ---

float read_number(JsonValue j, const Place& ptr) {
    if (!j.is_number()) throw DataError{ptr, "expected a number, got " + type_name(j)};
    double v = j.as_double();
    if (!std::isfinite(v) || std::fabs(v) > 1e9) throw DataError{ptr, "number out of range"};
    return static_cast<float>(v);
}

int read_int(JsonValue j, const Place& ptr) {
    if (j.is_number_integer()) {
        // An unsigned value above the signed range is out of range too (not wrapped around).
        if (j.is_number_unsigned() ? j.as_uint() > INT32_MAX
                                   : j.as_int() < INT32_MIN || j.as_int() > INT32_MAX)
            throw DataError{ptr, "integer out of range"};
        return static_cast<int>(j.is_number_unsigned() ? static_cast<int64_t>(j.as_uint())
                                                       : j.as_int());
    }
    if (j.is_number_float()) {
        double v = j.as_double();
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 2e9)
            return static_cast<int>(v);
        throw DataError{ptr, "expected a whole number"};
    }
    throw DataError{ptr, "expected a whole number, got " + type_name(j)};
}

bool read_bool(JsonValue j, const Place& ptr) {
    if (!j.is_boolean()) throw DataError{ptr, "expected true or false, got " + type_name(j)};
    return j.as_bool();
}

std::string read_string(JsonValue j, const Place& ptr) {
    if (!j.is_string()) throw DataError{ptr, "expected a string, got " + type_name(j)};
    return std::string(j.as_string());
}

Vec3 read_vec3(JsonValue j, const Place& ptr) {
    if (!j.is_array() || j.size() != 3)
        throw DataError{ptr, "expected an array of 3 numbers, got " + type_name(j)};
    return {read_number(j[0], at(ptr, 0)), read_number(j[1], at(ptr, 1)),
            read_number(j[2], at(ptr, 2))};
}

Vec2 read_vec2(JsonValue j, const Place& ptr) {
    if (!j.is_array() || j.size() != 2)
        throw DataError{ptr, "expected an array of 2 numbers, got " + type_name(j)};
    return {read_number(j[0], at(ptr, 0)), read_number(j[1], at(ptr, 1))};
}

Color read_color(JsonValue j, const Place& ptr) {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        throw DataError{ptr, "expected a colour [r, g, b] or [r, g, b, a], got " + type_name(j)};
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        c[i] = read_number(j[i], at(ptr, i));
        if (c[i] < 0) throw DataError{at(ptr, i), "colour channels must not be negative"};
    }
    return {c[0], c[1], c[2], c[3]};
}

// The keys an object of one kind may have. A key's slot is found when the program is compiled,
// so a misspelt key in the reader does not compile.
template <size_t N>
struct KeySet {
    std::array<std::string_view, N> names;
    consteval size_t operator[](std::string_view key) const {
        for (size_t i = 0; i < N; ++i)
            if (names[i] == key) return i;
        throw "not a key of this set";
    }
};
template <class... K>
consteval auto key_set(K... keys) {
    return KeySet<sizeof...(K)>{{std::string_view(keys)...}};
}

// The members of an object by the slot of their key, found in one walk over the members, so
// that the reader asks for each key without searching. A key outside the first `allowed` keys of
// the set is an error; members come sorted by key, so the first unknown key in that order is
// the one reported.
template <size_t N>
class Members {
  public:
    Members(JsonValue obj, const Place& ptr, const KeySet<N>& keys, size_t allowed = N) {
        if (!obj.is_object()) throw DataError{ptr, "expected an object, got " + type_name(obj)};
        for (JsonValue member : obj) {
            const std::string_view key = member.key();
            size_t i = 0;
            while (i < allowed && keys.names[i] != key) ++i;
            if (i == allowed) throw DataError{at(ptr, key), "unknown key \"" + excerpt(key) + "\""};
            values_[i] = member;
        }
    }
    // The member in this slot, or no value.
    JsonValue operator[](size_t slot) const { return values_[slot]; }

  private:
    std::array<JsonValue, N> values_{};
};

float non_negative(float v, const Place& ptr) {
    if (v < 0) throw DataError{ptr, "must not be negative (got " + std::to_string(v) + ")"};
    return v;
}
float positive(float v, const Place& ptr) {
    if (!(v > 0)) throw DataError{ptr, "must be greater than 0 (got " + std::to_string(v) + ")"};
    return v;
}
Vec3 non_negative(Vec3 v, const Place& ptr) {
    non_negative(v.x, at(ptr, 0));
    non_negative(v.y, at(ptr, 1));
    non_negative(v.z, at(ptr, 2));
    return v;
}

// --- the parsed template ---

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
JsonValue no_fields() {
    // Made once and never destroyed: files may be read on worker threads until the end.
    static const JsonDoc* const empty = [] {
        JsonSyntaxError error;
        return JsonDoc::parse("{}", error).release();
    }();
    return empty->root();
}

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

std::string pointer_of(const NodeData& n) {
    if (n.parent) return pointer_of(*n.parent) + "/children/" + std::to_string(n.index);
    return n.index == NodeData::kTheRoot ? std::string("/root")
                                         : "/roots/" + std::to_string(n.index);
}
std::string pointer_of(const BehaviourEntry& b, std::string_view member) {
    return pointer_of(*b.owner) + "/behaviours/" + std::to_string(b.index) + "/" +
           std::string(member);
}
std::string class_pointer(const BehaviourEntry& b) { return pointer_of(b, "class"); }
std::string fields_pointer(const BehaviourEntry& b) { return pointer_of(b, "fields"); }
std::string pointer_of(const BindingDef& bs) {
    return pointer_of(*bs.owner) + "/button/on_click/" + std::to_string(bs.index) +
           (bs.call_member ? "/call" : "");
}

}  // namespace

// Image files by asset path, decoded once per loader.
struct AssetLoader::TextureCache {
    std::string root;
    std::map<std::string, std::shared_ptr<Texture>> textures;
    // The texture of an image file under the root; null with `error` set when it cannot load.
    std::shared_ptr<Texture> get(const std::string& path, std::string& error) {
        if (auto it = textures.find(path); it != textures.end()) return it->second;
        if (path.empty() || path.find("..") != std::string::npos || path[0] == '/') {
            error = "not a valid asset path \"" + excerpt(path) + "\"";
            return nullptr;
        }
        const std::string file = root + "/" + path;
        // Read as the data files are: a pipe, a device or a huge file in place of an image is
        // refused before it can block the load or fill the memory.
        std::string data;
        switch (read_whole_file(file, AssetLimits::kMaxFileBytes, data)) {
            case FileRead::Missing:
                error = "no image file \"" + excerpt(path) + "\" under the assets folder";
                return nullptr;
            case FileRead::NotAFile:
                error = "\"" + excerpt(path) + "\" is not a regular file";
                return nullptr;
            case FileRead::TooLarge:
                error = "\"" + excerpt(path) + "\" is larger than " +
                        std::to_string(AssetLimits::kMaxFileBytes) +
                        " bytes, the most a file may hold";
                return nullptr;
            case FileRead::Ok:
                break;
        }
        std::vector<uint8_t> bytes(data.begin(), data.end());
        auto t = Texture::from_encoded(bytes, file, error);
        if (!t) {
            error = "\"" + excerpt(path) + "\" is " + error;
            return nullptr;
        }
        textures[path] = t;
        return t;
    }
};

struct AssetLoader::Template {
    std::string path, file;
    NodeData root;                // a template's one root
    std::vector<NodeData> roots;  // a scene file's roots
    bool is_scene = false;
    std::map<std::string, std::shared_ptr<Material>> materials;
    LevelInfo level;
    std::string copy_error;  // a behaviour field error found by an earlier copy
};

namespace {

class Parser {
  public:
    Parser(AssetLoader::Template& t, AssetLoader::TextureCache& textures)
        : t_(t), textures_(textures) {}

    void document(JsonValue doc) {
        const Place top;
        static constexpr auto kKeys =
            key_set("root", "roots", "materials", "checkpoints", "reward", "centerline");
        const Members d(doc, top, kKeys);
        if (JsonValue m = d[kKeys["materials"]]) {
            const Place mp(top, "materials");
            if (!m.is_object()) throw DataError{mp, "expected an object of name: colour"};
            for (JsonValue value : m) {
                std::string name(value.key());
                t_.materials[name] =
                    std::make_shared<Material>(name, read_color(value, at(mp, value.key())));
            }
        }
        if (JsonValue cps = d[kKeys["checkpoints"]]) {
            const Place cpp(top, "checkpoints");
            if (!cps.is_array()) throw DataError{cpp, "expected an array, got " + type_name(cps)};
            for (size_t i = 0; i < cps.size(); ++i) {
                const Place p(cpp, i);
                static constexpr auto kCheckpointKeys = key_set("position", "yaw");
                const Members c_members(cps[i], p, kCheckpointKeys);
                JsonValue position = c_members[kCheckpointKeys["position"]];
                if (!position) throw DataError{p, "a checkpoint needs a \"position\""};
                CheckpointInfo c;
                c.position = read_vec3(position, at(p, "position"));
                if (JsonValue v = c_members[kCheckpointKeys["yaw"]])
                    c.yaw = read_number(v, at(p, "yaw"));
                t_.level.checkpoints.push_back(c);
            }
        }
        if (JsonValue line = d[kKeys["centerline"]]) {
            const Place lp(top, "centerline");
            if (!line.is_array() || line.size() < 2)
                throw DataError{lp, "expected an array of at least two [x, y, z] points"};
            t_.level.centerline.reserve(line.size());
            for (size_t i = 0; i < line.size(); ++i)
                t_.level.centerline.push_back(read_vec3(line[i], at(lp, i)));
        }
        if (JsonValue v = d[kKeys["reward"]]) {
            const Place rp(top, "reward");
            t_.level.reward = read_int(v, rp);
            if (t_.level.reward < 0) throw DataError{rp, "must not be negative"};
        }
        if (JsonValue rs = d[kKeys["roots"]]) {
            // A scene file: several roots with distinct names.
            if (d[kKeys["root"]]) throw DataError{"/root", "give either \"root\" or \"roots\""};
            const Place rp(top, "roots");
            if (!rs.is_array() || rs.empty())
                throw DataError{rp, "expected a non-empty array of objects"};
            t_.is_scene = true;
            if (rs.size() > AssetLimits::kMaxObjects)
                throw DataError{rp, "more than " + std::to_string(AssetLimits::kMaxObjects) +
                                        " objects in one file"};
            t_.roots.resize(rs.size());
            std::set<std::string_view> names;
            for (size_t i = 0; i < rs.size(); ++i) {
                const Place p(rp, i);
                t_.roots[i].index = static_cast<uint32_t>(i);
                node(rs[i], p, t_.roots[i], 1);
                if (!names.insert(t_.roots[i].name).second)
                    throw DataError{at(p, "name"),
                                    "two roots are named \"" + excerpt(t_.roots[i].name) + "\""};
            }
            return;
        }
        JsonValue root = d[kKeys["root"]];
        if (!root) throw DataError{top, "missing \"root\" object"};
        node(root, Place(top, "root"), t_.root, 1);
    }

  private:
    AssetLoader::Template& t_;
    AssetLoader::TextureCache& textures_;
    size_t objects_ = 0, dynamic_bodies_ = 0;

    // The walk recurses once per level of objects, so the depth is bounded before each step.
    void node(JsonValue j, const Place& p, NodeData& n, size_t depth) {
        if (depth > AssetLimits::kMaxObjectDepth)
            throw DataError{p, "objects nested more than " +
                                   std::to_string(AssetLimits::kMaxObjectDepth) + " levels deep"};
        if (++objects_ > AssetLimits::kMaxObjects)
            throw DataError{p, "more than " + std::to_string(AssetLimits::kMaxObjects) +
                                   " objects in one file"};
        static constexpr auto kKeys =
            key_set("name", "tag", "active", "layer", "position", "rotation", "scale", "shape",
                    "collider", "rigidbody", "wheel", "particles", "behaviours", "children", "rect",
                    "canvas", "text", "image", "raw_image", "button", "animation", "audio_source",
                    "audio_listener", "camera", "light");
        const Members m(j, p, kKeys);
        JsonValue name = m[kKeys["name"]];
        if (!name) throw DataError{p, "an object needs a \"name\""};
        n.name = read_string(name, at(p, "name"));
        if (n.name.empty() || n.name.find('/') != std::string::npos)
            throw DataError{at(p, "name"), "a name must be non-empty and contain no \"/\""};
        if (JsonValue v = m[kKeys["tag"]]) n.tag = read_string(v, at(p, "tag"));
        if (JsonValue v = m[kKeys["active"]]) n.active = read_bool(v, at(p, "active"));
        if (JsonValue v = m[kKeys["layer"]]) n.layer = read_int(v, at(p, "layer"));
        if (JsonValue v = m[kKeys["position"]]) n.position = read_vec3(v, at(p, "position"));
        if (JsonValue v = m[kKeys["rotation"]]) n.rotation = read_vec3(v, at(p, "rotation"));
        if (JsonValue v = m[kKeys["scale"]]) {
            const Place sp(p, "scale");
            n.scale = read_vec3(v, sp);
            positive(n.scale.x, at(sp, 0));
            positive(n.scale.y, at(sp, 1));
            positive(n.scale.z, at(sp, 2));
        }
        if (JsonValue v = m[kKeys["shape"]]) n.shape = shape(v, at(p, "shape"));
        if (JsonValue v = m[kKeys["collider"]]) n.collider = collider(v, at(p, "collider"));
        if (JsonValue v = m[kKeys["rigidbody"]]) {
            n.body = body(v, at(p, "rigidbody"));
            if (!n.body->kinematic && ++dynamic_bodies_ > AssetLimits::kMaxDynamicBodies)
                throw DataError{at(p, "rigidbody"),
                                "more than " + std::to_string(AssetLimits::kMaxDynamicBodies) +
                                    " dynamic rigid bodies in one file"};
        }
        if (JsonValue v = m[kKeys["wheel"]]) n.wheel = wheel(v, at(p, "wheel"));
        if (JsonValue v = m[kKeys["particles"]]) n.particles = particles(v, at(p, "particles"));
        if (JsonValue v = m[kKeys["rect"]]) n.rect = rect(v, at(p, "rect"));
        if (JsonValue v = m[kKeys["canvas"]]) n.canvas = canvas(v, at(p, "canvas"));
        if (JsonValue v = m[kKeys["text"]]) n.text = text(v, at(p, "text"));
        if (JsonValue v = m[kKeys["image"]]) n.image = image(v, at(p, "image"), true);
        if (JsonValue v = m[kKeys["raw_image"]]) n.raw_image = image(v, at(p, "raw_image"), false);
        if (n.image && n.raw_image)
            throw DataError{at(p, "raw_image"), "an object has either an image or a raw image"};
        if (m[kKeys["text"]] && (n.image || n.raw_image))
            throw DataError{at(p, "text"), "a text and an image need objects of their own"};
        if (JsonValue v = m[kKeys["button"]]) n.button = button(v, at(p, "button"), n);
        if (JsonValue v = m[kKeys["animation"]]) n.animation = animation(v, at(p, "animation"));
        if (JsonValue v = m[kKeys["audio_source"]])
            n.audio_source = audio_source(v, at(p, "audio_source"));
        if (JsonValue v = m[kKeys["audio_listener"]])
            n.audio_listener = read_bool(v, at(p, "audio_listener"));
        if (JsonValue v = m[kKeys["camera"]]) n.camera = camera(v, at(p, "camera"));
        if (JsonValue v = m[kKeys["light"]]) n.light = light(v, at(p, "light"));
        if ((n.canvas || n.text || n.image || n.raw_image || n.button) && !n.rect && !n.canvas)
            throw DataError{p, "a UI element needs a \"rect\""};
        if (JsonValue bs = m[kKeys["behaviours"]]) {
            const Place bp(p, "behaviours");
            if (!bs.is_array()) throw DataError{bp, "expected an array, got " + type_name(bs)};
            for (size_t i = 0; i < bs.size(); ++i) {
                const Place ip(bp, i);
                static constexpr auto kBehaviourKeys = key_set("class", "fields");
                const Members b_members(bs[i], ip, kBehaviourKeys);
                JsonValue cls = b_members[kBehaviourKeys["class"]];
                if (!cls) throw DataError{ip, "a behaviour needs a \"class\""};
                BehaviourEntry b;
                b.cls = read_string(cls, at(ip, "class"));
                b.owner = &n;
                b.index = static_cast<uint32_t>(i);
                if (JsonValue fields = b_members[kBehaviourKeys["fields"]]) {
                    if (!fields.is_object())
                        throw DataError{at(ip, "fields"),
                                        "expected an object, got " + type_name(fields)};
                    b.fields_doc = JsonDoc::copy_of(fields);
                    b.fields = b.fields_doc->root();
                }
                n.behaviours.push_back(std::move(b));
            }
        }
        if (JsonValue cs = m[kKeys["children"]]) {
            const Place cp(p, "children");
            if (!cs.is_array()) throw DataError{cp, "expected an array, got " + type_name(cs)};
            // Checked before the children are made room for, not after.
            if (objects_ + cs.size() > AssetLimits::kMaxObjects)
                throw DataError{cp, "more than " + std::to_string(AssetLimits::kMaxObjects) +
                                        " objects in one file"};
            n.children.resize(cs.size());
            for (size_t i = 0; i < cs.size(); ++i) {
                n.children[i].parent = &n;
                n.children[i].index = static_cast<uint32_t>(i);
                node(cs[i], at(cp, i), n.children[i], depth + 1);
            }
        }
    }

    static float unit(float v, const Place& ptr) {
        if (v < 0 || v > 1) throw DataError{ptr, "must be between 0 and 1"};
        return v;
    }

    RectDef rect(JsonValue j, const Place& p) {
        static constexpr auto kKeys =
            key_set("size", "pivot", "anchor_min", "anchor_max", "position");
        const Members m(j, p, kKeys);
        RectDef r;
        if (JsonValue v = m[kKeys["size"]]) r.size = read_vec2(v, at(p, "size"));
        if (JsonValue v = m[kKeys["pivot"]]) r.pivot = read_vec2(v, at(p, "pivot"));
        if (JsonValue v = m[kKeys["anchor_min"]]) r.anchor_min = read_vec2(v, at(p, "anchor_min"));
        if (JsonValue v = m[kKeys["anchor_max"]]) r.anchor_max = read_vec2(v, at(p, "anchor_max"));
        if (JsonValue v = m[kKeys["position"]]) r.position = read_vec2(v, at(p, "position"));
        return r;
    }

    CanvasDef canvas(JsonValue j, const Place& p) {
        static constexpr auto kKeys = key_set("reference_resolution", "match", "sort_order");
        const Members m(j, p, kKeys);
        CanvasDef c;
        if (m[kKeys["reference_resolution"]]) {
            const Place rp(p, "reference_resolution");
            c.reference_resolution = read_vec2(m[kKeys["reference_resolution"]], rp);
            positive(c.reference_resolution.x, at(rp, 0));
            positive(c.reference_resolution.y, at(rp, 1));
        }
        if (JsonValue v = m[kKeys["match"]])
            c.match = unit(read_number(v, at(p, "match")), at(p, "match"));
        if (JsonValue v = m[kKeys["sort_order"]]) c.sort_order = read_int(v, at(p, "sort_order"));
        return c;
    }

    TextDef text(JsonValue j, const Place& p) {
        static constexpr auto kKeys = key_set("text", "font_size", "color", "alignment", "bold");
        const Members m(j, p, kKeys);
        TextDef t;
        if (JsonValue v = m[kKeys["text"]]) t.text = read_string(v, at(p, "text"));
        if (m[kKeys["font_size"]]) {
            t.font_size = read_int(m[kKeys["font_size"]], at(p, "font_size"));
            if (t.font_size < 1 || t.font_size > 500)
                throw DataError{at(p, "font_size"), "must be between 1 and 500"};
        }
        if (JsonValue v = m[kKeys["color"]]) t.color = read_color(v, at(p, "color"));
        if (JsonValue v = m[kKeys["bold"]]) t.bold = read_bool(v, at(p, "bold"));
        if (m[kKeys["alignment"]]) {
            // Constant tables (nothing to destroy at exit): files may be read on worker threads.
            static constexpr std::pair<std::string_view, TextAnchor> names[] = {
                {"upper_left", TextAnchor::UpperLeft},
                {"upper_center", TextAnchor::UpperCenter},
                {"upper_right", TextAnchor::UpperRight},
                {"middle_left", TextAnchor::MiddleLeft},
                {"middle_center", TextAnchor::MiddleCenter},
                {"middle_right", TextAnchor::MiddleRight},
                {"lower_left", TextAnchor::LowerLeft},
                {"lower_center", TextAnchor::LowerCenter},
                {"lower_right", TextAnchor::LowerRight}};
            std::string a = read_string(m[kKeys["alignment"]], at(p, "alignment"));
            auto it = std::find_if(std::begin(names), std::end(names),
                                   [&](const auto& n) { return n.first == a; });
            if (it == std::end(names))
                throw DataError{at(p, "alignment"), "unknown alignment \"" + excerpt(a) +
                                                        "\" (upper_left ... lower_right)"};
            t.alignment = it->second;
        }
        return t;
    }

    ImageDef image(JsonValue j, const Place& p, bool sprite_image) {
        // A raw image has the first three keys only.
        static constexpr auto kKeys = key_set("color", "texture", "raycast_target", "type", "fill");
        const Members m(j, p, kKeys, sprite_image ? kKeys.names.size() : 3);
        ImageDef im;
        if (JsonValue v = m[kKeys["color"]]) im.color = read_color(v, at(p, "color"));
        if (JsonValue v = m[kKeys["raycast_target"]])
            im.raycast_target = read_bool(v, at(p, "raycast_target"));
        if (m[kKeys["texture"]]) {
            std::string path = read_string(m[kKeys["texture"]], at(p, "texture")), error;
            im.texture = textures_.get(path, error);
            if (!im.texture) throw DataError{at(p, "texture"), error};
        }
        if (m[kKeys["type"]]) {
            std::string type = read_string(m[kKeys["type"]], at(p, "type"));
            if (type != "simple" && type != "filled")
                throw DataError{at(p, "type"),
                                "unknown image type \"" + excerpt(type) + "\" (simple or filled)"};
            im.filled = type == "filled";
        }
        if (JsonValue v = m[kKeys["fill"]])
            im.fill = unit(read_number(v, at(p, "fill")), at(p, "fill"));
        return im;
    }

    static OpArg argument(JsonValue j, const Place& p) {
        if (j.is_boolean()) return j.as_bool();
        if (j.is_number_integer()) return read_int(j, p);
        if (j.is_number()) return read_number(j, p);
        if (j.is_string()) return std::string(j.as_string());
        throw DataError{p,
                        "an argument is true or false, a number or a string, not " + type_name(j)};
    }

    ButtonDef button(JsonValue j, const Place& p, const NodeData& owner) {
        static constexpr auto kKeys = key_set("interactable", "on_click");
        const Members m(j, p, kKeys);
        ButtonDef b;
        if (JsonValue v = m[kKeys["interactable"]])
            b.interactable = read_bool(v, at(p, "interactable"));
        JsonValue list = m[kKeys["on_click"]];
        if (!list) return b;
        const Place lp(p, "on_click");
        if (!list.is_array()) throw DataError{lp, "expected an array, got " + type_name(list)};
        for (size_t i = 0; i < list.size(); ++i) {
            const Place ip(lp, i);
            const Place call_place(ip, "call");
            BindingDef bs;
            bs.owner = &owner;
            bs.index = static_cast<uint32_t>(i);
            std::string call;
            if (list[i].is_object()) {
                static constexpr auto kBindingKeys = key_set("call", "arg");
                const Members b_members(list[i], ip, kBindingKeys);
                JsonValue cv = b_members[kBindingKeys["call"]];
                if (!cv) throw DataError{ip, "a binding needs a \"call\""};
                bs.call_member = true;
                call = read_string(cv, call_place);
                if (JsonValue v = b_members[kBindingKeys["arg"]])
                    bs.arg = argument(v, at(ip, "arg"));
            } else {
                call = read_string(list[i], ip);
            }
            auto colon = call.rfind(':');
            auto dot = colon == std::string::npos ? std::string::npos : call.find('.', colon);
            if (colon == std::string::npos || dot == std::string::npos || colon == 0 ||
                dot == colon + 1 || dot + 1 == call.size())
                throw DataError{bs.call_member ? call_place : ip,
                                "expected \"<path>:<Class>.<Operation>\", got \"" + call + "\""};
            bs.path = call.substr(0, colon);
            bs.cls = call.substr(colon + 1, dot - colon - 1);
            bs.operation = call.substr(dot + 1);
            b.on_click.push_back(std::move(bs));
        }
        return b;
    }

    AnimationDef animation(JsonValue j, const Place& p) {
        static constexpr auto kKeys = key_set("clips", "default_clip", "play_automatically");
        const Members m(j, p, kKeys);
        AnimationDef a;
        if (JsonValue v = m[kKeys["play_automatically"]])
            a.play_automatically = read_bool(v, at(p, "play_automatically"));
        JsonValue clips = m[kKeys["clips"]];
        if (!clips) throw DataError{p, "an animation needs \"clips\""};
        const Place cp(p, "clips");
        if (!clips.is_object() || clips.empty())
            throw DataError{cp, "expected an object of clips by name"};
        for (JsonValue cj : clips)
            a.clips.push_back(clip(std::string(cj.key()), cj, at(cp, cj.key())));
        if (m[kKeys["default_clip"]]) {
            a.default_clip = read_string(m[kKeys["default_clip"]], at(p, "default_clip"));
            bool known = false;
            for (auto& c : a.clips) known = known || c.name == a.default_clip;
            if (!known)
                throw DataError{at(p, "default_clip"),
                                "no clip named \"" + excerpt(a.default_clip) + "\""};
        } else if (a.clips.size() == 1) {
            a.default_clip = a.clips.front().name;
        } else {
            throw DataError{p, "an animation with several clips needs a \"default_clip\""};
        }
        return a;
    }

    AnimationClip clip(const std::string& name, JsonValue j, const Place& p) {
        static constexpr auto kKeys = key_set("length", "loop", "speed", "curves");
        const Members m(j, p, kKeys);
        AnimationClip c;
        c.name = name;
        if (!m[kKeys["length"]]) throw DataError{p, "a clip needs a \"length\" in seconds"};
        c.length = non_negative(read_number(m[kKeys["length"]], at(p, "length")), at(p, "length"));
        if (JsonValue v = m[kKeys["loop"]]) c.loop = read_bool(v, at(p, "loop"));
        if (JsonValue v = m[kKeys["speed"]]) c.speed = read_number(v, at(p, "speed"));
        JsonValue curves = m[kKeys["curves"]];
        if (!curves) return c;
        const Place cp(p, "curves");
        if (!curves.is_object()) throw DataError{cp, "expected an object of property: keys"};
        static constexpr std::pair<std::string_view, AnimProperty> properties[] = {
            {"scale", AnimProperty::Scale},
            {"alpha", AnimProperty::Alpha},
            {"offset_x", AnimProperty::OffsetX},
            {"offset_y", AnimProperty::OffsetY},
            {"rotation_z", AnimProperty::RotationZ}};
        for (JsonValue keys : curves) {
            std::string_view prop = keys.key();
            const Place kp(cp, prop);
            auto it = std::find_if(std::begin(properties), std::end(properties),
                                   [&](const auto& n) { return n.first == prop; });
            if (it == std::end(properties))
                throw DataError{kp, "unknown property \"" + std::string(prop) +
                                        "\" (scale, alpha, offset_x, offset_y, rotation_z)"};
            if (!keys.is_array() || keys.empty())
                throw DataError{kp, "expected an array of [time, value] keys"};
            AnimationCurve curve;
            curve.property = it->second;
            for (size_t i = 0; i < keys.size(); ++i) {
                Vec2 k = read_vec2(keys[i], at(kp, i));
                if (k.x < 0 || k.x > c.length + 1e-6f)
                    throw DataError{at(at(kp, i), 0), "a key's time must lie within the clip"};
                if (!curve.keys.empty() && k.x < curve.keys.back().time)
                    throw DataError{at(at(kp, i), 0), "keys must be in time order"};
                curve.keys.push_back({k.x, k.y});
            }
            c.curves.push_back(std::move(curve));
        }
        return c;
    }

    AudioSourceDef audio_source(JsonValue j, const Place& p) {
        static constexpr auto kKeys =
            key_set("clip", "length", "loop", "volume", "pitch", "play_automatically");
        const Members m(j, p, kKeys);
        AudioSourceDef a;
        if (!m[kKeys["clip"]]) throw DataError{p, "an audio source needs a \"clip\" name"};
        a.clip = read_string(m[kKeys["clip"]], at(p, "clip"));
        if (JsonValue v = m[kKeys["length"]])
            a.length = positive(read_number(v, at(p, "length")), at(p, "length"));
        if (JsonValue v = m[kKeys["loop"]]) a.loop = read_bool(v, at(p, "loop"));
        if (JsonValue v = m[kKeys["volume"]])
            a.volume = unit(read_number(v, at(p, "volume")), at(p, "volume"));
        if (JsonValue v = m[kKeys["pitch"]])
            a.pitch = positive(read_number(v, at(p, "pitch")), at(p, "pitch"));
        if (JsonValue v = m[kKeys["play_automatically"]])
            a.play_automatically = read_bool(v, at(p, "play_automatically"));
        return a;
    }

    CameraDef camera(JsonValue j, const Place& p) {
        static constexpr auto kKeys =
            key_set("field_of_view", "near", "far", "depth", "background");
        const Members m(j, p, kKeys);
        CameraDef c;
        if (JsonValue v = m[kKeys["field_of_view"]])
            c.field_of_view =
                positive(read_number(v, at(p, "field_of_view")), at(p, "field_of_view"));
        if (JsonValue v = m[kKeys["near"]])
            c.near_clip = positive(read_number(v, at(p, "near")), at(p, "near"));
        if (JsonValue v = m[kKeys["far"]])
            c.far_clip = positive(read_number(v, at(p, "far")), at(p, "far"));
        if (c.far_clip <= c.near_clip) throw DataError{p, "\"far\" must lie beyond \"near\""};
        if (JsonValue v = m[kKeys["depth"]]) c.depth = read_int(v, at(p, "depth"));
        if (JsonValue v = m[kKeys["background"]]) c.background = read_color(v, at(p, "background"));
        return c;
    }

    LightDef light(JsonValue j, const Place& p) {
        static constexpr auto kKeys = key_set("color", "intensity");
        const Members m(j, p, kKeys);
        LightDef l;
        if (JsonValue v = m[kKeys["color"]]) l.color = read_color(v, at(p, "color"));
        if (JsonValue v = m[kKeys["intensity"]])
            l.intensity = non_negative(read_number(v, at(p, "intensity")), at(p, "intensity"));
        return l;
    }

    ShapeDef shape(JsonValue j, const Place& p) {
        static constexpr auto kKeys =
            key_set("kind", "size", "offset", "color", "emission", "material", "cast_shadows");
        const Members m(j, p, kKeys);
        ShapeDef s;
        std::string kind = m[kKeys["kind"]] ? read_string(m[kKeys["kind"]], at(p, "kind")) : "box";
        if (kind == "box")
            s.kind = RenderShapeKind::Box;
        else if (kind == "cylinder")
            s.kind = RenderShapeKind::Cylinder;
        else if (kind == "sphere")
            s.kind = RenderShapeKind::Sphere;
        else
            throw DataError{at(p, "kind"), "unknown shape kind \"" + excerpt(kind) +
                                               "\" (box, cylinder or sphere)"};
        if (JsonValue v = m[kKeys["size"]])
            s.size = non_negative(read_vec3(v, at(p, "size")), at(p, "size"));
        if (JsonValue v = m[kKeys["offset"]]) s.offset = read_vec3(v, at(p, "offset"));
        if (JsonValue v = m[kKeys["color"]]) s.color = read_color(v, at(p, "color"));
        if (JsonValue v = m[kKeys["emission"]]) s.emission = read_color(v, at(p, "emission"));
        if (JsonValue v = m[kKeys["cast_shadows"]])
            s.cast_shadows = read_bool(v, at(p, "cast_shadows"));
        if (m[kKeys["material"]]) {
            if (s.color)
                throw DataError{at(p, "material"), "give either \"color\" or \"material\""};
            s.material = read_string(m[kKeys["material"]], at(p, "material"));
            if (!t_.materials.count(s.material))
                throw DataError{at(p, "material"), "no material named \"" + excerpt(s.material) +
                                                       "\" in \"materials\""};
        }
        return s;
    }

    ColliderDef collider(JsonValue j, const Place& p) {
        static constexpr auto kKeys = key_set("shape", "size", "center", "radius", "height",
                                              "direction", "trigger", "enabled", "friction");
        const Members m(j, p, kKeys);
        ColliderDef c;
        std::string shape =
            m[kKeys["shape"]] ? read_string(m[kKeys["shape"]], at(p, "shape")) : "box";
        if (shape == "box")
            c.shape = ColliderShape::Box;
        else if (shape == "sphere")
            c.shape = ColliderShape::Sphere;
        else if (shape == "capsule")
            c.shape = ColliderShape::Capsule;
        else
            throw DataError{at(p, "shape"), "unknown collider shape \"" + excerpt(shape) +
                                                "\" (box, sphere or capsule)"};
        if (JsonValue v = m[kKeys["size"]])
            c.size = non_negative(read_vec3(v, at(p, "size")), at(p, "size"));
        if (JsonValue v = m[kKeys["center"]]) c.center = read_vec3(v, at(p, "center"));
        if (JsonValue v = m[kKeys["radius"]])
            c.radius = positive(read_number(v, at(p, "radius")), at(p, "radius"));
        if (JsonValue v = m[kKeys["height"]])
            c.height = non_negative(read_number(v, at(p, "height")), at(p, "height"));
        if (m[kKeys["direction"]]) {
            c.direction = read_int(m[kKeys["direction"]], at(p, "direction"));
            if (c.direction < 0 || c.direction > 2)
                throw DataError{at(p, "direction"), "must be 0 (x), 1 (y) or 2 (z)"};
        }
        if (JsonValue v = m[kKeys["trigger"]]) c.trigger = read_bool(v, at(p, "trigger"));
        if (JsonValue v = m[kKeys["enabled"]]) c.enabled = read_bool(v, at(p, "enabled"));
        if (JsonValue v = m[kKeys["friction"]])
            c.friction = non_negative(read_number(v, at(p, "friction")), at(p, "friction"));
        return c;
    }

    BodyDef body(JsonValue j, const Place& p) {
        static constexpr auto kKeys =
            key_set("mass", "kinematic", "gravity", "drag", "angular_drag", "center_of_mass");
        const Members m(j, p, kKeys);
        BodyDef b;
        if (JsonValue v = m[kKeys["mass"]])
            b.mass = positive(read_number(v, at(p, "mass")), at(p, "mass"));
        if (JsonValue v = m[kKeys["kinematic"]]) b.kinematic = read_bool(v, at(p, "kinematic"));
        if (JsonValue v = m[kKeys["gravity"]]) b.gravity = read_bool(v, at(p, "gravity"));
        if (JsonValue v = m[kKeys["drag"]])
            b.drag = non_negative(read_number(v, at(p, "drag")), at(p, "drag"));
        if (JsonValue v = m[kKeys["angular_drag"]])
            b.angular_drag =
                non_negative(read_number(v, at(p, "angular_drag")), at(p, "angular_drag"));
        if (JsonValue v = m[kKeys["center_of_mass"]])
            b.center_of_mass = read_vec3(v, at(p, "center_of_mass"));
        return b;
    }

    WheelDef wheel(JsonValue j, const Place& p) {
        static constexpr auto kKeys = key_set("radius", "suspension");
        const Members m(j, p, kKeys);
        WheelDef w;
        if (JsonValue v = m[kKeys["radius"]])
            w.radius = positive(read_number(v, at(p, "radius")), at(p, "radius"));
        if (JsonValue v = m[kKeys["suspension"]])
            w.suspension = non_negative(read_number(v, at(p, "suspension")), at(p, "suspension"));
        return w;
    }

    ParticleEffect particles(JsonValue j, const Place& p) {
        static constexpr auto kKeys =
            key_set("color", "rate", "speed", "lifetime", "size", "emitting", "one_shot");
        const Members m(j, p, kKeys);
        ParticleEffect e;
        if (JsonValue v = m[kKeys["color"]]) e.color = read_color(v, at(p, "color"));
        if (JsonValue v = m[kKeys["rate"]])
            e.rate = non_negative(read_number(v, at(p, "rate")), at(p, "rate"));
        if (JsonValue v = m[kKeys["speed"]])
            e.speed = non_negative(read_number(v, at(p, "speed")), at(p, "speed"));
        if (JsonValue v = m[kKeys["lifetime"]])
            e.lifetime = positive(read_number(v, at(p, "lifetime")), at(p, "lifetime"));
        if (JsonValue v = m[kKeys["size"]])
            e.size = positive(read_number(v, at(p, "size")), at(p, "size"));
        if (JsonValue v = m[kKeys["emitting"]]) e.emitting = read_bool(v, at(p, "emitting"));
        if (JsonValue v = m[kKeys["one_shot"]]) e.one_shot = read_bool(v, at(p, "one_shot"));
        return e;
    }
};

// The field values of one behaviour of a copy. Errors are collected with their place; every
// field the factory did not read is reported as unknown afterwards, so a misspelt field name
// fails the load instead of being ignored. The pseudo-field "@file" reads the path of the file
// (for messages of behaviours that act later, such as MapPooling).
class JsonFieldReader : public FieldReader {
  public:
    JsonFieldReader(const BehaviourEntry& entry, const std::vector<SceneObject*>& roots,
                    const AssetLoader::Template& t, AssetLoader::TextureCache& textures)
        : entry_(entry),
          roots_(roots),
          t_(t),
          textures_(textures),
          fields_place_(
              [](const void* e) { return fields_pointer(*static_cast<const BehaviourEntry*>(e)); },
              &entry),
          used_(entry.fields.size()) {}

    bool has(const std::string& name) const override {
        if (name == "@file") return true;
        return static_cast<bool>(field(name));
    }
    float get_float(const std::string& name, float fallback) const override {
        return read(name, fallback, [](JsonValue j, const Place& p) { return read_number(j, p); });
    }
    int get_int(const std::string& name, int fallback) const override {
        return read(name, fallback, [](JsonValue j, const Place& p) { return read_int(j, p); });
    }
    bool get_bool(const std::string& name, bool fallback) const override {
        return read(name, fallback, [](JsonValue j, const Place& p) { return read_bool(j, p); });
    }
    std::string get_string(const std::string& name, const std::string& fallback) const override {
        if (name == "@file") return t_.file;
        return read(name, fallback, [](JsonValue j, const Place& p) { return read_string(j, p); });
    }
    Vec3 get_vec3(const std::string& name, Vec3 fallback) const override {
        return read(name, fallback, [](JsonValue j, const Place& p) { return read_vec3(j, p); });
    }
    Color get_color(const std::string& name, Color fallback) const override {
        return read(name, fallback, [](JsonValue j, const Place& p) { return read_color(j, p); });
    }
    std::vector<Vec3> get_vec3_list(const std::string& name) const override {
        return read(name, std::vector<Vec3>{}, [](JsonValue j, const Place& p) {
            if (!j.is_array())
                throw DataError{p, "expected an array of [x, y, z], got " + type_name(j)};
            std::vector<Vec3> out;
            for (size_t i = 0; i < j.size(); ++i) out.push_back(read_vec3(j[i], at(p, i)));
            return out;
        });
    }
    SceneObject* get_object(const std::string& name) const override {
        size_t before = errors_.size();
        std::string path = get_string(name, "");
        if (!entry_.fields.contains(name) || errors_.size() != before) return nullptr;
        SceneObject* o = resolve(path);
        if (!o)
            errors_.push_back(DataError{at(fields_place_, name),
                                        "no object \"" + excerpt(path) + "\" in this file"});
        return o;
    }
    std::shared_ptr<Texture> get_texture(const std::string& name) const override {
        return read(name, std::shared_ptr<Texture>{}, [this](JsonValue j, const Place& p) {
            std::string error;
            auto tex = textures_.get(read_string(j, p), error);
            if (!tex) throw DataError{p, error};
            return tex;
        });
    }
    std::vector<std::shared_ptr<Texture>> get_texture_list(const std::string& name) const override {
        using List = std::vector<std::shared_ptr<Texture>>;
        return read(name, List{}, [this](JsonValue j, const Place& p) {
            if (!j.is_array())
                throw DataError{p, "expected an array of image paths, got " + type_name(j)};
            List out;
            for (size_t i = 0; i < j.size(); ++i) {
                std::string error;
                auto tex = textures_.get(read_string(j[i], at(p, i)), error);
                if (!tex) throw DataError{at(p, i), error};
                out.push_back(tex);
            }
            return out;
        });
    }
    std::vector<Color> get_color_list(const std::string& name) const override {
        return read(name, std::vector<Color>{}, [](JsonValue j, const Place& p) {
            if (!j.is_array())
                throw DataError{p, "expected an array of colours, got " + type_name(j)};
            std::vector<Color> out;
            for (size_t i = 0; i < j.size(); ++i) out.push_back(read_color(j[i], at(p, i)));
            return out;
        });
    }
    std::vector<Target> find_targets(const std::string& name, bool list, const std::string& type,
                                     const Picker& pick) const override {
        return read(name, std::vector<Target>{}, [&](JsonValue j, const Place& p) {
            std::vector<Target> out;
            auto one = [&](JsonValue v, const Place& vp) {
                std::string path = read_string(v, vp);
                Target t{resolve(path), nullptr, path};
                if (!t.object)
                    throw DataError{vp, "no object \"" + excerpt(path) + "\" in this file"};
                if (pick && !(t.component = pick(*t.object)))
                    throw DataError{vp, "the object \"" + excerpt(path) + "\" has no " + type};
                out.push_back(t);
            };
            if (!list) {
                one(j, p);
            } else {
                if (!j.is_array())
                    throw DataError{p, "expected an array of paths, got " + type_name(j)};
                for (size_t i = 0; i < j.size(); ++i) one(j[i], at(p, i));
            }
            return out;
        });
    }

    // In a scene file a path starts with a root's name; in a template it starts below the root
    // ("" is the root itself).
    SceneObject* resolve(const std::string& path) const {
        return resolve_path(roots_, t_.is_scene, path);
    }

    static SceneObject* resolve_path(const std::vector<SceneObject*>& roots, bool scene,
                                     const std::string& path) {
        if (!scene) {
            if (roots.empty()) return nullptr;
            Transform* t = path.empty() ? &roots[0]->transform() : roots[0]->transform().find(path);
            return t ? &t->object() : nullptr;
        }
        auto slash = path.find('/');
        std::string root = path.substr(0, slash);
        for (SceneObject* r : roots) {
            if (r->name() != root) continue;
            if (slash == std::string::npos) return r;
            Transform* t = r->transform().find(path.substr(slash + 1));
            return t ? &t->object() : nullptr;
        }
        return nullptr;
    }
    std::shared_ptr<Material> get_material(const std::string& name) const override {
        size_t before = errors_.size();
        std::string m = get_string(name, "");
        if (!entry_.fields.contains(name) || errors_.size() != before) return nullptr;
        auto it = t_.materials.find(m);
        if (it == t_.materials.end()) {
            errors_.push_back(
                DataError{at(fields_place_, name),
                          "no material named \"" + excerpt(m) + "\" in \"materials\""});
            return nullptr;
        }
        return it->second;
    }
    void reject(const std::string& name, const std::string& why) const override {
        errors_.push_back(DataError{at(fields_place_, name), why});
    }

    // Every field given but never read.
    void check_unread() const {
        for (size_t i = 0; i < used_.size(); ++i) {
            if (used_[i]) continue;
            std::string_view key = entry_.fields[i].key();
            errors_.push_back(
                DataError{at(fields_place_, key),
                          "unknown field \"" + excerpt(key) + "\" of " + excerpt(entry_.cls)});
        }
    }
    const std::vector<DataError>& errors() const { return errors_; }

  private:
    const BehaviourEntry& entry_;
    const std::vector<SceneObject*>& roots_;
    const AssetLoader::Template& t_;
    AssetLoader::TextureCache& textures_;
    const Place fields_place_;  // of the fields object
    mutable std::vector<DataError> errors_;
    mutable std::vector<bool> used_;  // by member of the fields object

    // The field of this name, counted as read.
    JsonValue field(std::string_view name) const {
        size_t i = entry_.fields.index_of(name);
        if (i == used_.size()) return {};
        used_[i] = true;
        return entry_.fields[i];
    }

    template <class T, class F>
    T read(const std::string& name, T fallback, F&& conv) const {
        JsonValue v = field(name);
        if (!v) return fallback;
        try {
            return conv(v, at(fields_place_, name));
        } catch (const DataError& e) {
            errors_.push_back(e);
            return fallback;
        }
    }
};

// The UI, animation and audio components of an object (its rectangle first).
void build_ui(const NodeData& n, SceneObject& o) {
    if (n.rect) {
        auto& rt = o.add_component<RectTransform>();
        rt.size_delta = n.rect->size;
        rt.pivot = n.rect->pivot;
        rt.anchor_min = n.rect->anchor_min;
        rt.anchor_max = n.rect->anchor_max;
        rt.anchored_position = n.rect->position;
    }
    if (n.canvas) {
        auto& c = o.add_component<Canvas>();
        c.reference_resolution = n.canvas->reference_resolution;
        c.match_width_or_height = n.canvas->match;
        c.sort_order = n.canvas->sort_order;
    }
    if (n.text) {
        auto& t = o.add_component<Text>();
        t.text = n.text->text;
        t.font_size = n.text->font_size;
        t.color = n.text->color;
        t.alignment = n.text->alignment;
        t.bold = n.text->bold;
    }
    if (n.image) {
        auto& im = o.add_component<Image>();
        im.color = n.image->color;
        im.raycast_target = n.image->raycast_target;
        im.type = n.image->filled ? Image::Type::Filled : Image::Type::Simple;
        im.fill_amount = n.image->fill;
        if (auto& tex = n.image->texture) {
            im.sprite = std::make_shared<Sprite>();
            im.sprite->texture = tex;
            im.sprite->region = {0, 0, static_cast<float>(tex->width),
                                 static_cast<float>(tex->height)};
        }
    }
    if (n.raw_image) {
        auto& im = o.add_component<RawImage>();
        im.color = n.raw_image->color;
        im.raycast_target = n.raw_image->raycast_target;
        im.texture = n.raw_image->texture;
    }
    if (n.button) o.add_component<Button>().interactable = n.button->interactable;
    if (n.animation) {
        auto& a = o.add_component<Animation>();
        for (const AnimationClip& c : n.animation->clips) a.add_clip(c);
        a.default_clip = n.animation->default_clip;
        a.play_automatically = n.animation->play_automatically;
    }
    if (n.audio_source) {
        auto& s = o.add_component<AudioSource>();
        s.clip =
            std::make_shared<AudioClip>(AudioClip{n.audio_source->clip, n.audio_source->length});
        s.loop = n.audio_source->loop;
        s.volume = n.audio_source->volume;
        s.pitch = n.audio_source->pitch;
        s.play_on_awake = n.audio_source->play_automatically;
    }
    if (n.audio_listener) o.add_component<AudioListener>();
}

SceneObject* build(const NodeData& n, Transform* parent, const AssetLoader::Template& t) {
    SceneObject* o = SceneObject::create(n.name, parent).get();
    // Inactive before anything is attached, so that nothing of it starts.
    if (!n.active) o->set_active(false);
    o->set_tag(n.tag);
    o->set_layer(n.layer);
    Transform& tr = o->transform();
    tr.set_local_position(n.position);
    tr.set_local_euler_angles(n.rotation);
    tr.set_local_scale(n.scale);
    if (n.shape) {
        auto& r = o->add_component<MeshRenderer>();
        r.shape = n.shape->kind;
        r.size = n.shape->size;
        r.offset = n.shape->offset;
        r.cast_shadows = n.shape->cast_shadows;
        if (!n.shape->material.empty()) {
            r.material = t.materials.at(n.shape->material);
        } else {
            r.material = std::make_shared<Material>(n.name, n.shape->color.value_or(Color{}));
            if (n.shape->emission) r.material->set_color("_EmissionColor", *n.shape->emission);
        }
    }
    if (n.body) {
        auto& rb = o->add_component<RigidBody>();
        rb.mass = n.body->mass;
        rb.drag = n.body->drag;
        rb.angular_drag = n.body->angular_drag;
        rb.use_gravity = n.body->gravity;
        rb.center_of_mass = n.body->center_of_mass;
        if (n.body->kinematic) rb.set_kinematic(true);
    }
    if (n.collider) {
        auto& c = o->add_component<Collider>();
        c.shape = n.collider->shape;
        c.size = n.collider->size;
        c.center = n.collider->center;
        c.radius = n.collider->radius;
        c.height = n.collider->height;
        c.direction = n.collider->direction;
        c.is_trigger = n.collider->trigger;
        c.friction = n.collider->friction;
        c.set_enabled(n.collider->enabled);
    }
    if (n.wheel) {
        auto& w = o->add_component<WheelCollider>();
        w.radius = n.wheel->radius;
        w.suspension_distance = n.wheel->suspension;
    }
    if (n.particles) o->add_component<ParticleEffect>(*n.particles);
    if (n.camera) {
        auto& c = o->add_component<Camera>();
        c.field_of_view = n.camera->field_of_view;
        c.near_clip = n.camera->near_clip;
        c.far_clip = n.camera->far_clip;
        c.depth = n.camera->depth;
        c.background = n.camera->background;
    }
    if (n.light) {
        auto& l = o->add_component<DirectionalLight>();
        l.color = n.light->color;
        l.intensity = n.light->intensity;
    }
    build_ui(n, *o);
    for (const NodeData& c : n.children) build(c, &tr, t);
    return o;
}

// Classes are looked up when a copy is made (or checked), not when the file is read, so that a
// level's checkpoints and reward can be read before the game's classes are registered.
bool find_unknown_class(const NodeData& n, DataError& out);
bool find_unknown_class(const AssetLoader::Template& t, DataError& out) {
    if (!t.is_scene) return find_unknown_class(t.root, out);
    for (const NodeData& n : t.roots)
        if (find_unknown_class(n, out)) return true;
    return false;
}
bool find_unknown_class(const NodeData& n, DataError& out) {
    for (const BehaviourEntry& b : n.behaviours)
        if (!BehaviourRegistry::find(b.cls)) {
            out = {class_pointer(b), "unknown behaviour class \"" + excerpt(b.cls) + "\""};
            return true;
        }
    for (const NodeData& c : n.children)
        if (find_unknown_class(c, out)) return true;
    return false;
}

// A behaviour of the copy waiting for its fields.
struct PendingFields {
    const BehaviourEntry* entry;
    const BehaviourRegistry::Entry* cls;
    SceneObject* object;
    Behaviour* behaviour;  // null for one-step classes (made when their fields are read)
};

// Step one: attaches every behaviour of two-step classes, so fields may refer to any of them.
void create_behaviours(const NodeData& n, SceneObject& o, std::vector<PendingFields>& pending,
                       std::vector<DataError>& errors) {
    for (const BehaviourEntry& b : n.behaviours) {
        const BehaviourRegistry::Entry* cls = BehaviourRegistry::find(b.cls);
        if (!cls) {
            errors.push_back(
                {class_pointer(b), "unknown behaviour class \"" + excerpt(b.cls) + "\""});
            continue;
        }
        pending.push_back({&b, cls, &o, cls->create ? &cls->create(o) : nullptr});
    }
    for (size_t i = 0; i < n.children.size() && i < o.children().size(); ++i)
        create_behaviours(n.children[i], *o.children()[i], pending, errors);
}

// Step three: binds the buttons' click handlers to the operations they name.
void bind_buttons(const NodeData& n, SceneObject& o, const std::vector<SceneObject*>& roots,
                  bool scene, std::vector<DataError>& errors) {
    if (n.button) {
        Button* button = o.get_component<Button>();
        for (const BindingDef& bs : n.button->on_click) {
            SceneObject* target = JsonFieldReader::resolve_path(roots, scene, bs.path);
            if (!target) {
                errors.push_back(
                    {pointer_of(bs), "no object \"" + excerpt(bs.path) + "\" in this file"});
                continue;
            }
            Behaviour* owner = nullptr;
            for (Behaviour* b : target->get_components<Behaviour>())
                if (b->type_name() == bs.cls) owner = b;
            if (!owner) {
                errors.push_back(
                    {pointer_of(bs), "the object \"" + excerpt(bs.path) + "\" has no " + bs.cls});
                continue;
            }
            const OperationTable::Operation* op = owner->operations().operation(bs.operation);
            OpArg arg = bs.arg;
            if (!op)
                errors.push_back({pointer_of(bs), excerpt(bs.cls) + " has no operation \"" +
                                                      excerpt(bs.operation) + "\""});
            else if (!fit_argument(arg, op->arg))
                errors.push_back({pointer_of(bs), bs.cls + "." + bs.operation + " takes " +
                                                      describe(op->arg) + ", not " +
                                                      describe(kind_of(arg))});
            else
                button->on_click(*owner, bs.operation, arg);
        }
    }
    for (size_t i = 0; i < n.children.size() && i < o.children().size(); ++i)
        bind_buttons(n.children[i], *o.children()[i], roots, scene, errors);
}

// Attaches the behaviours of the whole copy once every object exists, then reads their fields
// and binds the buttons.
void attach_behaviours(const std::vector<const NodeData*>& node_data,
                       const std::vector<SceneObject*>& roots, const AssetLoader::Template& t,
                       AssetLoader::TextureCache& textures, std::vector<DataError>& errors) {
    std::vector<PendingFields> pending;
    for (size_t i = 0; i < node_data.size(); ++i)
        create_behaviours(*node_data[i], *roots[i], pending, errors);
    for (const PendingFields& p : pending) {
        JsonFieldReader reader(*p.entry, roots, t, textures);
        if (p.behaviour) {
            if (p.cls->read) p.cls->read(*p.behaviour, reader);
        } else {
            p.cls->factory(*p.object, reader);
        }
        reader.check_unread();
        errors.insert(errors.end(), reader.errors().begin(), reader.errors().end());
    }
    for (size_t i = 0; i < node_data.size(); ++i)
        bind_buttons(*node_data[i], *roots[i], roots, t.is_scene, errors);
}

// What keeps a data file from being read, as its messages say it: a folder in its place is not
// "not found".
std::string missing_file_why(const std::string& file) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (std::filesystem::is_directory(status)) return "is a folder, not a data file";
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return "is not a regular file";
    return std::filesystem::exists(status) ? "cannot be read" : "file not found";
}

}  // namespace

AssetLoader::AssetLoader(std::string root)
    : root_(std::move(root)), textures_(std::make_shared<TextureCache>()) {
    textures_->root = root_;
}

AssetLoader::~AssetLoader() {
    if (Assets::provider() == this) Assets::set_provider(nullptr);
}

void AssetLoader::install() { Assets::set_provider(this); }

void AssetLoader::set_root(std::string root) {
    root_ = std::move(root);
    ahead_.clear();
    cache_.clear();
    textures_ = std::make_shared<TextureCache>();
    textures_->root = root_;
}

namespace {
std::string& default_root_dir() {
    static std::string root = BUS_ASSET_DIR;
    return root;
}
}  // namespace

void AssetLoader::set_default_root(std::string root) { default_root_dir() = std::move(root); }
const std::string& AssetLoader::default_root() { return default_root_dir(); }

std::string AssetLoader::asset_path(const std::string& path) {
    constexpr std::string_view kSuffix = ".json";
    if (path.size() > kSuffix.size() && path.ends_with(kSuffix))
        return path.substr(0, path.size() - kSuffix.size());
    return path;
}

std::string AssetLoader::file_of(const std::string& path) const {
    return root_ + "/" + asset_path(path) + ".json";
}

bool AssetLoader::exists(const std::string& path) const {
    if (cache_.count(asset_path(path))) return true;
    std::error_code ec;
    return std::filesystem::is_regular_file(file_of(path), ec);
}

std::string AssetLoader::why_missing(const std::string& path) const {
    return exists(path) ? std::string() : missing_file_why(file_of(path));
}

namespace {
// Reads, checks and parses the file of asset `path`. It touches nothing but its arguments, so
// level files may be read on worker threads, each with a texture cache of its own.
std::shared_ptr<AssetLoader::Template> read_template(const std::string& path,
                                                     const std::string& file,
                                                     AssetLoader::TextureCache& textures,
                                                     std::string& error) {
    if (path.empty() || path.find("..") != std::string::npos) {
        error = file + ": not a valid asset path \"" + excerpt(path) + "\"";
        return nullptr;
    }
    std::string text;
    switch (read_whole_file(file, AssetLimits::kMaxFileBytes, text)) {
        case FileRead::Missing:
        case FileRead::NotAFile:
            error = file + ": " + missing_file_why(file) + " (asset \"" + excerpt(path) + "\")";
            return nullptr;
        case FileRead::TooLarge:
            error = format_error(file, "",
                                 "the file is larger than " +
                                     std::to_string(AssetLimits::kMaxFileBytes) +
                                     " bytes, the most a data file may hold");
            return nullptr;
        case FileRead::Ok:
            break;
    }
    // The depth and the lengths of texts are checked as the text is read, so that a breach is
    // refused before anything is built from it.
    JsonSyntaxError syntax;
    LimitBreach breach;
    std::unique_ptr<JsonDoc> doc = JsonDoc::parse(text, syntax, &breach);
    if (!doc) {
        if (!breach.what.empty()) {
            error = format_error(file, breach.pointer, breach.what);
        } else {
            auto [line, column] = line_column(text, syntax.offset);
            error = file + ": not valid JSON at line " + std::to_string(line) + ", column " +
                    std::to_string(column) + ": " + excerpt(syntax.what, 200);
        }
        return nullptr;
    }
    auto t = std::make_shared<AssetLoader::Template>();
    t->path = path;
    t->file = file;
    try {
        Parser(*t, textures).document(doc->root());
    } catch (const DataError& e) {
        error = format_error(file, e.pointer, e.what);
        return nullptr;
    }
    return t;
}
}  // namespace

// A template read on a worker thread, with the images it decoded on the way.
struct AssetLoader::ReadAhead {
    std::shared_ptr<Template> t;
    std::string error;
    TextureCache textures;
    std::future<void> done;  // last: the worker is waited for before the rest goes
};

void AssetLoader::read_ahead(const std::vector<std::string>& paths) {
    for (const std::string& given : paths) {
        const std::string path = asset_path(given);
        if (cache_.count(path) || ahead_.count(path)) continue;
        auto a = std::make_shared<ReadAhead>();
        // The images decoded so far are the loader's own: the worker hands those out as they are.
        a->textures = *textures_;
        a->done = std::async(std::launch::async, [a = a.get(), path, file = file_of(path)] {
            a->t = read_template(path, file, a->textures, a->error);
        });
        ahead_[path] = std::move(a);
    }
}

void AssetLoader::clear_cache() {
    ahead_.clear();
    cache_.clear();
}

std::shared_ptr<AssetLoader::Template> AssetLoader::take_read_ahead(const std::string& path,
                                                                    std::string& error,
                                                                    bool& taken) {
    taken = false;
    auto it = ahead_.find(path);
    if (it == ahead_.end()) return nullptr;
    std::shared_ptr<ReadAhead> a = std::move(it->second);
    ahead_.erase(it);
    a->done.get();
    // An image this loader has decoded since the worker started would be held twice: the file is
    // read here instead, so that every copy shares the loader's texture.
    for (const auto& [image, texture] : a->textures.textures)
        if (auto it = textures_->textures.find(image);
            it != textures_->textures.end() && it->second != texture)
            return nullptr;
    textures_->textures.insert(a->textures.textures.begin(), a->textures.textures.end());
    taken = true;
    if (!a->t) error = a->error;
    return a->t;
}

std::shared_ptr<AssetLoader::Template> AssetLoader::load(const std::string& given,
                                                         std::string& error) {
    const std::string path = asset_path(given);
    if (auto it = cache_.find(path); it != cache_.end()) return it->second;
    bool taken = false;
    auto t = take_read_ahead(path, error, taken);
    if (!taken) t = read_template(path, file_of(path), *textures_, error);
    if (t) cache_[path] = t;
    return t;
}

std::string AssetLoader::check(const std::string& path) {
    std::string error;
    auto t = load(path, error);
    if (!t) return error;
    if (!t->copy_error.empty()) return t->copy_error;
    if (DataError e; find_unknown_class(*t, e)) return format_error(t->file, e.pointer, e.what);
    return "";
}

LevelInfo AssetLoader::level_info(const std::string& path) {
    LevelInfo info;
    auto t = load(path, info.error);
    if (t) info = t->level;
    return info;
}

SceneObject* AssetLoader::instantiate(const std::string& path) {
    std::string error;
    SceneObject* o = instantiate(path, error);
    if (!o) Log::error("Cannot load asset \"" + excerpt(path) + "\": " + error);
    return o;
}

SceneObject* AssetLoader::instantiate(const std::string& path, std::string& error) {
    std::vector<SceneObject*> roots;
    if (!copy(path, false, roots, error, {})) return nullptr;
    return roots.front();
}

bool AssetLoader::instantiate_scene(const std::string& path, std::vector<SceneObject*>& roots,
                                    std::string& error, const AfterBuild& after_build) {
    return copy(path, true, roots, error, after_build);
}

bool AssetLoader::copy(const std::string& path, bool scene, std::vector<SceneObject*>& roots,
                       std::string& error, const AfterBuild& after_build) {
    error.clear();
    roots.clear();
    auto fail = [&](std::string e) {
        error = std::move(e);
        last_error_ = error;
        // A scene load is reported here; a copy's error goes to the caller, who reports it.
        if (scene) Log::error("Cannot load scene \"" + excerpt(path) + "\": " + error);
        return false;
    };
    auto t = load(path, error);
    if (!t) return fail(error);
    if (t->is_scene != scene)
        return fail(t->file + (scene ? ": a scene file lists its objects under \"roots\""
                                     : ": a scene file (with \"roots\") is loaded as a scene"));
    if (!t->copy_error.empty()) return fail(t->copy_error);
    if (DataError e; find_unknown_class(*t, e))
        return fail(format_error(t->file, e.pointer, e.what));
    World* world = World::current_or_null();
    if (!world) return fail(t->file + ": no world to create the copy in");

    std::vector<const NodeData*> node_data;
    if (scene)
        for (const NodeData& n : t->roots) node_data.push_back(&n);
    else
        node_data.push_back(&t->root);
    // The batch makes every behaviour's creation step wait until all fields are set; it closes
    // before returning, so the copy's creation steps have run when the caller gets it.
    world->begin_creation_batch();
    std::vector<DataError> errors;
    try {
        for (const NodeData* n : node_data) roots.push_back(build(*n, nullptr, *t));
        attach_behaviours(node_data, roots, *t, *textures_, errors);
    } catch (const std::exception& e) {
        errors.push_back(
            {pointer_of(*node_data.front()), std::string("creating the copy failed: ") + e.what()});
    }
    // A scene's post-load step refuses a file that lacks what it builds on; that is the file's
    // fault as a whole, so it is reported at the top level.
    if (errors.empty() && after_build) {
        try {
            after_build(roots);
        } catch (const std::exception& e) {
            errors.push_back({"", e.what()});
        }
    }
    if (!errors.empty()) {
        // Nothing of a bad copy may start: deactivate it before the batch closes, then drop it.
        for (SceneObject* root : roots) {
            root->set_active(false);
            SceneObject::destroy(root);
        }
        roots.clear();
        world->end_creation_batch();
        t->copy_error = format_error(t->file, errors.front().pointer, errors.front().what);
        if (errors.size() > 1)
            t->copy_error += " (and " + std::to_string(errors.size() - 1) + " more)";
        return fail(t->copy_error);
    }
    world->end_creation_batch();
    last_error_.clear();
    return true;
}

LevelInfo load_level_info(const std::string& given, const std::string& root) {
    // As a loader of that folder reads it, without making one (so that it may run on any thread).
    const std::string path = AssetLoader::asset_path(given);
    AssetLoader::TextureCache textures;
    textures.root = root;
    LevelInfo info;
    if (auto t = read_template(path, root + "/" + path + ".json", textures, info.error))
        info = t->level;
    return info;
}

}  // namespace engine
