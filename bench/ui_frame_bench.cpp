// One frame of update + render of a reference UI scene on the headless software renderer (540x960):
// 2,000 objects in 25 panels, 500 tiles each moved by its own routine every frame, 200 labels (one
// of them a counter whose text changes every frame). Target: under 2 ms a frame.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"

namespace {

using namespace eng;
using namespace eng::ui;

// Moves its object up and down from a routine that lives as long as the loop is resumed. It
// overwrites y outright, so it suits an object whose rest position is y = 0, as Tile has inside
// its Cell; x is written back unchanged.
class Bob : public ComponentT<Bob> {
public:
    float phase = 0;
    static Routine run(Bob* self) {
        for (;;) {
            // Waiting first means that starting the routine moves nothing, and without the wait
            // the endless loop would never hand control back.
            co_await next_frame();
            Object& o = self->obj();
            self->phase += 0.1f;
            // The phase grows by 0.1 radian a frame, so one full swing of 6 units either way takes
            // about 63 frames.
            setAnchoredPosition(o, {o.rect.anchoredPosition.x, std::sin(self->phase) * 6.f});
        }
    }
    void start() override { startRoutine(run(this), "Bob"); }
};

class Counter : public ComponentT<Counter> {
public:
    int n = 0;
    // Needs a Label on the same object, since the result is used unchecked. The remainder keeps
    // the text to three digits: after 999 comes 0, while n goes on counting.
    void update() override { getComponent<Label>()->setText(std::to_string(++n % 1000)); }
};

// Builds the whole reference scene in its constructor and owns everything the frame needs. The
// engine and UI system are held by pointer so that the destructor can choose the order in which
// they go.
struct Scene {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<UiSystem> ui;
    int objects = 0, labels = 0;

    Object* make(const char* name, Object* parent, Vec2 pos, Vec2 size) {
        auto* o = engine->createObject(name, parent);
        o->rect.anchoredPosition = pos;
        o->rect.sizeDelta = size;
        // Each object made is counted here, the Canvas and Background too; the padding at the end
        // of each panel relies on this.
        ++objects;
        return o;
    }

    explicit Scene(bool moving) {
        Log::setEcho(false);
        surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
        sdl = SDL_CreateSoftwareRenderer(surface);
        engine = std::make_unique<Engine>();
        engine->setScreenSize({540, 960});
        ui = std::make_unique<UiSystem>(*engine, sdl);

        auto panelTex = Texture::create(32, 32, Color::rgba8(240, 240, 250));
        auto panelSprite = Sprite::whole(panelTex);
        for (float& b : panelSprite->border) b = 8;
        auto tileSprite = Sprite::whole(Texture::create(16, 16, Color::rgba8(90, 140, 220)));

        auto* root = make("Canvas", nullptr, {0, 0}, {0, 0});
        root->addComponent<Canvas>();
        root->addComponent<CanvasScaler>();
        auto* bg = make("Background", root, {0, 0}, {0, 0});
        bg->rect.stretch();
        bg->addComponent<Image>()->setColor(Color::rgba8(30, 30, 60));
        for (int p = 0; p < 25; ++p) {
            // Five columns by five rows around the centre: p = 7 is column 2, row 1, which gives x
            // = 0 and y = 384.
            float px = -432 + (p % 5) * 216.f, py = 768 - (p / 5) * 384.f;
            auto* panel = make("Panel", root, {px, py}, {200, 360});
            auto* img = panel->addComponent<Image>(panelSprite);
            img->setType(ImageType::Sliced);
            panel->addComponent<CanvasGroup>();
            for (int l = 0; l < 8; ++l) {
                // Labels are 14 high and 14 apart, so they stack without overlap from y = 160 down
                // to 62.
                auto* lo = make("Label", panel, {0, 160 - l * 14.f}, {190, 14});
                auto* label =
                    lo->addComponent<Label>(l == 0 ? "Episode " + std::to_string(p + 1) : "Level " + std::to_string(l));
                label->setFontSize(12);
                label->setColor(Color::rgba8(20, 20, 20));
                if (p == 0 && l == 1) lo->addComponent<Counter>();
                ++labels;
            }
            auto* grid = make("Grid", panel, {0, -60}, {190, 220});
            auto* rows = grid->addComponent<VerticalLayoutGroup>();
            rows->setSpacing(4);
            for (int r = 0; r < 5; ++r) {
                auto* row = make("Row", grid, {0, 0}, {190, 40});
                row->addComponent<HorizontalLayoutGroup>()->setSpacing(6);
                for (int t = 0; t < 4; ++t) {
                    auto* cell = make("Cell", row, {0, 0}, {42, 40});
                    // The tile sits in a cell of its own, so the row's layout group places the
                    // cell and does not compete with Bob for the tile's position.
                    auto* tile = make("Tile", cell, {0, 0}, {40, 40});
                    tile->addComponent<Image>(tileSprite);
                    tile->addComponent<Button>();
                    if (moving) tile->addComponent<Bob>();
                    auto* icon = make("Icon", tile, {0, 0}, {20, 20});
                    icon->addComponent<Image>()->setColor(Color::rgba8(255, 220, 80));
                }
            }
            // Containers up to 80 objects a panel.
            for (int k = objects % 80; k != 0 && k < 80; ++k) make("Spacer", panel, {0, 0}, {10, 10});
        }
        // Both steps run in the constructor, which the benchmarks call before their timed loops.
        engine->step(1.0 / 60);  // first frame: starts, uploads, text rasterised
        engine->step(1.0 / 60);
    }
    ~Scene() {
        // Teardown runs against construction: the UI system was given the engine and the renderer,
        // and the renderer draws into the surface, so each goes before what it uses.
        ui.reset();
        engine.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }
};

void BM_UiFrameMoving(benchmark::State& state) {
    Scene s(true);
    for (auto _ : state) s.engine->step(1.0 / 60);
    state.counters["objects"] = s.objects;
    state.counters["labels"] = s.labels;
    state.counters["routines"] = static_cast<double>(s.engine->routineCount());
    // A total since the scene was built, so frames drawn during setup are included.
    state.counters["drawn"] = static_cast<double>(s.ui->framesRendered());
}
BENCHMARK(BM_UiFrameMoving)->Unit(benchmark::kMillisecond);

// The same scene when nothing changed: the frame is skipped after a cheap check.
void BM_UiFrameIdle(benchmark::State& state) {
    Scene s(false);
    auto drawn = s.ui->framesRendered();
    // The counter would change its text every frame and the scene would never be idle.
    s.engine->findObjectOfType<Counter>()->setEnabled(false);
    // An untimed step lets the effect of disabling the counter settle. Since drawn was read
    // earlier, a redraw here still shows up in the "redrawn" figure.
    s.engine->step(1.0 / 60);
    for (auto _ : state) s.engine->step(1.0 / 60);
    state.counters["redrawn"] = static_cast<double>(s.ui->framesRendered() - drawn);
}
BENCHMARK(BM_UiFrameIdle)->Unit(benchmark::kMicrosecond);

// Finding the button under a finger.
void BM_UiHitTest(benchmark::State& state) {
    Scene s(false);
    // The point is the centre of the 540x960 screen; DoNotOptimize keeps the otherwise unused
    // result from being dropped.
    for (auto _ : state) benchmark::DoNotOptimize(s.ui->input().buttonAt({270, 480}));
}
BENCHMARK(BM_UiHitTest)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
