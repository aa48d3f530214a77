// Frames that redraw only what changed must show exactly what a whole redraw shows.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "tests/ui/ui_fixture.h"

using namespace eng;
using namespace eng::ui;

namespace {

// A picture with a pattern in every pixel, so a part drawn from the wrong source pixels shows.
std::shared_ptr<Texture> pattern(int w, int h, bool transparentCorner = true) {
    auto t = Texture::create(w, h);
    auto* px = t->pixels();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Outside the corner the alpha alternates like a chessboard: 37 and 11 are odd, so the
            // parity is that of x + y. In a 64 px picture (20, 0) gives 740 and alpha 180, (21, 0)
            // gives 777 and alpha 255. The partly transparent pixels show when a part is blended
            // twice.
            std::uint8_t a = transparentCorner && x < w / 4 && y < h / 4 ? 0 : (x * 37 + y * 11) % 2 ? 255 : 180;
            // Red rises with x and green with y, so a shift in either direction shows. Blue wraps
            // in the cast: x ^ y = 63 gives 441, stored as 185.
            SDL_Color c{static_cast<std::uint8_t>(x * 255 / w), static_cast<std::uint8_t>(y * 255 / h),
                        static_cast<std::uint8_t>((x ^ y) * 7), a};
            px[y * w + x] = SDL_MapRGBA(t->surface()->format, c.r, c.g, c.b, c.a);
        }
    t->changed();
    return t;
}

// Builds a scene of overlapping pictures and draws it once; a test then changes something and
// steps the engine. What that step left on the target is compared with the same scene drawn whole,
// so a stale, shifted or twice blended pixel fails the test.
class DirtyRectTest : public uitest::UiTest {
protected:
    void SetUp() override {
        ui->clearColor = Color::rgba8(10, 20, 40);
        root = canvas();
        // 1 design unit = 0.5 px on the 540 x 960 target.
        pic = box(root, "Picture", {-100, 300}, {400, 400});  // a 64 px picture drawn at 200 px: scaled
        pic->addComponent<Image>(Sprite::whole(pattern(64, 64)));
        tileTex = pattern(32, 32);
        tile = box(root, "Tile", {60, 180}, {64, 64});  // 32 px at 32 px: drawn 1:1, over the picture's corner
        tile->addComponent<Image>(Sprite::whole(tileTex));
        auto sliced = Sprite::whole(pattern(24, 24, false));
        // Cuts the 24 px picture into three bands of 8 px each way; at 350 x 150 px the bands
        // between the corners have to stretch.
        for (float& b : sliced->border) b = 8;
        panel = box(root, "Panel", {0, -200}, {700, 300});
        panelImage = panel->addComponent<Image>(sliced);
        panelImage->setType(ImageType::Sliced);
        label = box(panel, "Label", {0, 0}, {650, 200})->addComponent<Label>("Four pictures");
        label->setFontSize(70);
        label->setColor(Color::rgba8(250, 240, 20));
        // Lies over both the tile and the picture's lower right corner, so a change there has to
        // draw several layers again in the right order.
        ring = box(root, "Ring", {80, 150}, {160, 160})->addComponent<Image>(Sprite::whole(pattern(40, 40)));
        ring->setType(ImageType::Filled);
        ring->setFillAmount(0.4f);
        turned = box(root, "Turned", {-150, -200}, {200, 60});
        // Partly transparent over the panel: drawn again without first restoring what is under it,
        // it would be blended twice.
        turned->addComponent<Image>()->setColor(Color::rgba8(200, 60, 60, 200));
        turned->rect.rotation = 30;
        // The first frame must be on the target before a test changes anything, since a partial
        // frame keeps the pixels it does not redraw.
        engine->step(1.0 / 60);
    }

