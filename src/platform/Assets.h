#pragma once
// Game data by asset path ("Maps/Level_7", "Endless/3", "Bus/Bus_0"), and the registry through
// which data files name behaviours by class name.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Render.h"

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
    // Reports a value that has the right type but makes no sense (a negative size, ...).
    virtual void reject(const std::string& name, const std::string& why) const = 0;
};

namespace BehaviourRegistry {
// Attaches a new behaviour of the class to the object and sets its fields.
using Factory = std::function<Behaviour&(SceneObject&, const FieldReader&)>;
void add(const std::string& class_name, Factory factory);
const Factory* find(const std::string& class_name);
std::vector<std::string> names();
// Registers a class whose fields need no values: `add<T>("Name")`.
template <class T>
void add_plain(const std::string& class_name) {
    add(class_name, [](SceneObject& o, const FieldReader&) -> Behaviour& {
        return o.add_component<T>();
    });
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
