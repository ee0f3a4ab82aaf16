/*
 * Turns the scene JSON files into one Markdown page by walking each file's tree of objects depth
 * first. scene_doc takes the sorted names from scene_file_names, parses the files one at a time
 * and hands the roots to describe, which writes a line for an object and then calls itself for the
 * children with the path so far. Everything goes into one string stream, so the output follows the
 * order of the names and of the arrays in the files.
 */
#include "scenes/SceneDoc.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "scenes/SceneRegistry.h"

using nlohmann::json;

namespace {

// The components of an object, in the order the schema lists them.
constexpr const char* kComponentKeys[] = {
    "shape",  "collider",  "rigidbody",    "wheel",         "particles", "camera",
    "light",  "rect",      "canvas",       "text",          "image",     "raw_image",
    "button", "animation", "audio_source", "audio_listener"};

void describe(const json& node, const std::string& parent, std::ostringstream& out) {
    // A node without a string name is dropped with its whole subtree, since no path can be formed
    // for it or for anything below it.
    if (!node.is_object() || !node.contains("name") || !node["name"].is_string()) return;
    std::string path = parent.empty() ? node["name"].get<std::string>()
                                      : parent + "/" + node["name"].get<std::string>();
    std::vector<std::string> parts;
    for (const char* k : kComponentKeys)
        if (node.contains(k)) parts.push_back(k);
    if (node.contains("behaviours") && node["behaviours"].is_array())
        for (const json& b : node["behaviours"])
            if (b.is_object() && b.contains("class") && b["class"].is_string())
                parts.push_back(b["class"].get<std::string>());
    out << "- `" << path << "`";
    if (node.contains("active") && node["active"] == false) out << " (starts inactive)";
    for (size_t i = 0; i < parts.size(); ++i) out << (i ? ", " : ": ") << parts[i];
    if (node.contains("button") && node["button"].is_object() &&
        node["button"].contains("on_click"))
        for (const json& c : node["button"]["on_click"]) {
            // A click binding is either a bare string or an object with a "call" key. Both end up
            // as `call`, a reference into the parsed document.
            const json& call = c.is_object() && c.contains("call") ? c["call"] : c;
            if (!call.is_string()) continue;
            out << "; click → `" << call.get<std::string>() << "`";
            if (c.is_object() && c.contains("arg")) out << " (" << c["arg"].dump() << ")";
        }
    out << "\n";
    if (node.contains("children") && node["children"].is_array())
        for (const json& ch : node["children"]) describe(ch, path, out);
}

}  // namespace

std::string scene_doc(const std::string& assets_root) {
    std::ostringstream out;
    out << "# Scenes\n\n"
           "Written from `assets/Scenes/*.json` (a test checks that it matches them). Each scene "
           "lists the\npath of every object, as scenario scripts (`click PATH`) and tests name "
           "them, with what the\nobject carries: components, behaviour classes and click "
           "bindings.\n";
    for (const std::string& name : scene_file_names(assets_root)) {
        out << "\n## " << name << "\n\n";
        std::ifstream in(assets_root + "/Scenes/" + name + ".json");
        // With exceptions off, a syntax error or a file that cannot be opened gives a discarded
        // value; the check below notes it and the loop goes on to the next scene.
        json doc = json::parse(in, nullptr, false);
        if (doc.is_discarded() || !doc.is_object() || !doc.contains("roots")) {
            out << "(not a valid scene file)\n";
            continue;
        }
        for (const json& root : doc["roots"]) describe(root, "", out);
    }
    return out.str();
}
