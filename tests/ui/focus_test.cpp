// Keyboard focus: which buttons Tab reaches and in what order, pressing, the ring's drawing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"

using namespace eng;
using namespace eng::ui;

namespace {

// Builds small screens, sends keys through the engine's input, and reads the outcome from the
// focus navigator and from the names that buttons add to clicked. Keys and scene changes are
// picked up by a frame, so the checks come after one.
class FocusTest : public uitest::UiTest {
public:
    // The table's changes build on the fixture's helpers.
    using UiTest::box;
    using UiTest::canvas;
    using UiTest::engine;
    // Fills root from edge to edge, so root must be set first. Without the backdrop the screen
    // object itself draws nothing and its buttons are all there is to see.
    Object* screen(const char* name, bool backdrop) {
        auto* o = engine->createObject(name, root);
        o->rect.anchorMin = {0, 0};
        o->rect.anchorMax = {1, 1};
        if (backdrop) o->addComponent<Image>()->setColor(Color::rgba8(0, 0, 0, 128));
        return o;
    }
    Button* button(Object* parent, const char* name, Vec2 pos, Vec2 size = {200, 100}) {
        auto* o = box(parent, name, pos, size);
        o->addComponent<Image>();
        auto* b = o->addComponent<Button>();
        // The name is copied into the handler because the pointer may belong to a temporary
        // string, as it does for the list's rows.
        b->onClick.add([this, n = std::string(name)] { clicked.push_back(n); });
        return b;
    }
    // A home screen in reading order A B (one row, B a little lower), C, D.
    void home() {
        root = canvas();
        auto* s = screen("Home", false);
        // Created as B, A, D, C, so an order taken from creation instead of place would fail the
        // checks.
        button(s, "B", {250, 600});
        button(s, "A", {-250, 620});
        button(s, "D", {0, -600});
        button(s, "C", {0, 0});
    }
    // Names are joined by single spaces; with nothing to focus the result is an empty string.
    std::string names() {
        std::string out;
        for (Button* b : nav().order()) out += (out.empty() ? "" : " ") + b->name();
        return out;
    }
    Object* find(const char* path) { return engine->findPath(path); }
    void frame() { engine->step(1.0 / 60); }
    // Steps a frame after the press, so the focus has moved or the click has been heard by the
    // time this returns.
    void key(Key k) {
        engine->input().pressKey(k);
        frame();
    }
    FocusNavigator& nav() { return ui->focus(); }
    std::string focusedName() {
        Button* b = nav().focused();
        return b ? b->name() : "none";
    }

