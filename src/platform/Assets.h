#pragma once
// Game data by asset path ("Maps/Level_7", "Endless/3", "Bus/Bus_0"), and the registry through
// which data files name behaviours by class name.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "platform/Render.h"

struct Texture;

// Field values of one behaviour as a data file gives them. A getter returns the fallback when
// the field is absent; a field of the wrong type is recorded as an error that fails the load.
class FieldReader {
  public:
    virtual ~FieldReader() = default;
    virtual bool has(const std::string& name) const = 0;
    virtual float get_float(const std::string& name, float fallback) const = 0;
    virtual int get_int(const std::string& name, int fallback) const = 0;
    virtual bool get_bool(const std::string& name, bool fallback) const = 0;
    virtual std::string get_string(const std::string& name, const std::string& fallback) const = 0;
    virtual Vec3 get_vec3(const std::string& name, Vec3 fallback) const = 0;
    virtual Color get_color(const std::string& name, Color fallback) const = 0;
    virtual std::vector<Vec3> get_vec3_list(const std::string& name) const = 0;
    // An object of the same template named by a "/"-joined path from the template's root.
    virtual SceneObject* get_object(const std::string& name) const = 0;
    // A shared material named in the data file.
    virtual std::shared_ptr<Material> get_material(const std::string& name) const = 0;
    // An image file by asset path under the assets folder ("Textures/coin.png").
    virtual std::shared_ptr<Texture> get_texture(const std::string& /*name*/) const { return {}; }
    virtual std::vector<Color> get_color_list(const std::string& /*name*/) const { return {}; }
    // A list of image files: ["Textures/slot_full.png", "Textures/slot_empty.png"].
    virtual std::vector<std::shared_ptr<Texture>> get_texture_list(
        const std::string& /*name*/) const {
        return {};
    }

    // A component of type T (or, for T = SceneObject, the object itself) at the path the field
    // gives: in a scene file a "/"-joined path starting with one of its roots ("Canvas/Timer"),
    // in a template a path from the template's root. A path that finds nothing, or an object
    // without a T, is an error that fails the load. Absent when the field is not given.
    template <class T>
    Ref<T> get_ref(const std::string& name) const {
        auto found = find_targets(name, false, ref_detail::readable_type(typeid(T)), pick<T>());
        if (found.empty()) return {};
        return make_ref<T>(found.front());
    }
    // A list of such paths: [ "Canvas/Star1", "Canvas/Star2" ].
    template <class T>
    std::vector<Ref<T>> get_ref_list(const std::string& name) const {
        std::vector<Ref<T>> out;
        for (auto& t : find_targets(name, true, ref_detail::readable_type(typeid(T)), pick<T>()))
            out.push_back(make_ref<T>(t));
        return out;
    }

    // What a reference field found: the object, the component picked on it (null for an
    // object reference) and the path given.
    struct Target {
        SceneObject* object = nullptr;
        Component* component = nullptr;
        std::string path;
    };
    using Picker = std::function<Component*(SceneObject&)>;  // null picker: the object itself
    virtual std::vector<Target> find_targets(const std::string& /*name*/, bool /*list*/,
                                             const std::string& /*type*/,
                                             const Picker& /*pick*/) const {
        return {};
    }

  private:
    template <class T>
    static Picker pick() {
        if constexpr (std::is_same_v<T, SceneObject>)
            return {};
        else
            return [](SceneObject& o) -> Component* { return o.get_component<T>(); };
    }
    template <class T>
    static Ref<T> make_ref(const Target& t) {
        Ref<T> r;
        if constexpr (std::is_same_v<T, SceneObject>)
            r = Ref<T>(t.object);
        else
            r = Ref<T>(static_cast<T*>(dynamic_cast<T*>(t.component)));
        r.set_path(t.path);
        return r;
    }

  public:
    // Reports a value that has the right type but makes no sense (a negative size, ...).
    virtual void reject(const std::string& name, const std::string& why) const = 0;
};

namespace BehaviourRegistry {
// Attaches a new behaviour of the class to the object and sets its fields.
using Factory = std::function<Behaviour&(SceneObject&, const FieldReader&)>;
// A class registered in two steps: every behaviour of a copy is attached first, then the fields
// of each are read, so a field may refer to a behaviour anywhere in the file.
struct Entry {
    std::function<Behaviour&(SceneObject&)> create;            // two-step classes
    std::function<void(Behaviour&, const FieldReader&)> read;  // two-step classes
    Factory factory;                                           // one-step classes
};
void add(const std::string& class_name, Factory factory);
void add_entry(const std::string& class_name, Entry entry);
const Entry* find(const std::string& class_name);
std::vector<std::string> names();
// Registers T, whose fields `read` sets (none when it is empty):
//     BehaviourRegistry::add_class<TimeUp_Panel>("TimeUp_Panel",
//         [](TimeUp_Panel& p, const FieldReader& f) {
//             p.timer = f.get_ref<Text>("timer");
//             p.stars = f.get_ref_list<Image>("stars");
//         });
template <class T>
void add_class(const std::string& class_name,
               std::function<void(T&, const FieldReader&)> read = {}) {
    Entry e;
    e.create = [](SceneObject& o) -> Behaviour& { return o.add_component<T>(); };
    if (read) e.read = [read](Behaviour& b, const FieldReader& f) { read(static_cast<T&>(b), f); };
    add_entry(class_name, std::move(e));
}
// Registers a class whose fields need no values: `add<T>("Name")`.
template <class T>
void add_plain(const std::string& class_name) {
    add(class_name,
        [](SceneObject& o, const FieldReader&) -> Behaviour& { return o.add_component<T>(); });
}
}  // namespace BehaviourRegistry

// Loads templates and creates copies; engine/assets provides it.
class AssetProvider {
  public:
    virtual ~AssetProvider() = default;
    // A copy of the template in the current scene at the template's stored pose, with the
    // creation steps of its behaviours run at once; null (error logged) when it cannot load.
    virtual SceneObject* instantiate(const std::string& path) = 0;
    virtual bool exists(const std::string& path) const = 0;
};

namespace Assets {
void set_provider(AssetProvider* provider);
AssetProvider* provider();
SceneObject* instantiate(const std::string& path);  // null when no provider or on error
}  // namespace Assets