    std::vector<std::uint32_t> pixels() const {
        const SDL_Surface* s = target.surface;
        std::vector<std::uint32_t> out(static_cast<size_t>(s->w) * s->h);
        // Copied row by row because the pitch may be larger than the width times 4 bytes. The
        // result has no padding: at a width of 540, index 1085 is pixel (5, 2).
        for (int y = 0; y < s->h; ++y)
            std::memcpy(&out[static_cast<size_t>(y) * s->w], static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch,
                        static_cast<size_t>(s->w) * 4);
        return out;
    }
    // Draws the current frame whole and compares it with what the partial frame left on the target.
    ::testing::AssertionResult sameAsWholeRedraw() {
        // Saved before the whole frame is drawn over it. Since this renders another frame, a test
        // reads lastFrameFull and lastFrameRects before calling it.
        auto partial = pixels();
        ui->invalidate();
        ui->render();
        auto whole = pixels();
        for (size_t i = 0; i < whole.size(); ++i)
            if (partial[i] != whole[i])
                return ::testing::AssertionFailure()
                       << "first difference at (" << i % target.surface->w << ", " << i / target.surface->w << ")";
        return ::testing::AssertionSuccess();
    }
    // Pixels inside two overlapping rectangles count twice; an empty list gives 0.
    long long changedArea() const {
        long long a = 0;
        for (const SDL_Rect& r : ui->lastFrameRects()) a += static_cast<long long>(r.w) * r.h;
        return a;
    }

    Object* root = nullptr;
    Object* pic = nullptr;
    Object* tile = nullptr;
    Object* panel = nullptr;
    Object* turned = nullptr;
    std::shared_ptr<Texture> tileTex;
    Image* panelImage = nullptr;
    Label* label = nullptr;
    Image* ring = nullptr;
};

// The cases run in order on one scene, each starting from what the last one left: "shown again"
// needs the tile hidden just before, and the turned box is destroyed last because an earlier case
// still uses it.
TEST_F(DirtyRectTest, EachKindOfChangeRedrawsAPartThatMatchesAWholeRedraw) {
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"moved by a few pixels",
         [&] {
             // From (60, 180) this is 7 units right and 9 down, or 3.5 and 4.5 px, so the tile
             // lands between whole pixels.
             setAnchoredPosition(*tile, {67, 171});
         }},
        {"rect field written directly", [&] { tile->rect.anchoredPosition.x -= 13; }},
        {"colour", [&] { panelImage->setColor(Color::rgba8(120, 200, 255)); }},
        {"text", [&] { label->setText("One word"); }},
        {"hidden", [&] { tile->setActive(false); }},
        {"shown again", [&] { tile->setActive(true); }},
        {"scaled picture pulsing over others",
         [&] {
             setLocalScale(*pic, {1.07f, 1.07f});
         }},
        {"turned", [&] { setRotation(*turned, 41); }},
        {"radial fill stepped", [&] { ring->setFillAmount(0.73f); }},
        {"drawn on top now", [&] { pic->setAsLastSibling(); }},
        {"faded through a group", [&] { panel->addComponent<CanvasGroup>()->setAlpha(0.5f); }},
        {"pixels of a picture changed",
         [&] {
             // Pixel 5 of the first row lies in the 8 x 8 transparent corner, where nothing showed
             // before. The tile's place, size and colour stay as they were, so it is marked by
             // hand.
             tileTex->pixels()[5] = 0xff00ff00;
             tileTex->changed();
             tile->markDirty();
         }},
        {"moved off screen",
         [&] {
             // The canvas ends 540 units from its centre, so what has to be redrawn is the place
             // the tile left.
             setAnchoredPosition(*tile, {2000, 0});
         }},
        {"back from off screen",
         [&] {
             setAnchoredPosition(*tile, {-500, -900});
         }},
        {"destroyed", [&] { eng::destroy(turned); }},
    };
    for (const Case& c : cases) {
        c.change();
        auto before = ui->framesRendered();
        engine->step(1.0 / 60);
        ASSERT_EQ(ui->framesRendered(), before + 1) << c.what;
        EXPECT_FALSE(ui->lastFrameFull()) << c.what;
        EXPECT_FALSE(ui->lastFrameRects().empty()) << c.what;
        // A third of the target is 172800 px. The panel alone takes 350 x 150 = 52500 px, so there
        // is room for margins and merged neighbours, but not for redrawing most of the screen.
        EXPECT_LT(changedArea(), 540LL * 960 / 3) << c.what;
        EXPECT_TRUE(sameAsWholeRedraw()) << c.what;
    }
}

