/*
 * Turns one data file into a template: the text is read under a size limit, parsed as JSON under
 * further limits, and then walked by a Parser that fills the template's records. document() reads
 * the file-wide parts first and then the objects, for which node() calls itself once per child.
 * The counters objects_ and dynamic_bodies_ run across the whole walk, so their limits hold per
 * file. Inside the walk errors travel as DataError; read_template() catches them and gives its
 * caller a null pointer and a message.
 */
#include "engine/assets/AssetParser.h"

#include <filesystem>
#include <set>

#include "engine/assets/AssetLimits.h"
#include "engine/assets/AssetLoaderStages.h"
#include "platform/FileRead.h"

namespace engine::loader_detail {

// What keeps a data file from being read, as its messages say it: a folder in its place is not
// "not found".
std::string missing_file_why(const std::string& file) {
    // The overload with an error code does not throw when the file cannot be examined. A file that
    // does not exist comes back as a status for which exists() is false, and so reaches the last
    // line.
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    // Tested first because a folder also exists without being a regular file and would otherwise
    // get the vaguer message below.
    if (std::filesystem::is_directory(status)) return "is a folder, not a data file";
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return "is not a regular file";
    // An existing regular file gets here only because reading it has already failed, hence "cannot
    // be read".
    return std::filesystem::exists(status) ? "cannot be read" : "file not found";
}

// Reads, checks and parses the file of asset `path`. It touches nothing but its arguments, so
// level files may be read on worker threads, each with a texture cache of its own.
std::shared_ptr<AssetLoader::Template> read_template(const std::string& path,
                                                     const std::string& file,
                                                     AssetLoader::TextureCache& textures,
                                                     std::string& error) {
    // Refused before the disk is touched. The test looks for two dots anywhere in the text, so
    // "levels/../menu" is refused and so is "a..b".
    if (path.empty() || path.find("..") != std::string::npos) {
        error = file + ": not a valid asset path \"" + excerpt(path) + "\"";
        return nullptr;
    }
    std::string text;
    // Every outcome but Ok fills error and returns null, so past the switch text holds the whole
    // file.
    switch (read_whole_file(file, AssetLimits::kMaxFileBytes, text)) {
        case FileRead::Missing:
        case FileRead::NotAFile:
            // The two outcomes share a branch because missing_file_why() looks at the file again
            // to find the wording.
            error = file + ": " + missing_file_why(file) + " (asset \"" + excerpt(path) + "\")";
            return nullptr;
        case FileRead::TooLarge:
            // The empty pointer stands for the file as a whole, as nothing in it has been parsed
            // yet.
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
        // A failed parse has two possible causes. A filled breach means that a limit was exceeded
        // and has a place in the document; otherwise the text is not valid JSON and only an offset
        // is known, which is turned into a line and column.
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
        // A new Parser for each file starts its counters at zero. The document is freed when this
        // function returns, so whatever the template keeps must be copied out of it during this
        // call.
        Parser(*t, textures).document(doc->root());
    } catch (const DataError& e) {
        error = format_error(file, e.pointer, e.what);
        // The half-filled template is dropped here with its last owner, so a caller never sees
        // one.
        return nullptr;
    }
    return t;
}

// Order matters here: materials come first because shape() checks names against them, then the
// level records, then the objects. A file has either "root" or "roots", never both and never
// neither.
void Parser::document(JsonValue doc) {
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
    // Called even when the file has none of the three keys; the values passed are then empty ones.
    read_level_records(d[kKeys["checkpoints"]], d[kKeys["centerline"]], d[kKeys["reward"]],
                       t_.level);
    if (JsonValue rs = d[kKeys["roots"]]) {
        // A scene file: several roots with distinct names.
        if (d[kKeys["root"]]) throw DataError{"/root", "give either \"root\" or \"roots\""};
        const Place rp(top, "roots");
        if (!rs.is_array() || rs.empty())
            throw DataError{rp, "expected a non-empty array of objects"};
        t_.is_scene = true;
        // Checked before the resize, so that an oversized array does not get its memory first.
        if (rs.size() > AssetLimits::kMaxObjects)
            throw DataError{rp, "more than " + std::to_string(AssetLimits::kMaxObjects) +
                                    " objects in one file"};
        // Sized once, before any root is read. Bindings, behaviours and children keep the address
        // of their node, and growing the vector step by step would move the nodes and leave those
        // pointers dangling.
        t_.roots.resize(rs.size());
        // The views refer to the names inside t_.roots, which is sound because that vector is
        // neither resized nor renamed while the set lives.
        std::set<std::string_view> names;
        for (size_t i = 0; i < rs.size(); ++i) {
            const Place p(rp, i);
            t_.roots[i].index = static_cast<uint32_t>(i);
            node(rs[i], p, t_.roots[i], 1);
            // Possible only after node() has read the name. The insert fails on a repeated name,
            // so the error points at the later of the two roots.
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

// The walk recurses once per level of objects, so the depth is bounded before each step.
void Parser::node(JsonValue j, const Place& p, NodeData& n, size_t depth) {
    // Roots are at depth 1, so exactly kMaxObjectDepth levels are allowed. Throwing on entry also
    // bounds how deep the call stack can grow.
    if (depth > AssetLimits::kMaxObjectDepth)
        throw DataError{p, "objects nested more than " +
                               std::to_string(AssetLimits::kMaxObjectDepth) + " levels deep"};
    // Counts the object being entered, so the limit itself is still allowed and the next object
    // throws.
    if (++objects_ > AssetLimits::kMaxObjects)
        throw DataError{
            p, "more than " + std::to_string(AssetLimits::kMaxObjects) + " objects in one file"};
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
        // As with the canvas resolution, these calls only check, and name the axis at fault by its
        // index.
        positive(n.scale.x, at(sp, 0));
        positive(n.scale.y, at(sp, 1));
        positive(n.scale.z, at(sp, 2));
    }
    if (JsonValue v = m[kKeys["shape"]]) n.shape = shape(v, at(p, "shape"));
    if (JsonValue v = m[kKeys["collider"]]) n.collider = collider(v, at(p, "collider"));
    if (JsonValue v = m[kKeys["rigidbody"]]) {
        n.body = body(v, at(p, "rigidbody"));
        // The order of the two tests matters: a kinematic body stops at the first and is not
        // counted.
        if (!n.body->kinematic && ++dynamic_bodies_ > AssetLimits::kMaxDynamicBodies)
            throw DataError{at(p, "rigidbody"), "more than " +
                                                    std::to_string(AssetLimits::kMaxDynamicBodies) +
                                                    " dynamic rigid bodies in one file"};
    }
    if (JsonValue v = m[kKeys["wheel"]]) n.wheel = wheel(v, at(p, "wheel"));
    if (JsonValue v = m[kKeys["particles"]]) n.particles = particles(v, at(p, "particles"));
    if (JsonValue v = m[kKeys["rect"]]) n.rect = rect(v, at(p, "rect"));
    if (JsonValue v = m[kKeys["canvas"]]) n.canvas = canvas(v, at(p, "canvas"));
    if (JsonValue v = m[kKeys["text"]]) n.text = text(v, at(p, "text"));
    if (JsonValue v = m[kKeys["image"]]) n.image = image(v, at(p, "image"), true);
    if (JsonValue v = m[kKeys["raw_image"]]) n.raw_image = image(v, at(p, "raw_image"), false);
    // Both members are read before this test, so a mistake inside either one is reported ahead of
    // the clash.
    if (n.image && n.raw_image)
        throw DataError{at(p, "raw_image"), "an object has either an image or a raw image"};
    if (m[kKeys["text"]] && (n.image || n.raw_image))
        throw DataError{at(p, "text"), "a text and an image need objects of their own"};
    // Passes the node itself, whose address the bindings keep. This holds because roots and
    // children are placed in vectors of their final size before being read.
    if (JsonValue v = m[kKeys["button"]]) n.button = button(v, at(p, "button"), n);
    if (JsonValue v = m[kKeys["animation"]]) n.animation = animation(v, at(p, "animation"));
    if (JsonValue v = m[kKeys["audio_source"]])
        n.audio_source = audio_source(v, at(p, "audio_source"));
    if (JsonValue v = m[kKeys["audio_listener"]])
        n.audio_listener = read_bool(v, at(p, "audio_listener"));
    if (JsonValue v = m[kKeys["camera"]]) n.camera = camera(v, at(p, "camera"));
    if (JsonValue v = m[kKeys["light"]]) n.light = light(v, at(p, "light"));
    // A canvas may stand without a "rect", and its presence also frees the other elements on the
    // same object from needing one. A text on an object with neither is refused.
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
            // The owner and index say where the behaviour was declared, as they do for button
            // bindings.
            b.owner = &n;
            b.index = static_cast<uint32_t>(i);
            if (JsonValue fields = b_members[kBehaviourKeys["fields"]]) {
                if (!fields.is_object())
                    throw DataError{at(ip, "fields"),
                                    "expected an object, got " + type_name(fields)};
                // The fields are kept as JSON, not read into a record, so they need a document of
                // their own: the one being walked is gone after read_template(). The fields value
                // points into that copy, so the entry has to keep both together.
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
        // As with the roots, the vector gets its final size before the first child is read, so the
        // addresses stored as parent and owner stay valid.
        n.children.resize(cs.size());
        for (size_t i = 0; i < cs.size(); ++i) {
            // Set before the call, so the link to the parent is in place while the child and
            // everything below it are read.
            n.children[i].parent = &n;
            n.children[i].index = static_cast<uint32_t>(i);
            // The child checks the new depth and counts itself on entry; the test on the array
            // size above adds nothing to objects_.
            node(cs[i], at(cp, i), n.children[i], depth + 1);
        }
    }
}
}  // namespace engine::loader_detail
