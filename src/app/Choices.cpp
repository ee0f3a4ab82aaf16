// What the command line names in the game data, checked before anything runs, so that a
// mistyped track or bus is an error naming what exists rather than a run of something else.
#include <algorithm>
#include <filesystem>
#include <vector>

#include "app/Options.h"
#include "engine/assets/AssetLimits.h"
#include "engine/assets/AssetLoader.h"
#include "scenes/ScriptedDriving.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// The asset paths of the files in `folder` of the data, in number order ("Level_2" before
// "Level_10").
std::vector<std::string> assets_in(const std::string& root, const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::directory_iterator(fs::path(root) / folder, ec);
         !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".json" && it->is_regular_file(ec))
            names.push_back(it->path().stem().string());
    auto key = [](const std::string& n) {
        size_t digits = n.find_last_not_of("0123456789") + 1;
        return std::make_pair(n.substr(0, digits), n.size() - digits > 0 && n.size() - digits < 10
                                                       ? std::stol(n.substr(digits))
                                                       : -1L);
    };
    std::sort(names.begin(), names.end(),
              [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
    for (auto& n : names) n = folder + "/" + n;
    return names;
}

// "A, B, C", or "A ... Z (n in all)" for a long list.
std::string listing(const std::vector<std::string>& names) {
    if (names.empty()) return "none";
    if (names.size() > 6)
        return names.front() + " ... " + names.back() + " (" + std::to_string(names.size()) +
               " in all)";
    std::string out;
    for (auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

}  // namespace

bool check_choices(const Options& o, std::string& error) {
    const std::string root = o.assets.empty() ? engine::AssetLoader::default_root() : o.assets;
    engine::AssetLoader loader(root);
    const std::string track = engine::AssetLoader::asset_path(o.track);
    auto quoted = [](const std::string& s) { return "\"" + engine::excerpt(s) + "\""; };
    if (track.rfind("Bus/", 0) == 0) {
        error = quoted(track) + " is a bus, not a track: choose the bus with --bus N (" +
                listing(assets_in(root, "Bus")) + ")";
        return false;
    }
    if (track.rfind("Endless/", 0) == 0) {
        std::string k = track.substr(8);
        bool number = !k.empty() && k.find_first_not_of("0123456789") == std::string::npos;
        if (!number || !loader.exists(track)) {
            error = "no endless section " + quoted(track) + " in " + root + "; the sections are " +
                    listing(assets_in(root, "Endless"));
            return false;
        }
    } else if (track.empty() || track.find("..") != std::string::npos || !loader.exists(track)) {
        // A track whose file is there but not a file (a folder in its place) is named as such:
        // it would be in the list of the tracks that exist.
        if (const std::string why = loader.why_missing(track);
            !track.empty() && track.find("..") == std::string::npos && why != "file not found") {
            error = "the track " + quoted(track) + ": " +
                    engine::excerpt(loader.file_of(track), 300) + " " + why;
            return false;
        }
        error = "no track " + quoted(track) + " in " + root + "; the tracks are " +
                listing(assets_in(root, "Maps")) + ", and the endless sections " +
                listing(assets_in(root, "Endless"));
        return false;
    }
    const std::string bus = "Bus/Bus_" + std::to_string(o.bus);
    if (!loader.exists(bus)) {
        error = "no bus " + std::to_string(o.bus) + " (" + bus + ") in " + root +
                "; the buses are " + listing(assets_in(root, "Bus"));
        return false;
    }
    if (!o.inputs.empty()) {
        std::vector<DriveCommand> commands;
        if (!load_drive_commands(o.inputs, commands, error)) return false;
    }
    return true;
}

}  // namespace app
