#include "engine/assets/AssetRecords.h"

#include "engine/assets/AssetLimits.h"
#include "platform/FileRead.h"

namespace engine::loader_detail {

// An object with no members, for behaviours given no fields.
JsonValue no_fields() {
    // Made once and never destroyed: files may be read on worker threads until the end.
    static const JsonDoc* const empty = [] {
        JsonSyntaxError error;
        return JsonDoc::parse("{}", error).release();
    }();
    return empty->root();
}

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

}  // namespace engine::loader_detail

namespace engine {

std::shared_ptr<Texture> AssetLoader::TextureCache::get(const std::string& path,
                                                        std::string& error) {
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
                    std::to_string(AssetLimits::kMaxFileBytes) + " bytes, the most a file may hold";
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

}  // namespace engine
