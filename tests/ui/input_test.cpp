/*
 * Exercises pointer input on a live UI scene: which object a finger hits, when that becomes a
 * click, and how a scroll view takes over a press. The tests build canvases and boxes, post events
 * in window pixels, and step the engine after hand-made Down and Up sequences before reading the
 * outcome. Click counts live in locals of the test, and the buttons' handlers hold their
 * addresses. Hit queries go straight to the dispatcher without a step, so a change of sort order
 * or sibling order is checked right after it is made.
 */
#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"

using namespace eng;
using namespace eng::ui;

// The window is 540x960 pixels for a 1080x1920 design, so a design unit is half a pixel and the
// screen centre is (270, 480). A 200x100 button at {0, 0} therefore covers x 220 to 320 and y 455
// to 505; the pixel positions in the tests follow from that sum.
class InputTest : public uitest::UiTest {
protected:
    // A button with an image, counting its clicks.
    Button* button(Object* parent, const char* name, Vec2 pos, Vec2 size, int* counter) {
        auto* o = box(parent, name, pos, size);
        o->addComponent<Image>();
        auto* b = o->addComponent<Button>();
        // The handler keeps the caller's pointer, so the counter must live for as long as the
        // button can still be clicked.
        b->onClick.add([counter] { ++*counter; });
        return b;
    }
    InputDispatcher& input() { return ui->input(); }
};

TEST_F(InputTest, TapThroughPointerEventsClicksTheButtonOnce) {
    auto* root = canvas();
    int clicks = 0;
    auto* b = button(root, "Play", {0, 0}, {200, 100}, &clicks);
    tapPixel({270, 480});
    EXPECT_EQ(clicks, 1);
    tapPixel({10, 10});  // empty screen
    EXPECT_EQ(clicks, 1);

    // Down on the button, up elsewhere: no click; pressed look while held.
    pointer(PointerEvent::Type::Down, {270, 480});
    // Down gets a frame of its own so that the held state can be read before Up arrives.
    engine->step(1.0 / 60);
    EXPECT_TRUE(b->pressed());
    EXPECT_EQ(b->obj().getComponent<Image>()->tint(), b->pressedColor);
    pointer(PointerEvent::Type::Up, {10, 10});
    engine->step(1.0 / 60);
    EXPECT_FALSE(b->pressed());
    EXPECT_EQ(clicks, 1);

    // Down and up in different frames on the button counts.
    pointer(PointerEvent::Type::Down, {260, 470});
    engine->step(1.0 / 60);
    // The finger drifts from (260, 470) to (280, 490) but stays inside the button: a click needs
    // the same button at both ends, not the same pixel.
    pointer(PointerEvent::Type::Up, {280, 490});
    engine->step(1.0 / 60);
    EXPECT_EQ(clicks, 2);
}

TEST_F(InputTest, TopMostTargetWinsAcrossSiblingsAndCanvases) {
    // The second argument is the sort order; the checks below depend on 0 against 5.
    auto* low = canvas("Low", 0);
    auto* high = canvas("High", 5);
    int a = 0, b = 0, c = 0;
    button(low, "Under", {0, 0}, {400, 400}, &a);
    auto* over = button(low, "Over", {0, 0}, {200, 200}, &b);  // later sibling: on top
    EXPECT_EQ(input().hitTest({270, 480}), &over->obj());
    // Under spans x 170 to 370 and Over 220 to 320, so x = 190 touches Under alone.
    EXPECT_EQ(input().hitTest({190, 480})->name(), "Under");
    tapPixel({270, 480});
    EXPECT_EQ(b, 1);
    // The topmost button takes the tap for itself; the one it covers hears nothing.
    EXPECT_EQ(a, 0);

    // A canvas with a higher sort order covers the lower one even though it was made first.
    auto* top = button(high, "Top", {0, 0}, {100, 100}, &c);
    EXPECT_EQ(input().hitTest({270, 480}), &top->obj());
    // Raising the low canvas above it flips that.
    low->getComponent<Canvas>()->setSortOrder(10);
    // Low now sorts at 10 against High's 5, so Over wins although Top still lies at the same
    // point.
    EXPECT_EQ(input().hitTest({270, 480}), &over->obj());
    // Equal sort orders: the canvas later in the scene is on top.
    auto* same = canvas("Same", 10);
    int e = 0;
    button(same, "Later", {0, 0}, {20, 20}, &e);
    EXPECT_EQ(input().hitTest({270, 480})->name(), "Later");
    // Both canvases sort at 10, so moving Same before Low among the siblings is enough to hand the
    // tie to Low.
    same->setAsFirstSibling();
    EXPECT_EQ(input().hitTest({270, 480}), &over->obj());
    same->setActive(false);
    // A nested canvas that overrides sorting joins the order on its own.
    auto* nested = box(low, "Nested", {0, 0}, {0, 0});
    nested->rect.stretch();
    auto* nc = nested->addComponent<Canvas>();
    nc->setOverrideSorting(true);
    // As the last child of Low, Nested would be on top by sibling order. Its own order of -1
    // against Low's 10 puts it underneath instead, which shows that the override decides.
    nc->setSortOrder(-1);
    int d = 0;
    button(nested, "Deep", {0, 0}, {50, 50}, &d);
    EXPECT_EQ(input().hitTest({270, 480}), &over->obj());
    nc->setSortOrder(20);
    EXPECT_EQ(input().hitTest({270, 480})->name(), "Deep");
}