TEST_F(DirtyRectTest, OnlyTheChangedPlacesAreRedrawn) {
    // Two changes far apart: two rectangles, each around its change.
    setAnchoredPosition(*tile, {64, 180});
    // The ring, the tile and the picture under them overlap and are expected to share one
    // rectangle; the green box far below gets the other.
    ring->setFillAmount(0.5f);
    auto* far = box(root, "Far", {400, -850}, {40, 40});
    far->addComponent<Image>()->setColor(Color::rgba8(0, 255, 0));
    engine->step(1.0 / 60);
    ASSERT_FALSE(ui->lastFrameFull());
    ASSERT_EQ(ui->lastFrameRects().size(), 2u);
    Rect farPx = worldRect(*far);
    bool farCovered = false;
    // The box is 20 x 20 px and its rectangle may have an area of 900 px, so a margin of 5 px on
    // each side still passes.
    for (const SDL_Rect& r : ui->lastFrameRects())
        if (r.x <= farPx.x && r.y <= farPx.y && r.x + r.w >= farPx.x + farPx.w && r.y + r.h >= farPx.y + farPx.h)
            farCovered = r.w * r.h <= 30 * 30;
    EXPECT_TRUE(farCovered);
    EXPECT_TRUE(sameAsWholeRedraw());

    // Asked to draw with nothing changed on screen: nothing to show.
    engine->markDirty();
    engine->step(1.0 / 60);
    EXPECT_FALSE(ui->lastFrameFull());
    EXPECT_TRUE(ui->lastFrameRects().empty());
}

// These cases build on each other too: "the cover goes" hides what the case before it made.
// Switching partial redraw off comes last because it stays off.
TEST_F(DirtyRectTest, LargeChangesAndLostTargetsDrawTheWholeFrame) {
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"clear colour",
         [&] {
             ui->clearColor = Color::rgba8(90, 0, 0);
             engine->markDirty();
         }},
        {"a picture grown over most of the screen",
         [&] {
             // This is 500 x 850 px, about 82% of the target.
             setSizeDelta(*pic, {1000, 1700});
         }},
        {"a cover over everything",
         [&] {
             auto* bg = box(root, "Cover", {0, 0}, {0, 0});
             bg->rect.stretch();
             bg->addComponent<Image>()->setColor(Color::rgba8(30, 30, 30));
             // Drawn first, under the other objects, but stretched over the canvas, so the
             // background changes everywhere between them.
             bg->setAsFirstSibling();
         }},
        {"the cover goes", [&] { root->find("Cover")->setActive(false); }},
        {"invalidated",
         [&] {
             ui->invalidate();
             engine->markDirty();
         }},
        {"partial redraw switched off", [&] { ui->setPartialRedraw(false); }},
    };
    for (const Case& c : cases) {
        c.change();
        engine->step(1.0 / 60);
        EXPECT_TRUE(ui->lastFrameFull()) << c.what;
        EXPECT_TRUE(sameAsWholeRedraw()) << c.what;
    }
}

TEST_F(DirtyRectTest, AScaledPictureIsRedrawnWholeWhereverAChangeMeetsIt) {
    // The tile moves over the scaled picture's corner: the picture is sampled afresh only when drawn
    // whole, so the redrawn rectangle takes all of it in.
    setAnchoredPosition(*tile, {70, 190});
    engine->step(1.0 / 60);
    Rect p = worldRect(*pic);
    // One rectangle must hold the entire picture; two that cover it between them do not count, as
    // each would draw a part of it.
    bool whole = false;
    for (const SDL_Rect& r : ui->lastFrameRects())
        whole = whole || (r.x <= p.x && r.y <= p.y && r.x + r.w >= p.x + p.w && r.y + r.h >= p.y + p.h);
    EXPECT_TRUE(whole);
    EXPECT_TRUE(sameAsWholeRedraw());
}

TEST_F(DirtyRectTest, VerifyingModeFindsNoDifference) {
    // In this mode the ui counts the differences itself, so it is switched on before the changes
    // and the loop compares nothing.
    ui->setVerifyPartial(true);
    for (int i = 0; i < 20; ++i) {
        // From one step to the next the tile moves 1.5 px right and 0.5 px down, the ring fills by
        // 5% and the picture grows by 1%, so overlapping changes fall on fractions of a pixel.
        setAnchoredPosition(*tile, {60.f + i * 3, 180.f - i});
        ring->setFillAmount(0.05f * i);
        setLocalScale(*pic, {1 + 0.01f * i, 1 + 0.01f * i});
        engine->step(1.0 / 60);
    }
    EXPECT_EQ(ui->verifyFailures(), 0u);
}

}  // namespace
