// Cost of the key-value store on the frame: a cached read, and a write plus its end-of-frame commit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/key_value_store.h"

namespace fs = std::filesystem;

namespace {

struct TempStore {
    TempStore() {
        eng::Log::setEcho(false);
        std::string tmpl = (fs::temp_directory_path() / "ws-store-bench-XXXXXX").string();
        dir = mkdtemp(tmpl.data()) ? tmpl : std::string{};
        eng::KeyValueStore::open(dir);
    }
    ~TempStore() {
        eng::KeyValueStore::close();
        fs::remove_all(dir);
    }
    std::string dir;
};

void BM_GetIntCached(benchmark::State& state) {
    TempStore store;
    auto& prefs = eng::KeyValueStore::prefs();
    prefs.setInt("coinBalance", 100);
    prefs.flush();
    for (auto _ : state) benchmark::DoNotOptimize(prefs.getInt("coinBalance"));
}
BENCHMARK(BM_GetIntCached);

// One frame that writes `range(0)` keys and commits them at its end.
void BM_SetIntAndFrameCommit(benchmark::State& state) {
    TempStore store;
    eng::Engine e;
    auto& prefs = eng::KeyValueStore::prefs();
    int v = 0;
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) prefs.setInt("key" + std::to_string(i), ++v);
        e.step(1.0 / 60);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetIntAndFrameCommit)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// A frame with no writes: the store must cost nothing there.
void BM_IdleFrame(benchmark::State& state) {
    TempStore store;
    eng::Engine e;
    eng::KeyValueStore::prefs().setInt("x", 1);
    e.step(1.0 / 60);
    for (auto _ : state) e.step(1.0 / 60);
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