TEST_F(InputTest, BlockingGraphicsGroupsAndInactiveObjects) {
    auto* root = canvas();
    int clicks = 0;
    auto* b = button(root, "Button", {0, 0}, {200, 200}, &clicks);
    // A label over the button's centre passes taps by default; its text sits inside the button.
    auto* caption = box(&b->obj(), "Caption", {0, 0}, {100, 50});
    caption->addComponent<Label>("Play");
    EXPECT_EQ(input().buttonAt({270, 480}), b);

    // The cases share one scene, so each undo must restore exactly what its set changed, or the
    // next case starts from the wrong state.
    struct Case {
        const char* what;
        std::function<void()> set, undo;
        bool clicks;        // a finger on the button's centre
        bool programmatic;  // tap(object): ignores what covers it
    };
    Object* overlay = box(root, "Overlay", {0, 0}, {0, 0});
    overlay->rect.stretch();
    auto* shade = overlay->addComponent<Image>();
    shade->setColor({0, 0, 0, 0});  // invisible, still blocks
    // Starts inactive so that the first case really has nothing in the way.
    overlay->setActive(false);
    // The group sits on the button's own object. Turning its interactable flag off stops both
    // kinds of tap, while turning raycast blocking off hides the button from fingers but leaves
    // tap(object) working.
    auto* group = b->obj().addComponent<CanvasGroup>();
    Case cases[] = {
        {"nothing in the way", [] {}, [] {}, true, true},
        {"overlay on top", [&] { overlay->setActive(true); }, [&] { overlay->setActive(false); }, false, true},
        {"overlay that lets taps through",
         [&] {
             overlay->setActive(true);
             shade->setRaycastTarget(false);
         },
         [&] {
             overlay->setActive(false);
             shade->setRaycastTarget(true);
         },
         true, true},
        {"button not interactable", [&] { b->setInteractable(false); }, [&] { b->setInteractable(true); }, false,
         false},
        {"group not interactable", [&] { group->setInteractable(false); }, [&] { group->setInteractable(true); }, false,
         false},
        {"group not blocking", [&] { group->setBlocksRaycasts(false); }, [&] { group->setBlocksRaycasts(true); }, false,
         true},
        {"button hidden", [&] { b->obj().setActive(false); }, [&] { b->obj().setActive(true); }, false, false},
        {"button component off", [&] { b->setEnabled(false); }, [&] { b->setEnabled(true); }, false, false},
        {"dispatcher off", [&] { input().setEnabled(false); }, [&] { input().setEnabled(true); }, false, false},
    };
    for (auto& c : cases) {
        c.set();
        // The counter runs on through the whole table, so each tap is judged by the difference it
        // makes. The count is taken again before the programmatic tap to keep the two results
        // apart.
        int before = clicks;
        tapPixel({270, 480});
        EXPECT_EQ(clicks - before, c.clicks ? 1 : 0) << c.what;
        int beforeTap = clicks;
        // Going by object skips the hit test, so an overlay does not matter, but the button must
        // still be active, enabled and interactable, and the dispatcher must be on.
        input().tap(&b->obj());
        EXPECT_EQ(clicks - beforeTap, c.programmatic ? 1 : 0) << "programmatic: " << c.what;
        c.undo();
    }
}

