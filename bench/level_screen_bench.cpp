// The level list of an episode of 100 levels, software-rendered headless at 540 x 960:
//   LevelScreenFirstOpen  from showing the screen (100 rows copied from their template and filled)
//                         to the first frame with the list drawn.
//   LevelScreenReopen     the same with the rows already made (another episode opened before).
//   LevelScreenScroll     one frame while the list scrolls (the content moved every frame).
//   LevelScreenFocusFrame a frame with the keyboard focus ring on a row; LevelScreenTab one with a Tab.
// Target for a frame: under 4 ms. The 100 levels reuse the pictures of episode 1, as a long episode
// of shipped pictures would.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "app/layout_types.h"
#include "engine/core/engine.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/ui.h"
#include "foundation/ui_extentions.h"
#include "levels/level.h"
#include "localization/localization_manager.h"
#include "screens/episode_screen.h"
#include "screens/ui_controller.h"

namespace {

constexpr int kRows = 100;

struct Scene {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<eng::ui::UiSystem> ui;
    UIController* controller = nullptr;
    eng::Object* screen = nullptr;
    std::shared_ptr<LevelInfo> episode = std::make_shared<LevelInfo>();

    Scene() {
        eng::Log::setEcho(false);
        surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
        sdl = SDL_CreateSoftwareRenderer(surface);
        engine = std::make_unique<eng::Engine>();
        engine->setScreenSize({540, 960});
        ui = std::make_unique<eng::ui::UiSystem>(*engine, sdl);
        auto& prefs = eng::KeyValueStore::prefs();
        prefs.deleteAll();
        prefs.setString("currentLangCode", "EN");
        prefs.setInt("currentEpisode_EN", 1);
        prefs.setInt("currentLevel_EN", 60);
        ws::app::registerLayoutTypes();
        eng::Object* canvas = engine->createObject("Canvas");
        canvas->addComponent<eng::ui::Canvas>();
        canvas->addComponent<eng::ui::CanvasScaler>();
        eng::Object* services = engine->createObject("Services");
        services->addComponent<LocalizationManager>();
        controller = services->addComponent<UIController>();
        controller->episodeLevelList = std::make_shared<EpisodeLevelsList>();
        controller->episodeLevelList->episodes.push_back({1, kRows});
        screen = eng::ui::instantiateLayout("Prefabs/UIScreens/LevelScreen", canvas);
        controller->levelScreen = screen;
        auto first = LevelInfo::Load(1);
        episode->episodeNumber = 1;
        for (int n = 1; n <= kRows && first && !first->allLevels.empty(); ++n) {
            Level l = first->allLevels[static_cast<size_t>(n - 1) % first->allLevels.size()];
            l.levelNumber = std::to_string(n);
            episode->allLevels.push_back(l);
        }
        engine->step(1.0 / 60);
    }
    ~Scene() {
        ui.reset();
        engine.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }
    LevelScreen* levels() { return screen->getComponent<LevelScreen>(); }
    // Shows the list as the episode screen does and draws the first frame.
    void open() {
        UIExtentions::Activate(screen);
        levels()->PrepareLevelScreen(1, episode);
        engine->step(1.0 / 60);
    }
    void close() {
        screen->setActive(false);
        controller->Pop(screen->name());
        engine->step(1.0 / 60);
    }
};

void LevelScreenFirstOpen(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Scene>();
        state.ResumeTiming();
        s->open();
        state.PauseTiming();
        benchmark::DoNotOptimize(s->levels()->rows().size());
        s.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(LevelScreenFirstOpen)->Unit(benchmark::kMillisecond)->Iterations(10);

void LevelScreenReopen(benchmark::State& state) {
    Scene s;
    s.open();
    s.close();
    for (auto _ : state) {
        s.open();
        state.PauseTiming();
        s.close();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(s.levels()->rows().size());
}
BENCHMARK(LevelScreenReopen)->Unit(benchmark::kMillisecond);

void LevelScreenScroll(benchmark::State& state) {
    Scene s;
    s.open();
    s.engine->advance(0.5);  // scrolled to the progress row; every picture drawn once
    auto* view = s.screen->find("List")->getComponent<eng::ui::ScrollView>();
    float dir = 24;
    int frames = 0;
    for (auto _ : state) {
        // Down to the end, then back up: a frame always moves the list.
        if (view->normalizedPosition() <= 0.01f) dir = -24;
        if (view->normalizedPosition() >= 0.99f) dir = 24;
        view->scrollBy({0, dir});
        s.engine->step(1.0 / 60);
        ++frames;
    }
    state.counters["drawn"] = static_cast<double>(s.ui->framesRendered());
}
BENCHMARK(LevelScreenScroll)->Unit(benchmark::kMillisecond);

// Keyboard focus on the list: a frame with the ring showing on a row (the focus is checked each
// frame), and a frame with a Tab that moves it to the next row (and may scroll the list).
void LevelScreenFocusFrame(benchmark::State& state) {
    Scene s;
    s.open();
    s.engine->advance(0.5);
    s.engine->input().pressKey(eng::Key::Tab);
    s.engine->step(1.0 / 60);
    s.engine->input().pressKey(eng::Key::Tab);
    s.engine->step(1.0 / 60);
    for (auto _ : state) s.engine->step(1.0 / 60);
    state.counters["focused"] = s.ui->focus().focused() ? 1 : 0;
}
BENCHMARK(LevelScreenFocusFrame)->Unit(benchmark::kMillisecond);

void LevelScreenTab(benchmark::State& state) {
    Scene s;
    s.open();
    s.engine->advance(0.5);
    for (auto _ : state) {
        s.engine->input().pressKey(eng::Key::Tab);
        s.engine->step(1.0 / 60);
    }
    state.counters["focused"] = s.ui->focus().focused() ? 1 : 0;
}
BENCHMARK(LevelScreenTab)->Unit(benchmark::kMillisecond);

}  // namespace
