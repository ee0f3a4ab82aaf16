/*
 * Gives a newly built copy of a scene or template its behaviours. attach_behaviours makes three
 * passes: create_behaviours attaches what can exist before its fields are known, each pending
 * entry then reads its fields through a JsonFieldReader of its own, and bind_buttons connects the
 * click handlers. Mistakes in the data are collected as DataErrors with their place instead of
 * ending the work at the first, so one load can report many. find_unknown_class is a separate
 * check that needs only the data, not a copy, and stops at the first unknown name.
 */
#include "engine/assets/AssetLoaderStages.h"

namespace engine::loader_detail {

namespace {

// The field values of one behaviour of a copy. Errors are collected with their place; every
// field the factory did not read is reported as unknown afterwards, so a misspelt field name
// fails the load instead of being ignored. The pseudo-field "@file" reads the path of the file
// (for messages of behaviours that act later, such as MapPooling).
class JsonFieldReader : public FieldReader {
  public:
    // The reader keeps references to all four arguments, so they must outlive it;
    // attach_behaviours makes one for each behaviour and drops it after collecting its errors.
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
        // Asking counts as reading: a field that a class only tests for is not reported as unknown
        // later.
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
            // Each element is read with its own place, so an error points at the element. One bad
            // element ends the conversion, and read then returns the empty list, not the part
            // already converted.
            for (size_t i = 0; i < j.size(); ++i) out.push_back(read_vec3(j[i], at(p, i)));
            return out;
        });
    }
    // Null has three causes: the field is not given, which is no error; it is not a string, which
    // read has already recorded; or its path names nothing, which is recorded here.
    SceneObject* get_object(const std::string& name) const override {
        size_t before = errors_.size();
        std::string path = get_string(name, "");
        // get_string gives "" both for a missing field and for an explicit "", which in a template
        // names the root, so presence is checked separately. A grown error count means the value
        // was not a string, and a second error about its path would mislead.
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
            // The cache reports failure by a null result and a message; throwing hands both to
            // read, which records them at this field's place.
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
    // One lookup serves a single path and a list. The list flag fixes which form is accepted, so a
    // lone string where a list is expected is an error. With a pick function the object must also
    // yield a component, which is stored in the target; with an empty one the component stays null
    // and the object alone is enough.
    std::vector<Target> find_targets(const std::string& name, bool list, const std::string& type,
                                     const Picker& pick) const override {
        return read(name, std::vector<Target>{}, [&](JsonValue j, const Place& p) {
            std::vector<Target> out;
            auto one = [&](JsonValue v, const Place& vp) {
                std::string path = read_string(v, vp);
                Target t{resolve(path), nullptr, path};
                if (!t.object)
                    throw DataError{vp, "no object \"" + excerpt(path) + "\" in this file"};
                // The single = is an assignment: the picked component is stored and tested for
                // null in one step.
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

    // Static so that bind_buttons can resolve paths by the same rules without having a reader.
    static SceneObject* resolve_path(const std::vector<SceneObject*>& roots, bool scene,
                                     const std::string& path) {
        if (!scene) {
            if (roots.empty()) return nullptr;
            // A template has one root, so only the first entry is used and its name plays no part
            // in the path.
            Transform* t = path.empty() ? &roots[0]->transform() : roots[0]->transform().find(path);
            return t ? &t->object() : nullptr;
        }
        auto slash = path.find('/');
        // For "Canvas/Panel/Ok" the slash is at 6, the root is "Canvas" and "Panel/Ok" is searched
        // below it. Without a slash, find gives npos, substr takes the whole path, and the root
        // itself is the result.
        std::string root = path.substr(0, slash);
        for (SceneObject* r : roots) {
            if (r->name() != root) continue;
            if (slash == std::string::npos) return r;
            Transform* t = r->transform().find(path.substr(slash + 1));
            // The first root with the right name decides: if the rest of the path is not below it,
            // later roots of the same name are not tried.
            return t ? &t->object() : nullptr;
        }
        return nullptr;
    }
    // Works like get_object: a missing field gives null quietly, while a name that the template's
    // materials do not hold gives null and an error.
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
    // Lets the code reading the fields refuse a value that converted well but does not suit it. It
    // only records the error and returns, so the caller must carry on with some usable value.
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
    // Mutable because the reading interface is const, yet a read may record an error or mark a
    // field as used.
    mutable std::vector<DataError> errors_;
    mutable std::vector<bool> used_;  // by member of the fields object

    // The field of this name, counted as read.
    JsonValue field(std::string_view name) const {
        // A missing name gives an index equal to the number of fields, which is the size of used_;
        // the empty value returned then tests as false in read and has.
        size_t i = entry_.fields.index_of(name);
        if (i == used_.size()) return {};
        used_[i] = true;
        return entry_.fields[i];
    }

    // The typed getters share this path. A missing field gives the fallback without an error; one
    // that conv rejects gives the fallback and an error. The exception goes no further, so the
    // class reads on and later mistakes in the same behaviour are found as well. Only DataError is
    // caught.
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

}  // namespace

// Classes are looked up when a copy is made (or checked), not when the file is read, so that a
// level's checkpoints and reward can be read before the game's classes are registered.
bool find_unknown_class(const NodeData& n, DataError& out);
// Returns true and fills out for the first unknown class; out is left untouched when all are
// known. A scene is searched root by root, a template from its single root.
bool find_unknown_class(const AssetLoader::Template& t, DataError& out) {
    if (!t.is_scene) return find_unknown_class(t.root, out);
    for (const NodeData& n : t.roots)
        if (find_unknown_class(n, out)) return true;
    return false;
}
// A node's own behaviours are checked before its children, so the error reported is the first one
// met going down the tree.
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

namespace {

// A behaviour of the copy waiting for its fields.
struct PendingFields {
    // Points into the node data, which must therefore stay in place until the fields have been
    // read.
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
            // An unknown class gets no pending entry, so its fields are not read and do not add
            // unknown-field errors to this one.
            continue;
        }
        // A class without create is queued with a null behaviour, which keeps its turn: fields are
        // read in the order of the data, parents before children.
        pending.push_back({&b, cls, &o, cls->create ? &cls->create(o) : nullptr});
    }
    // Data and objects are paired by position, so the copy's children must stand in the order of
    // the data. Testing both counts ends the walk at the shorter list.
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
            // The loop does not stop at a match, so if the object has several behaviours of this
            // class, the last one listed is bound.
            for (Behaviour* b : target->get_components<Behaviour>())
                if (b->type_name() == bs.cls) owner = b;
            if (!owner) {
                errors.push_back(
                    {pointer_of(bs), "the object \"" + excerpt(bs.path) + "\" has no " + bs.cls});
                continue;
            }
            // The operation must exist before the argument can be compared with what it takes.
            // Either failure records an error and leaves this handler unbound, while the remaining
            // bindings are still tried.
            const OperationTable::Operation* op = owner->operations().operation(bs.operation);
            // A copy, so the binding in the node data keeps its argument as it was read, whatever
            // fit_argument does to this one.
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

}  // namespace

// Attaches the behaviours of the whole copy once every object exists, then reads their fields
// and binds the buttons.
void attach_behaviours(const std::vector<const NodeData*>& node_data,
                       const std::vector<SceneObject*>& roots, const AssetLoader::Template& t,
                       AssetLoader::TextureCache& textures, std::vector<DataError>& errors) {
    // node_data and roots are parallel lists: entry i of one describes entry i of the other, and
    // roots must be at least as long.
    std::vector<PendingFields> pending;
    for (size_t i = 0; i < node_data.size(); ++i)
        create_behaviours(*node_data[i], *roots[i], pending, errors);
    for (const PendingFields& p : pending) {
        // A new reader for each entry, since the marks of used fields and the errors belong to one
        // behaviour.
        JsonFieldReader reader(*p.entry, roots, t, textures);
        if (p.behaviour) {
            // A two-step class may have no read function; any field given to it is then reported
            // as unknown by check_unread.
            if (p.cls->read) p.cls->read(*p.behaviour, reader);
        } else {
            // A one-step behaviour is made only now, so entries handled before it cannot yet refer
            // to it, unlike the two-step ones attached above.
            p.cls->factory(*p.object, reader);
        }
        reader.check_unread();
        // Taken after check_unread so that its errors are included, and before the reader goes out
        // of scope with its list.
        errors.insert(errors.end(), reader.errors().begin(), reader.errors().end());
    }
    // Comes last because a button may name a behaviour of a one-step class, which exists only
    // after the loop above. Earlier errors do not prevent it, so bad bindings are reported by the
    // same load.
    for (size_t i = 0; i < node_data.size(); ++i)
        bind_buttons(*node_data[i], *roots[i], roots, t.is_scene, errors);
}

}  // namespace engine::loader_detail