TEST_F(InputTest, TapReceiversHearTapsInTheirRect) {
    auto* root = canvas();
    // The receiver sits on the canvas root, whose rect is the whole screen, so the tap at (10, 10)
    // reaches it too.
    auto* rx = root->addComponent<TapReceiver>();
    int taps = 0, clicks = 0;
    rx->onTap.add([&] { ++taps; });
    button(root, "B", {0, 0}, {200, 200}, &clicks);
    tapPixel({10, 10});
    tapPixel({270, 480});
    // The tap on the button counts for both: the receiver hears it as well as the button that is
    // clicked, giving two taps and one click.
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(rx->lastTapPosition(), (Vec2{270, 480}));
    root->setActive(false);
    tapPixel({10, 10});
    EXPECT_EQ(taps, 2);
}

TEST_F(InputTest, ScrollViewDragsClampsAndCancelsThePress) {
    auto* root = canvas();
    auto* view = box(root, "View", {0, 0}, {400, 400});
    view->addComponent<Image>();
    auto* sv = view->addComponent<ScrollView>();
    // Without inertia the content stays where the finger left it, so the offsets below can be
    // checked to the exact unit.
    sv->inertia = false;
    auto* content = box(view, "Content", {0, 0}, {0, 0});
    content->rect.anchorMin = {0, 1};
    content->rect.anchorMax = {1, 1};
    content->rect.pivot = {0.5f, 1};
    auto* lg = content->addComponent<VerticalLayoutGroup>();
    // Ten rows of 100 units make the content 1000 units high. The view shows 400 of them, which
    // leaves a scroll range of 600.
    lg->setFitContent(true);
    int clicks = 0;
    for (int i = 0; i < 10; ++i) button(content, "Row", {0, 0}, {400, 100}, &clicks);
    sv->setContent(content);
    engine->step(1.0 / 60);
    // 1 is the top of the content and 0 the bottom.
    EXPECT_FLOAT_EQ(sv->normalizedPosition(), 1.f);

    // Drag up by 100 px = 200 units; the row under the finger is not clicked.
    pointer(PointerEvent::Type::Down, {270, 450});
    pointer(PointerEvent::Type::Move, {270, 400});
    pointer(PointerEvent::Type::Move, {270, 350});
    pointer(PointerEvent::Type::Up, {270, 350});
    // The whole gesture is handled in this one frame, so the drag must cancel the press even when
    // no frame passes between Down and Up.
    engine->step(1.0 / 60);
    EXPECT_EQ(clicks, 0);
    EXPECT_NEAR(content->rect.anchoredPosition.y, 200, 0.01f);
    // 200 of the 600 units are scrolled, so the position falls from 1 to about 0.667.
    EXPECT_NEAR(sv->normalizedPosition(), 1.f - 200.f / 600.f, 1e-4f);

    // The first row now sits above the viewport: clipped, it cannot be hit; the visible rows can.
    EXPECT_EQ(input().hitTest({270, 300}), nullptr);
    EXPECT_EQ(input().buttonAt({270, 400}), content->child(2)->getComponent<Button>());

    // Wheel and clamping at both ends.
    for (int i = 0; i < 50; ++i) engine->input().pointer({PointerEvent::Type::Wheel, {270, 480}, -1});
    engine->step(1.0 / 60);
    // Fifty notches ask for more than the range holds; the offset stops at 1000 - 400 = 600.
    EXPECT_NEAR(content->rect.anchoredPosition.y, 600, 0.01f);
    EXPECT_FLOAT_EQ(sv->normalizedPosition(), 0.f);
    sv->setNormalizedPosition(1);
    EXPECT_NEAR(content->rect.anchoredPosition.y, 0, 0.01f);
    // Already at the top, so the request for -500 must leave the offset at 0.
    sv->scrollBy({0, -500});
    EXPECT_NEAR(content->rect.anchoredPosition.y, 0, 0.01f);
}

TEST_F(InputTest, CopiedButtonsStartWithoutTheOriginalsHandlers) {
    auto* root = canvas();
    int original = 0;
    auto* b = button(root, "Tile", {0, 0}, {200, 200}, &original);
    auto* label = box(&b->obj(), "Letter", {0, 0}, {100, 100});
    // Set before the copy is made, so that copying has a reference inside the tile to re-point.
    b->setTargetGraphic(label->addComponent<Label>("A"));
    auto* copy = engine->instantiate(b->obj(), root);
    // 500 units up is 250 px, which moves the copy to y 180 to 280, clear of the original at 430
    // to 530. The tap can then land on one of them only.
    copy->rect.anchoredPosition = {0, 500};
    auto* cb = copy->getComponent<Button>();
    int copied = 0;
    cb->onClick.add([&] { ++copied; });
    // The copy's target graphic is its own label, not the original's.
    EXPECT_EQ(cb->targetGraphic(), copy->find("Letter")->getComponent<Label>());
    tapPixel(screenCenter(*copy));
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(original, 0);
}

