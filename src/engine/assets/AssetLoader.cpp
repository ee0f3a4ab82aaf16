#include "engine/assets/AssetLoader.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "engine/runtime/World.h"
#include "platform/Log.h"
#include "platform/Physics.h"

using nlohmann::json;

namespace engine {

namespace {

// A problem at a place of the file; turned into the message "<file>: at <place>: <what>".
struct DataError {
    std::string pointer;
    std::string what;
};

std::string escape_key(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

std::string at(const std::string& ptr, const std::string& key) {
    return ptr + "/" + escape_key(key);
}
std::string at(const std::string& ptr, size_t i) { return ptr + "/" + std::to_string(i); }

std::string format_error(const std::string& file, const std::string& pointer,
                         const std::string& what) {
    return file + ": at " + (pointer.empty() ? std::string("the top level") : pointer) + ": " +
           what;
}

std::string type_name(const json& j) {
    switch (j.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "a boolean";
        case json::value_t::string:
            return "a string";
        case json::value_t::array:
            return "an array";
        case json::value_t::object:
            return "an object";
        case json::value_t::discarded:
            return "nothing";
        default:
            return "a number";
    }
}

// --- checked reads of plain values; each throws DataError naming the place ---

float read_number(const json& j, const std::string& ptr) {
    if (!j.is_number()) throw DataError{ptr, "expected a number, got " + type_name(j)};
    double v = j.get<double>();
    if (!std::isfinite(v) || std::fabs(v) > 1e9) throw DataError{ptr, "number out of range"};
    return static_cast<float>(v);
}

int read_int(const json& j, const std::string& ptr) {
    if (j.is_number_integer()) {
        auto v = j.get<int64_t>();
        if (v < INT32_MIN || v > INT32_MAX) throw DataError{ptr, "integer out of range"};
        return static_cast<int>(v);
    }
    if (j.is_number_float()) {
        double v = j.get<double>();
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 2e9)
            return static_cast<int>(v);
        throw DataError{ptr, "expected a whole number"};
    }
    throw DataError{ptr, "expected a whole number, got " + type_name(j)};
}

bool read_bool(const json& j, const std::string& ptr) {
    if (!j.is_boolean()) throw DataError{ptr, "expected true or false, got " + type_name(j)};
    return j.get<bool>();
}

std::string read_string(const json& j, const std::string& ptr) {
    if (!j.is_string()) throw DataError{ptr, "expected a string, got " + type_name(j)};
    return j.get<std::string>();
}

Vec3 read_vec3(const json& j, const std::string& ptr) {
    if (!j.is_array() || j.size() != 3)
        throw DataError{ptr, "expected an array of 3 numbers, got " + type_name(j)};
    return {read_number(j[0], at(ptr, 0)), read_number(j[1], at(ptr, 1)),
            read_number(j[2], at(ptr, 2))};
}

Color read_color(const json& j, const std::string& ptr) {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        throw DataError{ptr, "expected a colour [r, g, b] or [r, g, b, a], got " + type_name(j)};
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        c[i] = read_number(j[i], at(ptr, i));
        if (c[i] < 0) throw DataError{at(ptr, i), "colour channels must not be negative"};
    }
    return {c[0], c[1], c[2], c[3]};
}

void check_keys(const json& obj, const std::string& ptr,
                std::initializer_list<const char*> allowed) {
    if (!obj.is_object()) throw DataError{ptr, "expected an object, got " + type_name(obj)};
    for (auto& [key, value] : obj.items()) {
        bool ok = false;
        for (const char* a : allowed) ok = ok || key == a;
        if (!ok) throw DataError{at(ptr, key), "unknown key \"" + key + "\""};
    }
}

float non_negative(float v, const std::string& ptr) {
    if (v < 0) throw DataError{ptr, "must not be negative (got " + std::to_string(v) + ")"};
    return v;
}
float positive(float v, const std::string& ptr) {
    if (!(v > 0)) throw DataError{ptr, "must be greater than 0 (got " + std::to_string(v) + ")"};
    return v;
}
Vec3 non_negative(Vec3 v, const std::string& ptr) {
    non_negative(v.x, at(ptr, 0));
    non_negative(v.y, at(ptr, 1));
    non_negative(v.z, at(ptr, 2));
    return v;
}

// --- the parsed template ---

struct ShapeSpec {
    RenderShapeKind kind = RenderShapeKind::Box;
    Vec3 size{1, 1, 1};
    Vec3 offset{};
    std::optional<Color> color;
    std::optional<Color> emission;
    std::string material;  // a shared material by name, when no colour is given
    bool cast_shadows = true;
};

struct ColliderSpec {
    ColliderShape shape = ColliderShape::Box;
    Vec3 size{1, 1, 1}, center{};
    float radius = 0.5f, height = 2.0f, friction = 0.8f;
    int direction = 1;
    bool trigger = false, enabled = true;
};

struct BodySpec {
    float mass = 1, drag = 0, angular_drag = 0.05f;
    bool kinematic = false, gravity = true;
    Vec3 center_of_mass{};
};

struct WheelSpec {
    float radius = 0.5f, suspension = 0.3f;
};

struct BehaviourEntry {
    std::string cls;
    json fields = json::object();
    std::string pointer;        // of the fields object
    std::string class_pointer;  // of the class name
};

struct NodeSpec {
    std::string name, tag = "Untagged", pointer;
    bool active = true;
    int layer = 0;
    Vec3 position{}, rotation{}, scale{1, 1, 1};
    std::optional<ShapeSpec> shape;
    std::optional<ColliderSpec> collider;
    std::optional<BodySpec> body;
    std::optional<WheelSpec> wheel;
    std::optional<ParticleEffect> particles;
    std::vector<BehaviourEntry> behaviours;
    std::vector<NodeSpec> children;
};

}  // namespace

