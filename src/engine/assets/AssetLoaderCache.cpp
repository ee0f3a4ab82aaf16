// The loader's cache of templates, and the templates read ahead on worker threads.
#include <future>

#include "engine/assets/AssetLoader.h"
#include "engine/assets/AssetLoaderStages.h"

namespace engine {

using namespace loader_detail;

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

}  // namespace engine