TEST_F(InputTest, ScrollInertiaCarriesOnAfterAFlingAndStops) {
    auto* root = canvas();
    auto* view = box(root, "View", {0, 0}, {400, 400});
    view->addComponent<Image>();
    auto* sv = view->addComponent<ScrollView>();
    // 4000 units of content in a 400 unit view give a range of 3600, long enough for the fling to
    // run without meeting the end at once.
    auto* content = box(view, "Content", {0, 0}, {0, 4000});
    content->rect.anchorMin = {0, 1};
    content->rect.anchorMax = {1, 1};
    content->rect.pivot = {0.5f, 1};
    sv->setContent(content);
    const double dt = 1.0 / 60;
    pointer(PointerEvent::Type::Down, {270, 560});
    engine->step(dt);
    // One move per frame gives the drag a speed: 20 px is 40 units, and at 60 frames a second that
    // is 2400 units per second.
    for (float y : {540.f, 520.f, 500.f}) {
        pointer(PointerEvent::Type::Move, {270, y});
        engine->step(dt);
    }
    pointer(PointerEvent::Type::Up, {270, 500});
    engine->step(dt);
    float released = content->rect.anchoredPosition.y;
    EXPECT_GT(released, 120);  // 60 px dragged = 120 units, plus the first frame of the fling
    EXPECT_GT(sv->velocity().y, 100);
    engine->advance(0.5);
    float later = content->rect.anchoredPosition.y;
    EXPECT_GT(later, released + 50);
    engine->advance(10);
    // Compared with exact zero: the fling has to end, not merely fade to a tiny speed, or the
    // content would keep creeping.
    EXPECT_EQ(sv->velocity().y, 0);
    float rest = content->rect.anchoredPosition.y;
    engine->advance(1);
    EXPECT_EQ(content->rect.anchoredPosition.y, rest);
    EXPECT_LE(rest, 3600.f);

    // A finger that rests before lifting throws nothing.
    pointer(PointerEvent::Type::Down, {270, 560});
    engine->step(dt);
    // A jump of 60 px in one frame would be a fast throw if the finger lifted now; the half second
    // of rest before Up is what takes the speed away.
    pointer(PointerEvent::Type::Move, {270, 500});
    engine->step(dt);
    engine->advance(0.5);
    pointer(PointerEvent::Type::Up, {270, 500});
    engine->step(dt);
    EXPECT_EQ(sv->velocity().y, 0);
}

TEST_F(InputTest, ScalePressShrinksThePictureNotTheTapArea) {
    auto* root = canvas();
    int clicks = 0;
    auto* b = button(root, "Key", {0, 0}, {200, 200}, &clicks);  // 100x100 px at (220, 430)
    b->setTransition(ButtonTransition::Scale);
    b->pressedScale = 0.5f;
    // White on a dark background lets a single pixel tell whether the picture covers it.
    b->obj().getComponent<Image>()->setColor(Color::rgba8(255, 255, 255));
    pointer(PointerEvent::Type::Down, {225, 435});  // near the corner
    engine->step(1.0 / 60);
    EXPECT_TRUE(b->pressed());
    // At half scale the picture covers 245 to 295 by 455 to 505, so (225, 435) shows the
    // background while the centre stays white.
    SDL_Color corner = target.pixel(225, 435), centre = target.pixel(270, 480);
    EXPECT_LT(corner.r, 10);  // drawn at half size while held
    EXPECT_GT(centre.r, 245);
    EXPECT_EQ(worldRect(b->obj()), (Rect{220, 430, 100, 100}));
    // The finger lifts outside the shrunken picture but inside the unchanged rect, so it still
    // counts as a click.
    pointer(PointerEvent::Type::Up, {225, 435});
    engine->step(1.0 / 60);
    EXPECT_EQ(clicks, 1);
    EXPECT_GT(target.pixel(225, 435).r, 245);  // full size again
}
