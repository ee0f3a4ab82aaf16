// Fuzz target for the asset loader: each input is a data file. It is loaded, checked and, when
// it loads, copied into a world that runs one frame and tears the copy down again. Any crash,
// sanitizer report, leak or stall is a finding. tools/fuzz-assets builds and runs it.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/AssetLoader.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness* h = new Harness();  // kept for the whole run
    {
        std::ofstream out(h->dir / "F" / "input.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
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
