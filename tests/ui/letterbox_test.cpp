// A letterboxed canvas: the whole 1080x1920 layout shows on any window shape, centred, with bars
// of the clear colour around it that neither draw the canvas nor take its taps.
#include <gtest/gtest.h>

#include "engine/ui/rect_layout.h"
#include "tests/ui/ui_fixture.h"

using namespace eng;
using namespace eng::ui;

TEST(LetterboxFrame, FitsTheReferenceWholeAndCentred) {
    struct Case {
        Vec2 screen;
        Rect frame;
    } cases[] = {
        {{540, 960}, {0, 0, 540, 960}},                                              // the reference shape: no bars
        {{1080, 1920}, {0, 0, 1080, 1920}},     {{400, 600}, {31, 0, 337.5f, 600}},  // wider than 9:16: pillarboxed
        {{540, 1200}, {0, 120, 540, 960}},                                           // taller: letterboxed
        {{1280, 720}, {437, 0, 405, 720}},                                           // landscape
        {{1920, 1080}, {656, 0, 607.5f, 1080}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y));
        Rect f = CanvasScaler::letterboxFrame(c.screen, {1080, 1920});
        EXPECT_NEAR(f.x, c.frame.x, 0.01);
        EXPECT_NEAR(f.y, c.frame.y, 0.01);
        EXPECT_NEAR(f.w, c.frame.w, 0.01);
        EXPECT_NEAR(f.h, c.frame.h, 0.01);
        // Inside the screen, the reference's shape.
        EXPECT_GE(f.x, 0);
        EXPECT_GE(f.y, 0);
        EXPECT_LE(f.x + f.w, c.screen.x + 0.01);
        EXPECT_LE(f.y + f.h, c.screen.y + 0.01);
        EXPECT_NEAR(f.w / f.h, 1080.f / 1920, 0.001);
    }
}

class LetterboxTest : public uitest::UiTest {
protected:
    LetterboxTest() : UiTest({1280, 720}) {}
    Object* letterboxed() {
        auto* root = canvas();
        root->getComponent<CanvasScaler>()->setMode(CanvasScaler::Mode::Letterbox);
        return root;
    }
};

TEST_F(LetterboxTest, CornersOfTheLayoutStayOnScreen) {
    auto* root = letterboxed();
    // Boxes laid out from the centre out to the layout's four corners, as a header, a tile pool and
    // a hint bar are.
    struct Corner {
        const char* name;
        Vec2 pos;
    } corners[] = {
        {"TopLeft", {-440, 885}}, {"TopRight", {440, 885}}, {"BottomLeft", {-440, -885}}, {"BottomRight", {440, -885}}};
    for (const auto& c : corners) {
        Rect r = worldRect(*box(root, c.name, c.pos, {200, 150}));
        SCOPED_TRACE(c.name);
        EXPECT_GE(r.x, 437 - 0.5f);
        EXPECT_LE(r.x + r.w, 437 + 405 + 0.5f);
        EXPECT_GE(r.y, -0.5f);
        EXPECT_LE(r.y + r.h, 720.5f);
    }
    // Matched to width and height instead, the bottom of the same layout falls below the window.
    root->getComponent<CanvasScaler>()->setMode(CanvasScaler::Mode::MatchWidthOrHeight);
    Rect bottom = worldRect(*engine->findPath("Canvas/BottomLeft"));
    EXPECT_GT(bottom.y, 720);
}

TEST_F(LetterboxTest, BarsShowTheClearColourAndTakeNoTaps) {
    auto* root = letterboxed();
    ui->clearColor = Color::rgba8(0, 0, 200);
    auto* bg = engine->createObject("Background", root);
    bg->rect.stretch();
    bg->addComponent<Image>()->setColor(Color::rgba8(200, 0, 0));
    // A button wider than the layout: the part over the bars neither shows nor takes taps.
    auto* wide = engine->createObject("Wide", root);
    wide->rect.sizeDelta = {4000, 200};
    wide->addComponent<Image>()->setColor(Color::rgba8(0, 200, 0));
    int clicks = 0;
    wide->addComponent<Button>()->onClick.add([&] { ++clicks; });
    engine->step(1.0 / 60);
    ui->render();

    SDL_Color bar = target.pixel(100, 100), inside = target.pixel(640, 100), wideInBar = target.pixel(100, 360),
              wideInside = target.pixel(640, 360);
    EXPECT_EQ(bar.b, 200);
    EXPECT_EQ(bar.r, 0);
    EXPECT_EQ(inside.r, 200);
    EXPECT_EQ(wideInBar.b, 200);
    EXPECT_EQ(wideInside.g, 200);

    tapPixel({100, 360});
    EXPECT_EQ(clicks, 0);
    tapPixel({640, 360});
    EXPECT_EQ(clicks, 1);
}

TEST_F(LetterboxTest, FollowsTheWindowWhenItIsResized) {
    auto* root = letterboxed();
    auto* o = box(root, "Centre", {0, 0}, {1080, 1920});
    Rect r = worldRect(*o);
    EXPECT_NEAR(r.h, 720, 0.01);
    engine->setScreenSize({540, 960});
    r = worldRect(*o);
    EXPECT_NEAR(r.x, 0, 0.01);
    EXPECT_NEAR(r.w, 540, 0.01);
    EXPECT_NEAR(r.h, 960, 0.01);
}