struct AssetLoader::Template {
    std::string path, file;
    NodeSpec root;
    std::map<std::string, std::shared_ptr<Material>> materials;
    LevelInfo level;
    std::string copy_error;  // a behaviour field error found by an earlier copy
};

namespace {

class Parser {
public:
    explicit Parser(AssetLoader::Template& t) : t_(t) {}

    void document(const json& doc) {
        check_keys(doc, "", {"root", "materials", "checkpoints", "reward"});
        if (doc.contains("materials")) {
            const json& m = doc["materials"];
            if (!m.is_object()) throw DataError{"/materials", "expected an object of name: colour"};
            for (auto& [name, value] : m.items())
                t_.materials[name] =
                    std::make_shared<Material>(name, read_color(value, at("/materials", name)));
        }
        if (doc.contains("checkpoints")) {
            const json& cps = doc["checkpoints"];
            if (!cps.is_array())
                throw DataError{"/checkpoints", "expected an array, got " + type_name(cps)};
            for (size_t i = 0; i < cps.size(); ++i) {
                std::string p = at("/checkpoints", i);
                check_keys(cps[i], p, {"position", "yaw"});
                if (!cps[i].contains("position"))
                    throw DataError{p, "a checkpoint needs a \"position\""};
                CheckpointInfo c;
                c.position = read_vec3(cps[i]["position"], at(p, "position"));
                if (cps[i].contains("yaw")) c.yaw = read_number(cps[i]["yaw"], at(p, "yaw"));
                t_.level.checkpoints.push_back(c);
            }
        }
        if (doc.contains("reward")) {
            t_.level.reward = read_int(doc["reward"], "/reward");
            if (t_.level.reward < 0) throw DataError{"/reward", "must not be negative"};
        }
        if (!doc.contains("root")) throw DataError{"", "missing \"root\" object"};
        node(doc["root"], "/root", t_.root);
    }

private:
    AssetLoader::Template& t_;

