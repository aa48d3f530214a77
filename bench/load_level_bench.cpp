// GamePlay::LoadLevel on the game screen as the scene builds it, headless: from the call to the pool
// and the answer row laid out (the placement of every tile and slot computed, as the next frame's
// drawing and taps need them).
//   LoadLevelCached      the episode record and its pictures already loaded. Target: under 0.5 ms.
//   LoadLevelFirstLoad   a new episode each time: its file read and parsed, its four pictures decoded.
//                        Target: under 10 ms.
// Levels cycle through the 20 of each episode, in English, with the tutorial already shown.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/scene_game.h"
#include "engine/assets/resources.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/ui.h"
#include "foundation/ui_extentions.h"
#include "puzzle/game_play.h"
#include "screens/ui_controller.h"

namespace {

struct Screen {
    eng::Engine e;
    eng::ui::UiSystem ui{e};
    UIController* controller = nullptr;
    ws::app::GameScreenParts parts;

    Screen() {
        eng::Log::setEcho(false);
        auto& prefs = eng::KeyValueStore::prefs();
        prefs.deleteAll();
        prefs.setString("currentLangCode", "EN");
        prefs.setInt("HelpShown", 1);
        e.setScreenSize({540, 960});
        eng::Object* canvas = e.createObject("Canvas");
        canvas->addComponent<eng::ui::Canvas>();
        canvas->addComponent<eng::ui::CanvasScaler>();
        controller = e.createObject("UIController")->addComponent<UIController>();
        ws::app::buildGameScreen(canvas, {}, &parts);
        e.step(1.0 / 60);
        UIExtentions::Activate(parts.gameScreen);
        e.advance(0.2);
    }
    ~Screen() { GamePlay::thisLevel.reset(); }

    // The level's four pictures decoded, as the frame that first draws them has them (started
    // together on the decode workers, then waited for).
    size_t decodePictures() {
        size_t pixels = 0;
        if (!GamePlay::thisLevel) return 0;
        for (const PictureRef& p : GamePlay::thisLevel->allPictures)
            if (auto sprite = p.sprite()) sprite->texture->prefetch();
        for (const PictureRef& p : GamePlay::thisLevel->allPictures)
            if (auto sprite = p.sprite(); sprite && sprite->texture->surface()) pixels += sprite->texture->width();
        return pixels;
    }
    // What the next frame needs of the new level: where every tile and slot is.
    float layOut() {
        float sum = 0;
        for (int i = 0; i < parts.inputPanel->poolSize(); ++i)
            sum += eng::ui::placementOf(*parts.inputPanel->tile(i)->object()).screenCenter().x;
        for (int i = 0; i < parts.answerPanel->GetAnswerCharCount(); ++i)
            sum += eng::ui::placementOf(*parts.answerPanel->GetAnswerChar(i)->object()).screenCenter().x;
        return sum;
    }
};

void LoadLevelCached(benchmark::State& state) {
    Screen s;
    int level = 0;
    // Every level of the episode once, so its pictures are in the cache.
    for (int i = 1; i <= 20; ++i) {
        s.controller->currentLevel = i;
        s.parts.gamePlay->LoadLevel();
        s.e.step(1.0 / 60);
    }
    for (auto _ : state) {
        s.controller->currentLevel = level % 20 + 1;
        ++level;
        s.parts.gamePlay->LoadLevel();
        benchmark::DoNotOptimize(s.layOut());
        state.PauseTiming();
        s.e.step(1.0 / 60);  // the old slots go at the end of the frame
        state.ResumeTiming();
    }
    if (!GamePlay::thisLevel) state.SkipWithError("no level was loaded");
}
BENCHMARK(LoadLevelCached)->Unit(benchmark::kMicrosecond);

void LoadLevelFirstLoad(benchmark::State& state) {
    Screen s;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Another episode than the one held, with nothing of it left in the cache.
        s.controller->currentEpisode = n % 5 + 1;
        s.controller->currentLevel = n / 5 % 20 + 1;
        ++n;
        eng::Resources::unloadUnused();
        state.ResumeTiming();
        s.parts.gamePlay->LoadLevel();
        benchmark::DoNotOptimize(s.layOut());
        benchmark::DoNotOptimize(s.decodePictures());
        state.PauseTiming();
        s.e.step(1.0 / 60);
        state.ResumeTiming();
    }
    if (!GamePlay::thisLevel) state.SkipWithError("no level was loaded");
}
BENCHMARK(LoadLevelFirstLoad)->Unit(benchmark::kMillisecond);

}  // namespace
