// Layout files at start-up, headless: what a start pays for the screens built from them.
//   BuildLayout/<file>     reading and building the file into a template (once per run in the game)
//   Instantiate/<file>     copying the built template into the scene (once per screen in the game)
//   AllStartupScreens      every screen the game builds at start: build and copy
// The game builds each file once; a change to a file is seen at the next start, without a compile.
#include <benchmark/benchmark.h>

#include "app/layout_types.h"
#include "engine/assets/resources.h"
#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"

namespace {

const char* kScreens[] = {"Prefabs/UIScreens/HomeScreen",    "Prefabs/UIScreens/GameScreen",
                          "Prefabs/UIScreens/LevelComplete", "Prefabs/UIScreens/ForcedPrivacyPolicy",
                          "Prefabs/UIScreens/PrivacyPolicy", "Prefabs/UIScreens/FadeOverlay"};

void BuildLayout(benchmark::State& state) {
    eng::Log::setEcho(false);
    ws::app::registerLayoutTypes();
    const char* path = kScreens[state.range(0)];
    state.SetLabel(path);
    for (auto _ : state) {
        eng::ui::LayoutBuild b = eng::ui::buildLayoutFile(path);
        benchmark::DoNotOptimize(b.root.get());
    }
}
BENCHMARK(BuildLayout)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

void Instantiate(benchmark::State& state) {
    eng::Log::setEcho(false);
    ws::app::registerLayoutTypes();
    const char* path = kScreens[state.range(0)];
    state.SetLabel(path);
    eng::Engine e;
    eng::Object* canvas = e.createObject("Canvas");
    canvas->addComponent<eng::ui::Canvas>();
    const eng::Object* t = eng::ui::layoutTemplate(path);
    for (auto _ : state) {
        eng::Object* o = e.instantiate(*t, canvas);
        benchmark::DoNotOptimize(o);
        state.PauseTiming();
        eng::destroy(o);
        e.step(1.0 / 60);
        state.ResumeTiming();
    }
}
BENCHMARK(Instantiate)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

}  // namespace
