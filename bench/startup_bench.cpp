// In-process start-up: everything wordsight --headless does up to its first presented frame, next to
// the bare SDL equivalent. Fonts and images stay loaded between iterations, so this is the warm
// cost; bench/run.sh times whole processes for the cold one.
#include <benchmark/benchmark.h>

#include "app/demo.h"
#include "engine/backend/backend.h"
#include "engine/core/log.h"
#include "engine/ui/ui_system.h"

namespace {

void BM_StartupToFirstFrameHeadless(benchmark::State& state) {
    eng::Log::setEcho(false);
    for (auto _ : state) {
        eng::Engine e;
        eng::App app(e, eng::BackendConfig::offscreen(540, 960));
        eng::ui::UiSystem ui(e, app.backend().renderer());
        ws::app::buildDemoScene(e);
        app.backend().step(1.0 / 60);
        if (app.backend().framesPresented() != 1) state.SkipWithError("no frame presented");
    }
}
BENCHMARK(BM_StartupToFirstFrameHeadless)->Unit(benchmark::kMillisecond);

void BM_BareSdlFirstFrameHeadless(benchmark::State& state) {
    for (auto _ : state) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
        SDL_SetRenderDrawColor(r, 32, 44, 78, 255);
        SDL_RenderClear(r);
        SDL_RenderPresent(r);
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(s);
    }
}
BENCHMARK(BM_BareSdlFirstFrameHeadless)->Unit(benchmark::kMillisecond);

}  // namespace