    void node(const json& j, const std::string& p, NodeSpec& n) {
        check_keys(j, p,
                   {"name", "tag", "active", "layer", "position", "rotation", "scale", "shape",
                    "collider", "rigidbody", "wheel", "particles", "behaviours", "children"});
        n.pointer = p;
        if (!j.contains("name")) throw DataError{p, "an object needs a \"name\""};
        n.name = read_string(j["name"], at(p, "name"));
        if (n.name.empty() || n.name.find('/') != std::string::npos)
            throw DataError{at(p, "name"), "a name must be non-empty and contain no \"/\""};
        if (j.contains("tag")) n.tag = read_string(j["tag"], at(p, "tag"));
        if (j.contains("active")) n.active = read_bool(j["active"], at(p, "active"));
        if (j.contains("layer")) n.layer = read_int(j["layer"], at(p, "layer"));
        if (j.contains("position")) n.position = read_vec3(j["position"], at(p, "position"));
        if (j.contains("rotation")) n.rotation = read_vec3(j["rotation"], at(p, "rotation"));
        if (j.contains("scale")) {
            n.scale = read_vec3(j["scale"], at(p, "scale"));
            std::string sp = at(p, "scale");
            positive(n.scale.x, at(sp, 0));
            positive(n.scale.y, at(sp, 1));
            positive(n.scale.z, at(sp, 2));
        }
        if (j.contains("shape")) n.shape = shape(j["shape"], at(p, "shape"));
        if (j.contains("collider")) n.collider = collider(j["collider"], at(p, "collider"));
        if (j.contains("rigidbody")) n.body = body(j["rigidbody"], at(p, "rigidbody"));
        if (j.contains("wheel")) n.wheel = wheel(j["wheel"], at(p, "wheel"));
        if (j.contains("particles")) n.particles = particles(j["particles"], at(p, "particles"));
        if (j.contains("behaviours")) {
            const json& bs = j["behaviours"];
            std::string bp = at(p, "behaviours");
            if (!bs.is_array()) throw DataError{bp, "expected an array, got " + type_name(bs)};
            for (size_t i = 0; i < bs.size(); ++i) {
                std::string ip = at(bp, i);
                check_keys(bs[i], ip, {"class", "fields"});
                if (!bs[i].contains("class")) throw DataError{ip, "a behaviour needs a \"class\""};
                BehaviourEntry b;
                b.cls = read_string(bs[i]["class"], at(ip, "class"));
                b.class_pointer = at(ip, "class");
                b.pointer = at(ip, "fields");
                if (bs[i].contains("fields")) {
                    b.fields = bs[i]["fields"];
                    if (!b.fields.is_object())
                        throw DataError{b.pointer,
                                        "expected an object, got " + type_name(b.fields)};
                }
                n.behaviours.push_back(std::move(b));
            }
        }
        if (j.contains("children")) {
            const json& cs = j["children"];
            std::string cp = at(p, "children");
            if (!cs.is_array()) throw DataError{cp, "expected an array, got " + type_name(cs)};
            n.children.resize(cs.size());
            for (size_t i = 0; i < cs.size(); ++i) node(cs[i], at(cp, i), n.children[i]);
        }
    }

