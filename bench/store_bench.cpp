// Cost of the key-value store on the frame: a cached read, and a write plus its end-of-frame commit;
// and on the main thread at start-up and exit: open() before the first frame, close() at exit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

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

// One session as the game has it: open, a first frame that commits a few keys, exit. Counters give
// the median open(), first frame end and close() in milliseconds (wall time on the calling thread,
// which is the main thread in the game; with range(1) = 1 openSoon(), its open then being the
// worker's start and the wait at the first prefs() after 3 ms of other work). range(0): 0 a first run (no data folder
// yet), 1 a returning player whose first frame changes a key, 2 one whose first frame writes only what the store holds.
void BM_SessionOpenAndClose(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    eng::Log::setEcho(false);
    const int kind = static_cast<int>(state.range(0));
    std::string tmpl = (fs::temp_directory_path() / "ws-store-session-XXXXXX").string();
    const std::string root = mkdtemp(tmpl.data()) ? tmpl : std::string{};
    const std::string dir = root + "/wordsight";
    const bool soon = state.range(1) == 1;
    double frame = 0;
    auto firstFrame = [&](int session) {
        eng::Engine e;
        auto& prefs = eng::KeyValueStore::prefs();
        for (int i = 0; i < 40; ++i) prefs.setInt("key" + std::to_string(i), i);
        prefs.setString("currentLangCode", "en");
        if (kind == 1) prefs.setInt("sessions", session);
        auto t0 = Clock::now();
        e.step(1.0 / 60);
        frame = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    if (kind != 0) {  // earlier sessions left a store and its backup
        eng::KeyValueStore::open(dir);
        firstFrame(0);
        eng::KeyValueStore::close();
    }
    std::vector<double> opens, frames, closes;
    int session = 1;
    for (auto _ : state) {
        state.PauseTiming();
        if (kind == 0) fs::remove_all(dir);
        state.ResumeTiming();
        auto t0 = Clock::now();
        Clock::duration idle{};
        if (soon) {
            eng::KeyValueStore::openSoon(dir);
            // What the game does meanwhile (the window and renderer made: 2-5 ms), not counted.
            auto t = Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            idle = Clock::now() - t;
            eng::KeyValueStore::prefs();
        } else {
            eng::KeyValueStore::open(dir);
        }
        auto t1 = Clock::now() - idle;
        state.PauseTiming();
        firstFrame(session++);
        state.ResumeTiming();
        auto t2 = Clock::now();
        eng::KeyValueStore::close();
        auto t3 = Clock::now();
        opens.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        frames.push_back(frame);
        closes.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
    }
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["open_ms"] = median(opens);
    state.counters["frame_ms"] = median(frames);
    state.counters["close_ms"] = median(closes);
    fs::remove_all(root);
}
BENCHMARK(BM_SessionOpenAndClose)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
