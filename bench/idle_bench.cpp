// What an idle frame costs: the window loop wakes about once a second on an idle screen and runs
// one frame that finds nothing to draw. bench/run.sh measures the whole idle window under Xvfb.
#include <benchmark/benchmark.h>

#include "app/demo.h"
#include "engine/backend/backend.h"
#include "engine/core/log.h"
#include "engine/ui/ui_system.h"

namespace {

struct DemoHeadless {
    DemoHeadless() : app(e, eng::BackendConfig::offscreen(540, 960)), ui(e, app.backend().renderer()) {
        ws::app::buildDemoScene(e);
        app.backend().advance(0.5);
    }
    eng::Engine e;
    eng::App app;
    eng::ui::UiSystem ui;
};

void BM_IdleFrame(benchmark::State& state) {
    eng::Log::setEcho(false);
    DemoHeadless d;
    auto drawn = d.app.backend().framesPresented();
    for (auto _ : state) d.app.backend().step(1.0 / 60);
    if (d.app.backend().framesPresented() != drawn) state.SkipWithError("an idle frame drew");
}
BENCHMARK(BM_IdleFrame);

void BM_SecondsUntilNextWork(benchmark::State& state) {
    eng::Log::setEcho(false);
    DemoHeadless d;
    for (auto _ : state) benchmark::DoNotOptimize(d.e.secondsUntilNextWork());
}
BENCHMARK(BM_SecondsUntilNextWork);

// A frame that redraws the whole demo screen, for comparison.
void BM_DirtyFrame(benchmark::State& state) {
    eng::Log::setEcho(false);
    DemoHeadless d;
    for (auto _ : state) {
        d.e.markDirty();
        d.app.backend().step(1.0 / 60);
    }
}
BENCHMARK(BM_DirtyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