    ShapeSpec shape(const json& j, const std::string& p) {
        check_keys(j, p,
                   {"kind", "size", "offset", "color", "emission", "material", "cast_shadows"});
        ShapeSpec s;
        std::string kind = j.contains("kind") ? read_string(j["kind"], at(p, "kind")) : "box";
        if (kind == "box")
            s.kind = RenderShapeKind::Box;
        else if (kind == "cylinder")
            s.kind = RenderShapeKind::Cylinder;
        else if (kind == "sphere")
            s.kind = RenderShapeKind::Sphere;
        else
            throw DataError{at(p, "kind"),
                            "unknown shape kind \"" + kind + "\" (box, cylinder or sphere)"};
        if (j.contains("size"))
            s.size = non_negative(read_vec3(j["size"], at(p, "size")), at(p, "size"));
        if (j.contains("offset")) s.offset = read_vec3(j["offset"], at(p, "offset"));
        if (j.contains("color")) s.color = read_color(j["color"], at(p, "color"));
        if (j.contains("emission")) s.emission = read_color(j["emission"], at(p, "emission"));
        if (j.contains("cast_shadows"))
            s.cast_shadows = read_bool(j["cast_shadows"], at(p, "cast_shadows"));
        if (j.contains("material")) {
            if (s.color)
                throw DataError{at(p, "material"), "give either \"color\" or \"material\""};
            s.material = read_string(j["material"], at(p, "material"));
            if (!t_.materials.count(s.material))
                throw DataError{at(p, "material"),
                                "no material named \"" + s.material + "\" in \"materials\""};
        }
        return s;
    }

    ColliderSpec collider(const json& j, const std::string& p) {
        check_keys(j, p,
                   {"shape", "size", "center", "radius", "height", "direction", "trigger",
                    "enabled", "friction"});
        ColliderSpec c;
        std::string shape = j.contains("shape") ? read_string(j["shape"], at(p, "shape")) : "box";
        if (shape == "box")
            c.shape = ColliderShape::Box;
        else if (shape == "sphere")
            c.shape = ColliderShape::Sphere;
        else if (shape == "capsule")
            c.shape = ColliderShape::Capsule;
        else
            throw DataError{at(p, "shape"),
                            "unknown collider shape \"" + shape + "\" (box, sphere or capsule)"};
        if (j.contains("size"))
            c.size = non_negative(read_vec3(j["size"], at(p, "size")), at(p, "size"));
        if (j.contains("center")) c.center = read_vec3(j["center"], at(p, "center"));
        if (j.contains("radius"))
            c.radius = positive(read_number(j["radius"], at(p, "radius")), at(p, "radius"));
        if (j.contains("height"))
            c.height = non_negative(read_number(j["height"], at(p, "height")), at(p, "height"));
        if (j.contains("direction")) {
            c.direction = read_int(j["direction"], at(p, "direction"));
            if (c.direction < 0 || c.direction > 2)
                throw DataError{at(p, "direction"), "must be 0 (x), 1 (y) or 2 (z)"};
        }
        if (j.contains("trigger")) c.trigger = read_bool(j["trigger"], at(p, "trigger"));
        if (j.contains("enabled")) c.enabled = read_bool(j["enabled"], at(p, "enabled"));
        if (j.contains("friction"))
            c.friction =
                non_negative(read_number(j["friction"], at(p, "friction")), at(p, "friction"));
        return c;
    }

    BodySpec body(const json& j, const std::string& p) {
        check_keys(j, p,
                   {"mass", "kinematic", "gravity", "drag", "angular_drag", "center_of_mass"});
        BodySpec b;
        if (j.contains("mass"))
            b.mass = positive(read_number(j["mass"], at(p, "mass")), at(p, "mass"));
        if (j.contains("kinematic")) b.kinematic = read_bool(j["kinematic"], at(p, "kinematic"));
        if (j.contains("gravity")) b.gravity = read_bool(j["gravity"], at(p, "gravity"));
        if (j.contains("drag"))
            b.drag = non_negative(read_number(j["drag"], at(p, "drag")), at(p, "drag"));
        if (j.contains("angular_drag"))
            b.angular_drag = non_negative(read_number(j["angular_drag"], at(p, "angular_drag")),
                                          at(p, "angular_drag"));
        if (j.contains("center_of_mass"))
            b.center_of_mass = read_vec3(j["center_of_mass"], at(p, "center_of_mass"));
        return b;
    }