    Object* root = nullptr;
    // Filled in the order of pressing and not emptied during a test, so later checks count the
    // earlier presses too.
    std::vector<std::string> clicked;
};

// Each case gets a fresh home screen, makes one change and compares the order after a frame.
// However C drops out, the others keep their order.
TEST_F(FocusTest, OrderAndSkipRules) {
    struct Case {
        const char* what;
        std::function<void(FocusTest&)> change;
        const char* order;
    } cases[] = {
        {"reading order: rows top to bottom, left to right within a row", [](FocusTest&) {}, "A B C D"},
        {"hidden", [](FocusTest& t) { t.find("Canvas/Home/C")->setActive(false); }, "A B D"},
        {"not interactable",
         [](FocusTest& t) { t.find("Canvas/Home/C")->getComponent<Button>()->setInteractable(false); }, "A B D"},
        {"button component disabled",
         [](FocusTest& t) { t.find("Canvas/Home/C")->getComponent<Button>()->setEnabled(false); }, "A B D"},
        {"in a group that is not interactable",
         [](FocusTest& t) { t.find("Canvas/Home/C")->addComponent<CanvasGroup>()->setInteractable(false); }, "A B D"},
        {"faded out", [](FocusTest& t) { t.find("Canvas/Home/C")->addComponent<CanvasGroup>()->setAlpha(0); }, "A B D"},
        {"taps pass through it",
         [](FocusTest& t) { t.find("Canvas/Home/C")->addComponent<CanvasGroup>()->setBlocksRaycasts(false); }, "A B D"},
        {"off the window",
         [](FocusTest& t) {
             // The window ends 960 units below its centre, so D is far outside it.
             setAnchoredPosition(*t.find("Canvas/Home/D"), {0, -3000});
         },
         "A B C"},
        {"covered by a sibling drawn above it",
         [](FocusTest& t) {
             // Covers 300 x 200 units around the centre, where C takes up 200 x 100, so no part of
             // C is left uncovered. It comes after C among the siblings and is drawn above it.
             t.box(t.find("Canvas/Home"), "Cover", {0, 0}, {300, 200})->addComponent<Image>();
         },
         "A B D"},
        {"a dialog with a backdrop: only its buttons",
         [](FocusTest& t) {
             // No is added first but expected second: inside a dialog the order goes by place as
             // well.
             auto* d = t.screen("Dialog", true);
             t.button(d, "No", {200, 0});
             t.button(d, "Yes", {-200, 0});
         },
         "Yes No"},
        {"a dialog without a backdrop still takes the focus from the screen under it",
         [](FocusTest& t) {
             t.button(t.screen("Dialog", false), "Ok", {0, -300});
         },
         "Ok"},
        {"a dialog whose buttons are all disabled leaves nothing to focus",
         [](FocusTest& t) {
             t.button(t.screen("Dialog", true), "Ok", {0, 0})->setInteractable(false);
         },
         ""},
        {"an overlay without buttons covers everything", [](FocusTest& t) { t.screen("Fade", true); }, ""},
        {"a closed dialog is not in the way",
         [](FocusTest& t) {
             auto* d = t.screen("Dialog", true);
             t.button(d, "Ok", {0, 0});
             d->setActive(false);
         },
         "A B C D"},
        {"a banner smaller than the window joins the screen under it",
         [](FocusTest& t) {
             // At 1000 x 150 of the canvas's 1080 x 1920 units it does not fill the window, so
             // home's buttons stay reachable. Its own comes first because it is the highest.
             auto* banner = t.box(t.root, "Banner", {0, 850}, {1000, 150});
             t.button(banner, "Dismiss", {0, 0}, {900, 120});
         },
         "Dismiss A B C D"},
        {"a canvas sorted above: its screen is on top",
         [](FocusTest& t) {
             // The screen on this canvas has no picture of its own, yet it still takes the focus
             // from home.
             auto* top = t.canvas("Popups", 10);
             auto* s = t.engine->createObject("Quit", top);
             s->rect.anchorMin = {0, 0};
             s->rect.anchorMax = {1, 1};
             t.button(s, "Stay", {0, 0});
         },
         "Stay"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        home();
        c.change(*this);
        frame();
        EXPECT_EQ(names(), c.order);
        std::vector<Object*> roots;
        // The pointers are collected first because destroying a root may change the list being
        // walked. The frame afterwards lets the old scene go before the next case looks up the
        // same paths.
        for (const auto& o : engine->roots()) roots.push_back(o.get());
        for (Object* o : roots) engine->destroy(o);
        frame();
    }
}

// One focus runs through all of this, so each check depends on the keys before it.
TEST_F(FocusTest, TabWrapsShiftTabGoesBackAndArrowsMoveByPlace) {
    home();
    frame();
    EXPECT_EQ(focusedName(), "none") << "no ring before a key asks for it";
    key(Key::Tab);
    EXPECT_EQ(focusedName(), "A");
    for (const char* want : {"B", "C", "D", "A"}) {
        key(Key::Tab);
        EXPECT_EQ(focusedName(), want);
    }
    key(Key::BackTab);
    EXPECT_EQ(focusedName(), "D");
    key(Key::Up);
    EXPECT_EQ(focusedName(), "C");
    key(Key::Up);
    // Both are 250 units to the side of C, with A 20 units higher, so either is accepted. Right
    // then gives B in both cases: it moves from A to B, and from B there is nothing further right.
    EXPECT_TRUE(focusedName() == "A" || focusedName() == "B") << focusedName();
    key(Key::Right);
    EXPECT_EQ(focusedName(), "B");
    key(Key::Left);
    EXPECT_EQ(focusedName(), "A");
    key(Key::Left);
    EXPECT_EQ(focusedName(), "A") << "nothing further left: stays";
    key(Key::End);
    EXPECT_EQ(focusedName(), "D");
    key(Key::Home);
    EXPECT_EQ(focusedName(), "A");

    // A key something on the screen used (a list scrolling) does not move the focus as well.
    engine->input().pressKey(Key::Down);
    // Done before the frame, so the navigator finds the key already used when it looks.
    engine->input().useKey(Key::Down);
    frame();
    EXPECT_EQ(focusedName(), "A");

    // A pointer press hides the ring; Enter then presses nothing.
    tapPixel({10, 10});
    EXPECT_EQ(focusedName(), "none");
    key(Key::Return);
    EXPECT_TRUE(clicked.empty());
}

TEST_F(FocusTest, EnterAndSpacePressLikeATap) {
    home();
    int receiverHits = 0;
    // Sits on the same object as the button, so one key press has to reach both.
    find("Canvas/Home/C")->addComponent<TapReceiver>()->onTap.add([&] { ++receiverHits; });
    frame();
    key(Key::Tab);
    key(Key::Tab);
    key(Key::Tab);
    ASSERT_EQ(focusedName(), "C");
    Button* c = nav().focused();
    key(Key::Return);
    EXPECT_EQ(clicked, std::vector<std::string>{"C"});
    EXPECT_EQ(receiverHits, 1) << "tap receivers hear a key press as a tap";
    EXPECT_TRUE(c->pressed()) << "the pressed look shows for a moment";
    // Ten frames are about 0.17 s, enough for the pressed look to end.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_FALSE(c->pressed());
    key(Key::Space);
    EXPECT_EQ(clicked.size(), 2u);

    // Dispatch off (input closed): no press.
    ui->input().setEnabled(false);
    key(Key::Return);
    EXPECT_EQ(clicked.size(), 2u);
    ui->input().setEnabled(true);
}

TEST_F(FocusTest, ADialogTakesTheFocusAndGivesItBackWhenItCloses) {
    home();
    frame();
    key(Key::Tab);
    key(Key::Tab);
    ASSERT_EQ(focusedName(), "B");
    // The ring is already showing on B, so the opening dialog must take it over without another
    // key.
    auto* d = screen("Dialog", true);
    button(d, "Yes", {-200, 0});
    button(d, "No", {200, 0});
    frame();
    EXPECT_EQ(focusedName(), "Yes") << "the ring moves onto the dialog";
    key(Key::Tab);
    EXPECT_EQ(focusedName(), "No");
    key(Key::Tab);
    EXPECT_EQ(focusedName(), "Yes") << "Tab stays inside the dialog";
    d->setActive(false);
    frame();
    EXPECT_EQ(focusedName(), "B") << "back where it was before the dialog";
}

TEST_F(FocusTest, ANewScreenTakesTheFocusFromABannerAboveBoth) {
    home();
    auto* banner = box(root, "Banner", {0, 850}, {1000, 150});
    button(banner, "Dismiss", {0, 0}, {900, 120});
    frame();
    key(Key::Tab);
    ASSERT_EQ(focusedName(), "Dismiss");
    // A frame in which nothing changes must leave the focus alone.
    frame();
    EXPECT_EQ(focusedName(), "Dismiss") << "a banner keeps the focus while the screen under it stays";
    auto* game = screen("Game", true);
    // Back lies lower than the banner, so by reading order Dismiss would still come first; the
    // focus moves because the screen under the banner is new.
    button(game, "Back", {-400, 700});
    // Root now holds Home, Banner and Game, so this is index 2, the last. Without it Game, added
    // later, would be drawn over the banner.
    banner->setSiblingIndex(static_cast<int>(root->children().size()) - 1);  // still drawn above everything
    frame();
    EXPECT_EQ(focusedName(), "Back");
    game->setActive(false);
    frame();
    EXPECT_EQ(focusedName(), "A") << "home again: its first button";
}

TEST_F(FocusTest, AFocusedRowScrollsIntoItsListView) {
    root = canvas();
    auto* s = screen("List", false);
    auto* view = box(s, "View", {0, 0}, {600, 600});
    view->addComponent<Image>();
    auto* sv = view->addComponent<ScrollView>();
    // Without inertia the list does not glide on, so its position can be checked after a frame.
    sv->inertia = false;
    auto* content = box(view, "Content", {0, 0}, {0, 0});
    // Tied to the view's top edge across its full width, with the pivot at its own top, so the
    // content grows downwards as rows are added.
    content->rect.anchorMin = {0, 1};
    content->rect.anchorMax = {1, 1};
    content->rect.pivot = {0.5f, 1};
    content->addComponent<VerticalLayoutGroup>()->setFitContent(true);
    // The layout group places the rows, so they all start at (0, 0). Twelve rows of 200 units need
    // at least 2400, four times the height of the view.
    for (int i = 0; i < 12; ++i) button(content, ("Row" + std::to_string(i)).c_str(), {0, 0}, {600, 200});
    sv->setContent(content);
    button(s, "Close", {0, 800});
    button(s, "Footer", {0, -800});
    frame();
    EXPECT_EQ(names(), "Close Row0 Row1 Row2 Row3 Row4 Row5 Row6 Row7 Row8 Row9 Row10 Row11 Footer")
        << "the list's rows stay together in the list's place, even those out of view";
    key(Key::End);
    EXPECT_EQ(focusedName(), "Footer");
    // Reaches the last row from below while the list is still at its top, so the row is out of
    // view when it gets the focus.
    key(Key::BackTab);
    EXPECT_EQ(focusedName(), "Row11");
    frame();
    // Both rectangles are in screen pixels; the half pixel in the checks allows for rounding.
    Rect v = placementOf(*view).screenRect(), r = placementOf(*find("Canvas/List/View/Content/Row11")).screenRect();
    EXPECT_GE(r.y, v.y - 0.5f);
    EXPECT_LE(r.y + r.h, v.y + v.h + 0.5f) << "the focused row came into view";
    // 0 is the bottom end of the list, where its last row is in view.
    EXPECT_NEAR(sv->normalizedPosition(), 0.f, 0.01f);
    key(Key::Return);
    EXPECT_EQ(clicked, std::vector<std::string>{"Row11"});
}

TEST_F(FocusTest, TheRingIsDrawnAndRedrawnInPartExactly) {
    // Switched on before the first frame, so the partial frames that follow are all compared.
    ui->setVerifyPartial(true);
    root = canvas();
    root->addComponent<Image>()->setColor(Color::rgba8(24, 32, 58));
    auto* s = screen("Home", false);
    button(s, "A", {0, 300});
    button(s, "B", {0, -300});
    frame();
    // A's centre is at y 330 and its top at 305, so y 300 is 5 px above it: plain background, read
    // before a key has brought up the ring.
    const SDL_Color before = target.pixel(270, 480 - 150 - 30);  // just above A
    key(Key::Tab);
    ASSERT_EQ(focusedName(), "A");
    EXPECT_FALSE(ui->lastFrameFull()) << "the ring appearing redraws only its part";
    // The ring lies just outside A (100 x 50 pixels at 270, 330): its band shows above it.
    bool ringSeen = false;
    // Searches the 15 rows above A instead of a single one, so the test does not depend on the
    // ring's exact gap or thickness.
    for (int y = 290; y < 305 && !ringSeen; ++y) {
        SDL_Color p = target.pixel(270, y);
        ringSeen = p.r != before.r || p.g != before.g || p.b != before.b;
    }
    EXPECT_TRUE(ringSeen);
    key(Key::Tab);
    key(Key::BackTab);
    tapPixel({10, 10});  // hides it
    frame();
    EXPECT_EQ(ui->verifyFailures(), 0u);
    // No failures would also be the result if every frame had been drawn whole, so this makes sure
    // that some partial ones were compared.
    EXPECT_GT(ui->partialFrames(), 2u);
}

}  // namespace
