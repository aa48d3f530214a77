/*
 * Checks how anchors, pivots, canvas scaling and layout groups turn design units into window
 * pixels. The tests set rect fields or group options and read the resulting rects straight away,
 * without stepping the engine, so they also depend on layout being brought up to date when it is
 * asked for. Positions count upwards in design units and downwards in window pixels. Expected
 * values are worked out by hand for the screen size each test uses.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/ui/ui_fixture.h"

using namespace eng;
using namespace eng::ui;

namespace {

// The label is printed on failure, since the same four lines report for many rects.
void expectRect(const Rect& r, const Rect& want, const char* what) {
    EXPECT_NEAR(r.x, want.x, 0.01f) << what;
    EXPECT_NEAR(r.y, want.y, 0.01f) << what;
    EXPECT_NEAR(r.w, want.w, 0.01f) << what;
    EXPECT_NEAR(r.h, want.h, 0.01f) << what;
}

}  // namespace

// The width and height ratios are blended as logarithms. For 2160x1920 against 1080x1920 the
// ratios are 2 and 1, and a match of 0.5 gives sqrt(2), where a plain average would give 1.5.
// Equal ratios give the same scale at any match, and an empty screen falls back to 1.
TEST(CanvasScalerMath, LogLerpBetweenWidthAndHeight) {
    struct Case {
        Vec2 screen;
        float match;
        float want;
    } cases[] = {
        {{1080, 1920}, 0.5f, 1.f},     {{540, 960}, 0.f, 0.5f},    {{540, 960}, 1.f, 0.5f},
        {{1080, 2400}, 0.f, 1.f},      {{1080, 2400}, 1.f, 1.25f}, {{2160, 1920}, 0.5f, std::sqrt(2.f)},
        {{1440, 2560}, 0.3f, 1.3333f}, {{0, 0}, 0.5f, 1.f},
    };
    for (auto& c : cases)
        EXPECT_NEAR(CanvasScaler::scaleFor(c.screen, {1080, 1920}, c.match), c.want, 1e-3f)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;
}

class LayoutTest : public uitest::UiTest {};

TEST_F(LayoutTest, AnchorsPivotAndPositionMapToWindowPixels) {
    // 540x960 window, 1080x1920 reference: half a pixel per design unit.
    auto* root = canvas();
    // The size is added to the span between the anchors. With anchors at opposite corners, {-100,
    // -200} leaves 980x1720 units, or 490x860 px. With both anchors on one point it is simply the
    // size. In "up is up", 100 units upwards lower the window y by 50, from 455 to 405.
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, pos, size, scale;
        Rect want;
    } cases[] = {
        {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {1, 1}, {220, 455, 100, 50}},
        {"up is up", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 100}, {200, 100}, {1, 1}, {220, 405, 100, 50}},
        {"bottom-left pivot", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 100}, {1, 1}, {5, 900, 50, 50}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 40}, {1, 1}, {490, 0, 50, 20}},
        {"stretch with inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -200}, {1, 1}, {25, 50, 490, 860}},
        {"top band", {0, 1}, {1, 1}, {0.5f, 1}, {0, -40}, {0, 200}, {1, 1}, {0, 20, 540, 100}},
        {"scaled about pivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {0, 0}, {100, 100}, {2, 2}, {270, 480, 100, 100}},
        {"mirrored", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {-1, 1}, {245, 455, 50, 50}},
    };
    for (auto& c : cases) {
        auto* o = engine->createObject(c.name, root);
        o->rect.anchorMin = c.anchorMin;
        o->rect.anchorMax = c.anchorMax;
        o->rect.pivot = c.pivot;
        o->rect.anchoredPosition = c.pos;
        o->rect.sizeDelta = c.size;
        o->rect.localScale = c.scale;
        // The mirrored case still expects a positive width: the rect is the area covered, not a
        // signed extent.
        expectRect(worldRect(*o), c.want, c.name);
    }
}

TEST_F(LayoutTest, NestedRectsAndRotation) {
    auto* root = canvas();
    auto* panel = box(root, "Panel", {100, 0}, {400, 400});
    auto* child = box(panel, "Child", {0, 0}, {0, 0});
    // With a size of zero the child fills exactly the span between its anchors. The panel covers
    // 220 to 420 by 380 to 580, so its lower left quarter starts at (220, 480).
    child->rect.anchorMin = {0, 0};
    child->rect.anchorMax = {0.5f, 0.5f};  // bottom-left quarter of the panel
    expectRect(worldRect(*child), {220, 480, 100, 100}, "quarter");

    // A quarter turn of a wide box about its centre makes it tall.
    auto* bar = box(root, "Bar", {0, 0}, {200, 20});
    // 100x10 px turned about the centre (270, 480) becomes 10x100, so the corner moves to (265,
    // 430) while the centre stays put.
    bar->rect.rotation = 90;
    expectRect(worldRect(*bar), {265, 430, 10, 100}, "rotated");
    Vec2 c = screenCenter(*bar);
    EXPECT_NEAR(c.x, 270, 0.01f);
    EXPECT_NEAR(c.y, 480, 0.01f);
}

TEST_F(LayoutTest, MatchFactorFollowsScreenAspect) {
    engine->setScreenSize({1080, 2400});  // taller than the reference
    // The third argument is the match factor; 0 follows the width alone.
    auto* root = canvas("Canvas", 0, 0.f);
    auto* full = box(root, "Full", {0, 0}, {0, 0});
    full->rect.stretch();
    // Width match: one pixel per unit, the canvas is 2400 units tall.
    expectRect(worldRect(*full), {0, 0, 1080, 2400}, "width match");
    EXPECT_NEAR(rectSize(*full).y, 2400, 0.01f);
    // Following the height, the scale becomes 2400 / 1920 = 1.25, and the canvas is then 1080 /
    // 1.25 = 864 units wide.
    root->getComponent<CanvasScaler>()->setMatchWidthOrHeight(1.f);
    EXPECT_NEAR(canvasScaleOf(*full), 1.25f, 1e-4f);
    EXPECT_NEAR(rectSize(*full).x, 864, 0.01f);
}

TEST_F(LayoutTest, ObjectOutsideAnyCanvasIsLaidAgainstTheScreen) {
    auto* o = engine->createObject("Loose");
    // Without a canvas there is no scaling: 100 units stay 100 px, centred in the 540x960 window.
    o->rect.sizeDelta = {100, 100};
    expectRect(worldRect(*o), {220, 430, 100, 100}, "loose");
}

TEST_F(LayoutTest, VerticalLayoutStacksChildrenTopDown) {
    auto* root = canvas();
    auto* list = box(root, "List", {0, 0}, {400, 1000});
    auto* lg = list->addComponent<VerticalLayoutGroup>();
    // Left and right take 10 each, top and bottom 20 each, leaving 380x960 units inside, or
    // 190x480 px.
    lg->setPadding({10, 10, 20, 20});
    lg->setSpacing(5);
    lg->setChildAlignment(TextAnchor::UpperCenter);
    Object* items[3];
    // The position of 999 is there to be overruled by the group. The heights differ (50, 60 and
    // 70) so that a mixed-up item shows.
    for (int i = 0; i < 3; ++i) items[i] = box(list, "Item", {999, 999}, {100, 50.f + 10 * i});
    items[1]->setActive(false);  // inactive children take no room
    // List top-left in pixels: (170, 230); half a pixel per unit; items centred in the inner width.
    expectRect(worldRect(*items[0]), {170 + 5 + (190 - 50) / 2.f, 240, 50, 25}, "first");
    // Follows the first item directly: its 25 px of height plus one gap of 2.5 px. The hidden item
    // adds neither height nor a second gap.
    expectRect(worldRect(*items[2]), {170 + 5 + (190 - 50) / 2.f, 240 + 25 + 2.5f, 50, 35}, "third");

    // Controlled and expanded: full width, the spare height shared out.
    lg->setControlChildSize(true, true);
    lg->setChildForceExpand(true, true);
    Rect a = worldRect(*items[0]), b = worldRect(*items[2]);
    EXPECT_NEAR(a.w, 190, 0.01f);
    // The two heights and the gap must fill the inner height exactly; how the spare room is split
    // between them is left open.
    EXPECT_NEAR(a.h + b.h + 2.5f, 480, 0.01f);  // inner height 960 units
    EXPECT_NEAR(b.y, a.y + a.h + 2.5f, 0.01f);
}

TEST_F(LayoutTest, HorizontalLayoutFitsItsContent) {
    auto* root = canvas();
    auto* row = box(root, "Row", {0, 0}, {10, 100});
    auto* lg = row->addComponent<HorizontalLayoutGroup>();
    lg->setSpacing(10);
    lg->setFitContent(true);
    lg->setChildAlignment(TextAnchor::MiddleLeft);
    for (int i = 0; i < 4; ++i) box(row, "Slot", {0, 0}, {100, 60});
    // The initial width of 10 is replaced by the content: four slots and three gaps make 430
    // units.
    EXPECT_NEAR(rectSize(*row).x, 4 * 100 + 3 * 10, 0.01f);
    Rect first = worldRect(*row->child(0)), last = worldRect(*row->child(3));
    Rect all = worldRect(*row);
    EXPECT_NEAR(first.x, all.x, 0.01f);
    EXPECT_NEAR(last.x + last.w, all.x + all.w, 0.01f);
    EXPECT_NEAR(first.y, all.y + (50 - 30) / 2.f, 0.01f);  // vertically centred
    // Removing a slot shrinks the row around the centre.
    row->child(3)->setActive(false);
    // Three slots and two gaps make 320 units; the gap beside the hidden slot has to go as well.
    EXPECT_NEAR(rectSize(*row).x, 3 * 100 + 2 * 10, 0.01f);
}