    WheelSpec wheel(const json& j, const std::string& p) {
        check_keys(j, p, {"radius", "suspension"});
        WheelSpec w;
        if (j.contains("radius"))
            w.radius = positive(read_number(j["radius"], at(p, "radius")), at(p, "radius"));
        if (j.contains("suspension"))
            w.suspension = non_negative(read_number(j["suspension"], at(p, "suspension")),
                                        at(p, "suspension"));
        return w;
    }

    ParticleEffect particles(const json& j, const std::string& p) {
        check_keys(j, p, {"color", "rate", "speed", "lifetime", "size", "emitting", "one_shot"});
        ParticleEffect e;
        if (j.contains("color")) e.color = read_color(j["color"], at(p, "color"));
        if (j.contains("rate"))
            e.rate = non_negative(read_number(j["rate"], at(p, "rate")), at(p, "rate"));
        if (j.contains("speed"))
            e.speed = non_negative(read_number(j["speed"], at(p, "speed")), at(p, "speed"));
        if (j.contains("lifetime"))
            e.lifetime = positive(read_number(j["lifetime"], at(p, "lifetime")), at(p, "lifetime"));
        if (j.contains("size"))
            e.size = positive(read_number(j["size"], at(p, "size")), at(p, "size"));
        if (j.contains("emitting")) e.emitting = read_bool(j["emitting"], at(p, "emitting"));
        if (j.contains("one_shot")) e.one_shot = read_bool(j["one_shot"], at(p, "one_shot"));
        return e;
    }
};

// The field values of one behaviour of a copy. Errors are collected with their place; every
// field the factory did not read is reported as unknown afterwards, so a misspelt field name
// fails the load instead of being ignored. The pseudo-field "@file" reads the path of the file
// (for messages of behaviours that act later, such as MapPooling).
class JsonFieldReader : public FieldReader {
public:
    JsonFieldReader(const BehaviourEntry& entry, SceneObject& root, const AssetLoader::Template& t)
        : entry_(entry), root_(root), t_(t) {}

