// Fuzz target for the asset loader: each input is a data file. It is loaded, checked and, when
// it loads, copied into a world that runs one frame and tears the copy down again. Any crash,
// sanitizer report, leak or stall is a finding, and so is a text that the loader's JSON reader
// and the general-purpose parser read differently. tools/fuzz-assets builds and runs it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/AssetLoader.h"
#include "engine/assets/JsonDoc.h"
#include "engine/runtime/World.h"
#include "engine/vehicle/VehicleSetup.h"
#include "platform/Log.h"
#include "play/TrackProps.h"

namespace {

struct Harness {
    std::filesystem::path dir;
    engine::World world;
    engine::AssetLoader loader;
    Harness() {
        std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        dir = base / ("bus_asset_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "F");
        loader.set_root(dir.string());
        loader.install();
        engine::register_vehicle_behaviours();
        register_track_props();
    }
};

// The tree in the general parser's form, every value of the same kind.
nlohmann::json as_reference(engine::JsonValue v) {
    using engine::JsonType;
    switch (v.type()) {
        case JsonType::Null:
            return nullptr;
        case JsonType::Bool:
            return v.as_bool();
        case JsonType::Int:
            return v.as_int();
        case JsonType::Uint:
            return v.as_uint();
        case JsonType::Float:
            return v.as_double();
        case JsonType::String:
            return std::string(v.as_string());
        case JsonType::Array: {
            nlohmann::json out = nlohmann::json::array();
            for (engine::JsonValue m : v) out.push_back(as_reference(m));
            return out;
        }
        case JsonType::Object: {
            nlohmann::json out = nlohmann::json::object();
            for (engine::JsonValue m : v) out[std::string(m.key())] = as_reference(m);
            return out;
        }
    }
    return nullptr;
}

// Both accept the text and read the same tree, or both refuse it.
void compare_with_reference(std::string_view text) {
    engine::JsonSyntaxError error;
    auto doc = engine::JsonDoc::parse(text, error);
    nlohmann::json want;
    bool accepted = true;
    try {
        want = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        accepted = false;
    }
    if (accepted != (doc != nullptr)) std::abort();
    if (doc && as_reference(doc->root()).dump() != want.dump()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness* h = new Harness();  // kept for the whole run
    {
        std::ofstream out(h->dir / "F" / "input.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    compare_with_reference({reinterpret_cast<const char*>(data), size});
    h->loader.clear_cache();
    LogCapture quiet;  // behaviours' own warnings are not findings
    std::string error;
    h->loader.check("F/input");
    (void)h->loader.level_info("F/input");
    if (SceneObject* copy = h->loader.instantiate("F/input", error)) {
        h->world.frame(1.0f / 60.0f);
        SceneObject::destroy(copy);
    }
    h->world.frame(1.0f / 60.0f);
    return 0;
}
