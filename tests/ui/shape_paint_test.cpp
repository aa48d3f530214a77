// Rounded-rectangle shapes are painted at the size and in the colour they are drawn: the same
// colours SDL's tinting gave the full-size sprite, sharp edges, a pill that stays a pill, and
// neither the full-size pixels nor a scaled draw on the way.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/assets/texture.h"
#include "engine/ui/shapes.h"
#include "tests/ui/ui_fixture.h"

using namespace eng;
using namespace eng::ui;

namespace {

constexpr SDL_Color kBackground{24, 32, 58, 255};

class ShapePaintTest : public uitest::UiTest {
protected:
    ShapePaintTest() {
        auto* root = canvas();
        auto* bg = box(root, "Background", {0, 0}, {0, 0});
        bg->rect.stretch();
        bg->addComponent<Image>()->setColor(Color::rgba8(kBackground.r, kBackground.g, kBackground.b));
    }
    // The shape drawn at `size` design units (half as many pixels) in the middle of the screen.
    Image* add(const RoundedRectShape& shape, Vec2 size, Color c) {
        auto* o = box(engine->findPath("Canvas"), "Shape", {0, 0}, size);
        auto* img = o->addComponent<Image>(roundedRectSprite(shape));
        img->setColor(c);
        shapeObject = o;
        return img;
    }
    // A pixel of the shape, from its drawn rectangle's top-left corner.
    SDL_Color at(int x, int y) const {
        Rect r = worldRect(*shapeObject);
        // Edges land on whole pixels, as the renderer rounds them.
        return target.pixel(static_cast<int>(std::round(r.x)) + x, static_cast<int>(std::round(r.y)) + y);
    }
    RenderStats& stats() { return ui->renderer()->stats; }
    Object* shapeObject = nullptr;
};

// SDL's colour modulation: each channel times the tint's, truncated.
Uint8 times(int c, int tint) { return static_cast<Uint8>(c * tint / 255); }

TEST_F(ShapePaintTest, PaintedAtTheDrawnSizeInItsColour) {
    struct Probe {
        int x, y;
        enum { Tint, Lip, Background, Edge } is;
    };
    struct Case {
        const char* what;
        RoundedRectShape shape;
        Vec2 size;  // design units: the drawn pixels are half
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // 260 x 80 px: its ends are half circles of 40 px, not the stretched 35 x 40 ellipse.
        {"pill button",
         {.width = 560, .height = 150, .radius = 75},
         {520, 160},
         {{130, 40, Probe::Tint},
          {1, 40, Probe::Tint},
          {0, 0, Probe::Background},
          {11, 11, Probe::Edge},
          {259, 40, Probe::Edge}}},
        // 65 x 65 px, corners 13 px and a lip of 5 px.
        {"raised tile",
         {.width = 130, .height = 130, .radius = 26, .lip = 10},
         {130, 130},
         {{32, 20, Probe::Tint}, {32, 62, Probe::Lip}, {0, 0, Probe::Background}, {3, 3, Probe::Edge}}},
        // 95 x 95 px, an outline of 5 px.
        {"outline ring",
         {.width = 190, .height = 190, .radius = 95, .stroke = 10},
         {190, 190},
         {{47, 47, Probe::Background}, {47, 2, Probe::Tint}, {0, 0, Probe::Background}}},
        // Drawn larger than painted: 200 x 100 px.
        {"card drawn larger",
         {.width = 100, .height = 50, .radius = 10},
         {400, 200},
         {{100, 50, Probe::Tint}, {0, 0, Probe::Background}, {0, 50, Probe::Tint}}},
    };
    const Color tint = Color::rgba8(246, 166, 35);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image* img = add(c.shape, c.size, tint);
        stats() = {};
        engine->step(1.0 / 60);
        EXPECT_EQ(stats().paintedCopies, 1u);
        EXPECT_EQ(stats().scaledQuads, 0u) << "nothing scaled at draw time";
        EXPECT_FALSE(img->sprite()->texture->painted()) << "the full-size pixels were never needed";
        for (const Probe& p : c.probes) {
            SDL_Color got = at(p.x, p.y);
            SDL_Color want = kBackground;
            if (p.is == Probe::Tint) want = {246, 166, 35, 255};
            if (p.is == Probe::Lip) want = {times(206, 246), times(206, 166), times(206, 35), 255};
            if (p.is == Probe::Edge) {
                // Partly covered: strictly between the background and the tint on red.
                EXPECT_GT(got.r, kBackground.r) << p.x << "," << p.y;
                EXPECT_LT(got.r, 246) << p.x << "," << p.y;
                continue;
            }
            EXPECT_EQ(got.r, want.r) << p.x << "," << p.y;
            EXPECT_EQ(got.g, want.g) << p.x << "," << p.y;
            EXPECT_EQ(got.b, want.b) << p.x << "," << p.y;
        }
        engine->destroy(shapeObject);
        engine->step(1.0 / 60);
    }
}

TEST_F(ShapePaintTest, OpacityStillAppliesAtDrawTime) {
    add({.width = 560, .height = 150, .radius = 75}, {520, 160}, Color::rgba8(246, 166, 35, 128));
    engine->step(1.0 / 60);
    SDL_Color got = at(130, 40);
    // Half way from the background to the tint (128 / 255 of it).
    EXPECT_NEAR(got.r, kBackground.r + (246 - kBackground.r) * 128 / 255, 2);
    EXPECT_NEAR(got.b, kBackground.b + (35 - kBackground.b) * 128 / 255, 2);
}

// A size an animation only passes through is painted (cheaper than one scaled, tinted draw) but
// not kept: once the shape stands still only its last size remains.
TEST_F(ShapePaintTest, SizesPassedThroughAreDropped) {
    add({.width = 560, .height = 150, .radius = 75}, {520, 160}, Color::rgba8(90, 100, 130));
    for (int i = 0; i < 30; ++i) {
        setSizeDelta(*shapeObject, {400.f + 4 * i, 120.f + 2 * i});
        engine->step(1.0 / 60);
    }
    EXPECT_GE(ui->renderer()->paintedCopyCount(), Renderer2D::kPaintedFrames);
    for (int i = 0; i < static_cast<int>(Renderer2D::kPaintedFrames) + 16; ++i) {
        engine->markDirty();
        ui->invalidate();
        engine->step(1.0 / 60);
    }
    EXPECT_EQ(ui->renderer()->paintedCopyCount(), 1u);
}

}  // namespace
