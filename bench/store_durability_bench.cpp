// What keeping the saved game safe costs a frame: the frame end of a backup in progress (target:
// under 1 ms each, whatever the store's size) and a frame whose commit finds the file locked by
// another program (target: no wait; the old busy time-out made it 250 ms).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/key_value_store.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

struct TempStore {
    explicit TempStore(int keys, int bytes) {
        eng::Log::setEcho(false);
        std::string tmpl = (fs::temp_directory_path() / "ws-durable-bench-XXXXXX").string();
        dir = mkdtemp(tmpl.data()) ? tmpl : std::string{};
        eng::KeyValueStore::open(dir);
        eng::Engine e;
        for (int i = 0; i < keys; ++i)
            eng::KeyValueStore::prefs().setString("key" + std::to_string(i),
                                                  std::string(static_cast<size_t>(bytes), 'v'));
        e.step(1.0 / 60);
    }
    ~TempStore() {
        eng::KeyValueStore::close();
        fs::remove_all(dir);
    }
    std::string dir;
};

// One whole backup per iteration, taken over frame ends; counters give the worst and the mean frame.
void BM_BackupAcrossFrames(benchmark::State& state) {
    TempStore store(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    eng::Engine e;
    auto& prefs = eng::KeyValueStore::prefs();
    std::vector<double> times;
    for (auto _ : state) {
        prefs.setInt("tick", static_cast<int>(times.size()));  // something to back up
        e.step(1.0 / 60);
        prefs.backupSoon();
        do {
            auto t0 = Clock::now();
            e.step(1.0 / 60);
            times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        } while (prefs.backupRunning());
    }
    std::sort(times.begin(), times.end());
    auto at = [&](double q) {
        return times.empty() ? 0 : times[static_cast<size_t>(q * static_cast<double>(times.size() - 1))] * 1e3;
    };
    state.counters["p50_frame_ms"] = at(0.5);
    state.counters["p99_frame_ms"] = at(0.99);
    state.counters["worst_frame_ms"] = at(1);
    state.counters["frames_per_backup"] = static_cast<double>(times.size()) / static_cast<double>(state.iterations());
}
// A real store (a few dozen keys), and a 2 MB one.
BENCHMARK(BM_BackupAcrossFrames)->Args({40, 16})->Args({8000, 250})->Unit(benchmark::kMillisecond);

// A frame with a change while another connection holds the write lock.
void BM_FrameWithTheStoreLocked(benchmark::State& state) {
    TempStore store(40, 16);
    sqlite3* other = nullptr;
    sqlite3_open((fs::path(store.dir) / eng::KeyValueStore::kFileName).c_str(), &other);
    sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    eng::Engine e;
    int v = 0;
    for (auto _ : state) {
        eng::KeyValueStore::prefs().setInt("coinBalance", ++v);
        e.step(1.0 / 60);
    }
    if (eng::KeyValueStore::prefs().writeTrouble() != eng::KeyValueStore::WriteTrouble::Locked)
        state.SkipWithError("the store was not locked");
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}
BENCHMARK(BM_FrameWithTheStoreLocked)->Unit(benchmark::kMicrosecond);

}  // namespace
