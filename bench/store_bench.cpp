// The store's cost per frame: a frame that updates the two distance counters and commits them,
// on the SQLite back end in a temporary directory (one transaction per frame).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/store/StoreOpener.h"
#include "platform/PrefStore.h"
#include "progress/ProgressKeys.h"

namespace {

std::string make_temp_dir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "bench_store.XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    return made ? std::string(made) : std::string();
}

void BM_FrameWriteTwoKeysAndCommit(benchmark::State& state) {
    std::string dir = make_temp_dir();
    if (dir.empty()) {
        state.SkipWithError("cannot create a temporary directory");
        return;
    }
    PrefStore::use_backend(open_store(dir));
    if (!PrefStore::persistent()) {
        state.SkipWithError("the SQLite store did not open");
        return;
    }
    float total = 0.0f;
    int32_t distance = 0;
    for (auto _ : state) {
        // Values change every frame, as they do while driving, so every commit writes.
        total += 0.25f;
        ++distance;
        PrefStore::set_float(ProgressKeys::Veltrano_Bus_Total_Distance, total);
        PrefStore::set_int(ProgressKeys::Veltrano_Bus_Distance, distance);
        PrefStore::commit();
    }
    state.SetItemsProcessed(state.iterations());
    PrefStore::reset_in_memory();  // closes the file
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FrameWriteTwoKeysAndCommit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
