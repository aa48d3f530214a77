// Pictures drawn smaller than their source are scaled once to the drawn size and drawn 1:1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/ui/ui_fixture.h"

using namespace eng;
using namespace eng::ui;

namespace {

class DrawnSizeTest : public uitest::UiTest {
protected:
    void SetUp() override {
        auto* root = canvas();
        auto* bg = box(root, "White", {0, 0}, {0, 0});
        bg->rect.stretch();
        bg->addComponent<Image>()->setColor(Color::white());
        // Left half opaque red, right half transparent black: 64 px drawn at 32 px (64 units).
        tex = Texture::create(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                tex->pixels()[y * 64 + x] = x < 32 ? SDL_MapRGBA(tex->surface()->format, 255, 0, 0, 255) : 0;
        tex->changed();
        pic = box(root, "Picture", {0, 0}, {64, 64});
        pic->addComponent<Image>(Sprite::whole(tex));
    }
    RenderStats& stats() { return ui->renderer()->stats; }
    void redraw() {
        engine->markDirty();
        ui->invalidate();
        engine->step(1.0 / 60);
    }
    std::shared_ptr<Texture> tex;
    Object* pic = nullptr;
};

TEST_F(DrawnSizeTest, ASettledSizeIsCopiedOnceAndDrawnOneToOne) {
    engine->step(1.0 / 60);
    EXPECT_EQ(stats().scaledCopies, 0u);  // first frame: scaled as it is drawn
    EXPECT_GT(stats().scaledQuads, 0u);
    redraw();
    EXPECT_EQ(stats().scaledCopies, 1u);
    auto scaledBefore = stats().scaledQuads;
    for (int i = 0; i < 3; ++i) redraw();
    EXPECT_EQ(stats().scaledCopies, 1u);           // made once
    EXPECT_EQ(stats().scaledQuads, scaledBefore);  // and drawn at its own size

    // Scaled on premultiplied pixels: where red meets transparent the edge fades to white, it does
    // not darken towards the transparent pixels' black.
    Rect r = worldRect(*pic);
    int y = static_cast<int>(r.y + r.h / 2);
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x) {
        SDL_Color c = target.pixel(x, y);
        EXPECT_GE(c.r, 253) << "x " << x;
        EXPECT_NEAR(c.g, c.b, 1) << "x " << x;
    }
}

TEST_F(DrawnSizeTest, ASizeThatAnimatesIsNotCopiedUntilItSettles) {
    for (int i = 0; i < 10; ++i) {
        setSizeDelta(*pic, {40.f + i * 2, 40.f + i * 2});
        engine->step(1.0 / 60);
    }
    EXPECT_EQ(stats().scaledCopies, 0u);
    redraw();
    EXPECT_EQ(stats().scaledCopies, 1u);
}

// Sizes in design units, one a frame (the canvas halves them): each motion draws the picture at
// one pixel size in two frames running, at another place or before rounding; none of them may make
// a copy of a size the picture only passes through. Once it stands still it is copied.
TEST_F(DrawnSizeTest, APictureThatMovesMakesNoCopyUntilItStandsStill) {
    struct Case {
        const char* what;
        std::vector<Vec2> positions, sizes;
    };
    const std::vector<Case> cases = {
        {"slides a fraction of a pixel a frame", {{0, 0}, {0.4f, 0}, {0.8f, 0}, {1.2f, 0}}, {{64, 64}}},
        {"grows and turns back at its largest", {{0, 0}}, {{50, 50}, {55.8f, 55.8f}, {56.1f, 56.1f}, {55.8f, 55.8f}}},
    };
    for (const Case& c : cases) {
        const auto before = stats().scaledCopies;
        for (size_t i = 0; i < std::max(c.positions.size(), c.sizes.size()); ++i) {
            pic->rect.anchoredPosition = c.positions[std::min(i, c.positions.size() - 1)];
            setSizeDelta(*pic, c.sizes[std::min(i, c.sizes.size() - 1)]);
            redraw();
        }
        EXPECT_EQ(stats().scaledCopies, before) << c.what;
        redraw();
        EXPECT_EQ(stats().scaledCopies, before + 1) << c.what << ": standing still";
    }
}

// A hidden screen drawn ahead: nothing reaches the target, and its first frame on screen draws the
// picture 1:1 from a copy already made, also a picture it is only about to get.
TEST_F(DrawnSizeTest, AHiddenScreenDrawnAheadDrawsItsPicturesOneToOneFromItsFirstFrame) {
    struct Case {
        const char* what;
        bool spriteComesLater;
        float size;  // each its own, so each makes its own copy
    };
    pic->setActive(false);
    for (const Case c : {Case{"its own picture", false, 100}, Case{"the picture it is about to get", true, 90}}) {
        auto* screen = box(canvas("Ahead"), "Screen", {0, 0}, {0, 0});
        screen->rect.stretch();
        auto* img = box(screen, "Picture", {200, 300}, {c.size, c.size})->addComponent<Image>();
        auto sprite = Sprite::whole(tex);
        if (!c.spriteComesLater) img->setSprite(sprite);
        screen->setActive(false);
        engine->step(1.0 / 60);
        const Rect r = worldRect(*img->object());
        const int x = static_cast<int>(r.x + 4), y = static_cast<int>(r.y + r.h / 2);
        const auto scaledBefore = stats().scaledQuads, copiesBefore = stats().scaledCopies;

        std::vector<UiSystem::Upcoming> upcoming;
        if (c.spriteComesLater) upcoming.push_back({img, sprite});
        ui->prepare(*screen, upcoming);
        EXPECT_EQ(stats().scaledQuads, scaledBefore) << c.what;
        SDL_Color hidden = target.pixel(x, y);
        EXPECT_EQ(std::tie(hidden.r, hidden.g, hidden.b), std::make_tuple(Uint8{255}, Uint8{255}, Uint8{255}))
            << c.what << ": nothing drawn ahead reaches the target";

        if (c.spriteComesLater) img->setSprite(sprite);
        screen->setActive(true);
        engine->step(1.0 / 60);
        EXPECT_EQ(stats().scaledQuads, scaledBefore) << c.what << ": the first frame scales nothing";
        EXPECT_EQ(stats().scaledCopies, copiesBefore + 1) << c.what;
        SDL_Color shown = target.pixel(x, y);
        EXPECT_EQ(std::tie(shown.r, shown.g, shown.b), std::make_tuple(Uint8{255}, Uint8{0}, Uint8{0})) << c.what;
        engine->destroy(screen->parent());
        engine->step(1.0 / 60);
    }
}

// In a window the copies made ahead come from one worker; the renderer may go while it runs.
TEST_F(DrawnSizeTest, OffTheFrameTheCopiesMadeAheadArriveFromAWorker) {
    ui->renderer()->setScaleOffFrame(true);
    pic->setActive(false);
    engine->step(1.0 / 60);
    ui->prepare(*pic);
    pic->setActive(true);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    engine->step(1.0 / 60);
    while (stats().scaledCopies == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        redraw();
    }
    EXPECT_EQ(stats().scaledCopies, 1u);
    EXPECT_EQ(stats().copiesAhead, 1u);

    setSizeDelta(*pic, {50, 50});
    pic->setActive(false);
    engine->step(1.0 / 60);
    ui->prepare(*pic);
    ui.reset();  // waits for the worker, whose copy nobody takes
}

TEST_F(DrawnSizeTest, ANewWindowSizeGetsItsOwnCopyAndTheOldOneGoes) {
    engine->step(1.0 / 60);
    redraw();
    ASSERT_EQ(ui->renderer()->scaledCopyCount(), 1u);
    engine->setScreenSize({270, 480});  // the canvas scales to half: 16 px now
    engine->step(1.0 / 60);
    redraw();
    EXPECT_EQ(stats().scaledCopies, 2u);
    for (std::uint64_t i = 0; i < Renderer2D::kCopyFrames + 40; ++i) redraw();
    EXPECT_EQ(ui->renderer()->scaledCopyCount(), 1u);
}

TEST_F(DrawnSizeTest, OffTheFrameTheCopyArrivesFromAWorkerAndIsDrawn) {
    ui->renderer()->setScaleOffFrame(true);
    engine->step(1.0 / 60);
    redraw();  // asks for the copy; a worker makes it
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (stats().scaledCopies == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine->step(1.0 / 60);  // the worker's finish marks the engine dirty: this frame draws it
    }
    ASSERT_EQ(stats().scaledCopies, 1u);
    auto scaledBefore = stats().scaledQuads;
    redraw();
    EXPECT_EQ(stats().scaledQuads, scaledBefore);
}

}  // namespace