    bool has(const std::string& name) const override {
        if (name == "@file") return true;
        used_.insert(name);
        return entry_.fields.contains(name);
    }
    float get_float(const std::string& name, float fallback) const override {
        return read(name, fallback,
                    [](const json& j, const std::string& p) { return read_number(j, p); });
    }
    int get_int(const std::string& name, int fallback) const override {
        return read(name, fallback,
                    [](const json& j, const std::string& p) { return read_int(j, p); });
    }
    bool get_bool(const std::string& name, bool fallback) const override {
        return read(name, fallback,
                    [](const json& j, const std::string& p) { return read_bool(j, p); });
    }
    std::string get_string(const std::string& name, const std::string& fallback) const override {
        if (name == "@file") return t_.file;
        return read(name, fallback,
                    [](const json& j, const std::string& p) { return read_string(j, p); });
    }
    Vec3 get_vec3(const std::string& name, Vec3 fallback) const override {
        return read(name, fallback,
                    [](const json& j, const std::string& p) { return read_vec3(j, p); });
    }
    Color get_color(const std::string& name, Color fallback) const override {
        return read(name, fallback,
                    [](const json& j, const std::string& p) { return read_color(j, p); });
    }
    std::vector<Vec3> get_vec3_list(const std::string& name) const override {
        return read(name, std::vector<Vec3>{}, [](const json& j, const std::string& p) {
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
        Transform* t = path.empty() ? &root_.transform() : root_.transform().find(path);
        if (!t) {
            errors_.push_back(
                DataError{at(entry_.pointer, name), "no object \"" + path + "\" in this file"});
            return nullptr;
        }
        return &t->object();
    }
    std::shared_ptr<Material> get_material(const std::string& name) const override {
        size_t before = errors_.size();
        std::string m = get_string(name, "");
        if (!entry_.fields.contains(name) || errors_.size() != before) return nullptr;
        auto it = t_.materials.find(m);
        if (it == t_.materials.end()) {
            errors_.push_back(DataError{at(entry_.pointer, name),
                                        "no material named \"" + m + "\" in \"materials\""});
            return nullptr;
        }
        return it->second;
    }
    void reject(const std::string& name, const std::string& why) const override {
        errors_.push_back(DataError{at(entry_.pointer, name), why});
    }

    // Every field given but never read.
    void check_unread() const {
        for (auto& [key, value] : entry_.fields.items())
            if (!used_.count(key))
                errors_.push_back(DataError{at(entry_.pointer, key),
                                            "unknown field \"" + key + "\" of " + entry_.cls});
    }
    const std::vector<DataError>& errors() const { return errors_; }

private:
    const BehaviourEntry& entry_;
    SceneObject& root_;
    const AssetLoader::Template& t_;
    mutable std::vector<DataError> errors_;
    mutable std::set<std::string> used_;

    template <class T, class F>
    T read(const std::string& name, T fallback, F&& conv) const {
        used_.insert(name);
        if (!entry_.fields.contains(name)) return fallback;
        try {
            return conv(entry_.fields[name], at(entry_.pointer, name));
        } catch (const DataError& e) {
            errors_.push_back(e);
            return fallback;
        }
    }
};

SceneObject* build(const NodeSpec& n, Transform* parent, const AssetLoader::Template& t) {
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
    for (const NodeSpec& c : n.children) build(c, &tr, t);
    return o;
}

// Classes are looked up when a copy is made (or checked), not when the file is read, so that a
// level's checkpoints and reward can be read before the game's classes are registered.
bool find_unknown_class(const NodeSpec& n, DataError& out) {
    for (const BehaviourEntry& b : n.behaviours)
        if (!BehaviourRegistry::find(b.cls)) {
            out = {b.class_pointer, "unknown behaviour class \"" + b.cls + "\""};
            return true;
        }
    for (const NodeSpec& c : n.children)
        if (find_unknown_class(c, out)) return true;
    return false;
}

// Attaches the behaviours of the whole copy once every object exists (fields may name objects).
void attach_behaviours(const NodeSpec& n, SceneObject& o, SceneObject& root,
                       const AssetLoader::Template& t, std::vector<DataError>& errors) {
    for (const BehaviourEntry& b : n.behaviours) {
        const BehaviourRegistry::Factory* f = BehaviourRegistry::find(b.cls);
        if (!f) {
            errors.push_back({b.class_pointer, "unknown behaviour class \"" + b.cls + "\""});
            continue;
        }
        JsonFieldReader reader(b, root, t);
        (*f)(o, reader);
        reader.check_unread();
        errors.insert(errors.end(), reader.errors().begin(), reader.errors().end());
    }
    for (size_t i = 0; i < n.children.size() && i < o.children().size(); ++i)
        attach_behaviours(n.children[i], *o.children()[i], root, t, errors);
}

bool read_file(const std::string& file, std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    return !in.bad();
}

void line_column(const std::string& text, size_t byte, size_t& line, size_t& column) {
    line = 1;
    column = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

}  // namespace

AssetLoader::AssetLoader(std::string root) : root_(std::move(root)) {}

AssetLoader::~AssetLoader() {
    if (Assets::provider() == this) Assets::set_provider(nullptr);
}

void AssetLoader::install() { Assets::set_provider(this); }

void AssetLoader::set_root(std::string root) {
    root_ = std::move(root);
    cache_.clear();
}

std::string AssetLoader::file_of(const std::string& path) const {
    return root_ + "/" + path + ".json";
}

bool AssetLoader::exists(const std::string& path) const {
    if (cache_.count(path)) return true;
    std::ifstream in(file_of(path));
    return static_cast<bool>(in);
}

std::shared_ptr<AssetLoader::Template> AssetLoader::load(const std::string& path,
                                                         std::string& error) {
    if (auto it = cache_.find(path); it != cache_.end()) return it->second;
    const std::string file = file_of(path);
    if (path.empty() || path.find("..") != std::string::npos) {
        error = file + ": not a valid asset path \"" + path + "\"";
        return nullptr;
    }
    std::string text;
    if (!read_file(file, text)) {
        error = file + ": file not found (asset \"" + path + "\")";
        return nullptr;
    }
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        size_t line, column;
        line_column(text, e.byte > 0 ? e.byte - 1 : 0, line, column);
        std::string what = e.what();
        if (auto colon = what.rfind(": "); colon != std::string::npos)
            what = what.substr(colon + 2);
        error = file + ": not valid JSON at line " + std::to_string(line) + ", column " +
                std::to_string(column) + ": " + what;
        return nullptr;
    } catch (const json::exception& e) {
        // A number too large for a double: the message quotes it, which locates it.
        std::string what = e.what();
        if (auto close = what.find("] "); close != std::string::npos) what = what.substr(close + 2);
        std::string where;
        auto q1 = what.find('\''), q2 = what.rfind('\'');
        if (q1 != std::string::npos && q2 > q1) {
            if (auto pos = text.find(what.substr(q1 + 1, q2 - q1 - 1)); pos != std::string::npos) {
                size_t line, column;
                line_column(text, pos, line, column);
                where = " at line " + std::to_string(line) + ", column " + std::to_string(column);
            }
        }
        error = file + ": not valid JSON" + where + ": " + what;
        return nullptr;
    }
    auto t = std::make_shared<Template>();
    t->path = path;
    t->file = file;
    try {
        Parser(*t).document(doc);
    } catch (const DataError& e) {
        error = format_error(file, e.pointer, e.what);
        return nullptr;
    }
    cache_[path] = t;
    return t;
}

std::string AssetLoader::check(const std::string& path) {
    std::string error;
    auto t = load(path, error);
    if (!t) return error;
    if (!t->copy_error.empty()) return t->copy_error;
    if (DataError e; find_unknown_class(t->root, e))
        return format_error(t->file, e.pointer, e.what);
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
    return instantiate(path, error);
}

SceneObject* AssetLoader::instantiate(const std::string& path, std::string& error) {
    error.clear();
    auto fail = [&](std::string e) -> SceneObject* {
        error = std::move(e);
        last_error_ = error;
        Log::error("Cannot load asset \"" + path + "\": " + error);
        return nullptr;
    };
    auto t = load(path, error);
    if (!t) return fail(error);
    if (!t->copy_error.empty()) return fail(t->copy_error);
    if (DataError e; find_unknown_class(t->root, e))
        return fail(format_error(t->file, e.pointer, e.what));
    World* world = World::current_or_null();
    if (!world) return fail(t->file + ": no world to create the copy in");

    // The batch makes every behaviour's creation step wait until all fields are set; it closes
    // before returning, so the copy's creation steps have run when the caller gets it.
    world->begin_creation_batch();
    SceneObject* root = nullptr;
    std::vector<DataError> errors;
    try {
        root = build(t->root, nullptr, *t);
        attach_behaviours(t->root, *root, *root, *t, errors);
    } catch (const std::exception& e) {
        errors.push_back({t->root.pointer, std::string("creating the copy failed: ") + e.what()});
    }
    if (!errors.empty()) {
        // Nothing of a bad copy may start: deactivate it before the batch closes, then drop it.
        if (root) {
            root->set_active(false);
            SceneObject::destroy(root);
        }
        world->end_creation_batch();
        t->copy_error = format_error(t->file, errors.front().pointer, errors.front().what);
        if (errors.size() > 1)
            t->copy_error += " (and " + std::to_string(errors.size() - 1) + " more)";
        return fail(t->copy_error);
    }
    world->end_creation_batch();
    last_error_.clear();
    return root;
}

LevelInfo load_level_info(const std::string& path, const std::string& root) {
    AssetLoader loader(root);
    return loader.level_info(path);
}

}  // namespace engine
