/*
 * Runs the screen helpers against a real controller, canvas and animators, moving time by hand.
 * Activate shows a screen, brings it to the front and records it on the controller's stack.
 * Deactivate hides and pops it at once, or, if its animator has a "Close" state, only after that
 * clip's length. Most cases here concern what may happen during that wait: a second close, a
 * reopening or the screen's destruction. The last test checks the shuffle by counting outcomes.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/store/key_value_store.h"
#include "engine/ui/animator.h"
#include "foundation/ui_extentions.h"
#include "screens/ui_controller.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

class UiHelpers : public ::testing::Test {
protected:
    // The stored preferences are shared by the process, so each test starts from an empty store.
    void SetUp() override { eng::KeyValueStore::prefs().deleteAll(); }

    // A screen whose animator has a "Close" state (or only an opening one).
    eng::Object* screen(const std::string& name, bool withClose, bool withAnimator = true) {
        auto* o = e.createObject(name, canvas);
        if (withAnimator) {
            auto* a = o->addComponent<eng::ui::Animator>();
            auto open = std::make_shared<eng::ui::AnimationClip>();
            open->name = "Open";
            // Open lasts 0.2 s and Close 0.3 s. The differing lengths let the timing tests show
            // that the wait follows the Close clip.
            open->tween("", eng::ui::AnimProperty::LocalScale, {0, 0}, {1, 1}).duration = 0.2f;
            a->addState("Open", open);
            a->setDefaultState("Open");
            if (withClose) {
                auto close = std::make_shared<eng::ui::AnimationClip>();
                close->name = "Close";
                close->tween("", eng::ui::AnimProperty::LocalScale, {1, 1}, {0, 0}).duration = 0.3f;
                a->addState("Close", close);
            }
        }
        return o;
    }
    std::vector<std::string> stack() const { return ui->ScreenStack(); }

    eng::Engine e;
    // These initialisers use e, so the engine has to stay declared above them.
    eng::Object* canvas = e.createObject("Canvas");
    UIController* ui = e.createObject("UIController")->addComponent<UIController>();
};

}  // namespace

TEST_F(UiHelpers, ActivateShowsOnTopAndRecordsOnce) {
    auto* a = screen("HomeScreen", false);
    auto* b = screen("Settings", false);
    // Starts hidden, so the test covers Activate on an inactive screen as well as on one that is
    // already active.
    a->setActive(false);
    UIExtentions::Activate(a);
    UIExtentions::Activate(b);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_EQ(canvas->child(canvas->childCount() - 1), b);
    UIExtentions::Activate(a);  // already shown: to the front again, not recorded twice
    EXPECT_EQ(canvas->child(canvas->childCount() - 1), a);
    EXPECT_EQ(stack(), (std::vector<std::string>{"HomeScreen", "Settings"}));
}

TEST_F(UiHelpers, DeactivateWithoutCloseStateHidesAndPopsAtOnce) {
    // Without an animator and with one that lacks "Close", the result must be the same: there is
    // nothing to wait for, so the checks follow without a step.
    for (bool withAnimator : {false, true}) {
        auto* s = screen("Settings", false, withAnimator);
        UIExtentions::Activate(s);
        UIExtentions::Deactivate(s);
        EXPECT_FALSE(s->activeSelf()) << withAnimator;
        EXPECT_TRUE(stack().empty()) << withAnimator;
        // Clears the first screen away, so the second round does not meet another object named
        // "Settings".
        e.destroy(s);
        e.step(kFrame);
    }
}

TEST_F(UiHelpers, DeactivateWithCloseStateHidesExactlyAfterTheCloseTime) {
    auto* home = screen("HomeScreen", false);
    auto* dlg = screen("RateUs", true);
    UIExtentions::Activate(home);
    UIExtentions::Activate(dlg);
    UIExtentions::Deactivate(dlg);
    EXPECT_EQ(dlg->getComponent<eng::ui::Animator>()->currentState(), "Close");
    // These steps add up to 0.29 s, just short of the 0.3 s clip, so the dialog must still be
    // shown and on top of the stack after each one.
    for (double dt : {0.1, 0.1, 0.09}) {
        e.step(dt);
        EXPECT_TRUE(dlg->activeSelf());
        EXPECT_EQ(ui->Peek(), "RateUs");
    }
    e.step(0.01);  // 0.3 s after the call
    EXPECT_FALSE(dlg->activeSelf());
    EXPECT_EQ(stack(), std::vector<std::string>{"HomeScreen"});
}

TEST_F(UiHelpers, DeactivateTwiceWithinTheCloseTimePopsOnceWithoutHarm) {
    auto* home = screen("HomeScreen", false);
    auto* dlg = screen("RateUs", true);
    auto* other = screen("Settings", false);
    UIExtentions::Activate(home);
    UIExtentions::Activate(dlg);
    UIExtentions::Deactivate(dlg);
    e.step(0.1);
    // The second close starts at 0.1 s and so ends at 0.4 s, 0.1 s after the first. By then
    // "Settings" is on top, and a pop that did not check which screen it removes would take that
    // one.
    UIExtentions::Deactivate(dlg);
    e.step(0.1);
    e.step(0.1);  // first close done
    EXPECT_FALSE(dlg->activeSelf());
    EXPECT_EQ(stack(), std::vector<std::string>{"HomeScreen"});
    UIExtentions::Activate(other);
    e.step(0.1);  // second close ends: it hides the hidden dialog again and pops nothing else
    EXPECT_FALSE(dlg->activeSelf());
    EXPECT_EQ(stack(), (std::vector<std::string>{"HomeScreen", "Settings"}));
    e.step(0.5);
    EXPECT_EQ(stack(), (std::vector<std::string>{"HomeScreen", "Settings"}));
}

TEST_F(UiHelpers, ShowingAgainWhileClosingKeepsTheScreenOpen) {
    auto* dlg = screen("RateUs", true);
    UIExtentions::Activate(dlg);
    UIExtentions::Deactivate(dlg);
    e.step(0.1);
    // Reopens at 0.1 s, with the close still pending until 0.3 s. Advancing a full second shows
    // that the pending close no longer hides or pops the screen.
    UIExtentions::Activate(dlg);
    EXPECT_EQ(dlg->getComponent<eng::ui::Animator>()->currentState(), "Open");
    e.advance(1.0);
    EXPECT_TRUE(dlg->activeSelf());
    EXPECT_EQ(stack(), std::vector<std::string>{"RateUs"});
}

TEST_F(UiHelpers, ScreenDestroyedWhileClosingIsForgotten) {
    auto* dlg = screen("RateUs", true);
    UIExtentions::Activate(dlg);
    UIExtentions::Deactivate(dlg);
    // The screen goes away before its close ends, so its name must leave the stack without the
    // hide step having a live object to work on.
    e.destroy(dlg);
    e.advance(0.5);
    EXPECT_TRUE(stack().empty());
}

TEST_F(UiHelpers, ClearAllChildRemovesChildrenAtTheEndOfTheFrame) {
    auto* list = e.createObject("List");
    for (int i = 0; i < 3; ++i) e.createObject("Item", list);
    UIExtentions::ClearAllChild(list);
    // The children are only marked so far, so the count stays at 3 until the step; code that
    // refills a list in the same frame still sees the old items.
    EXPECT_EQ(list->childCount(), 3u);
    e.step(kFrame);
    EXPECT_EQ(list->childCount(), 0u);
    UIExtentions::ClearAllChild(list);  // nothing to clear
    e.step(kFrame);
    EXPECT_EQ(list->childCount(), 0u);
}

TEST(Shuffle, ShortListsStayAndEveryPermutationIsEquallyLikely) {
    std::vector<char> none, one{'A'};
    UIExtentions::Shuffle(none);
    UIExtentions::Shuffle(one);
    EXPECT_EQ(one, std::vector<char>{'A'});

    int swapped = 0;
    constexpr int kPairs = 4000;
    for (int i = 0; i < kPairs; ++i) {
        std::vector<char> pair{'A', 'B'};
        UIExtentions::Shuffle(pair);
        // Adds 1 when the pair came out as B, A; a fair shuffle does this in about half of the
        // runs.
        swapped += pair[0] == 'B';
    }
    EXPECT_NEAR(swapped, kPairs / 2, 200);  // about 6 standard deviations

    std::map<std::string, int> seen;
    constexpr int kRuns = 6000;
    for (int i = 0; i < kRuns; ++i) {
        std::string s = "ABC";
        UIExtentions::Shuffle(s);
        ++seen[s];
    }
    // ABC has 3! = 6 orders, and each must turn up at least once.
    ASSERT_EQ(seen.size(), 6u);
    // Each order is expected 1000 times with a standard deviation of about 29, so 160 allows about
    // 5.5 of them: random runs rarely fail, but a clear bias does.
    for (const auto& [perm, n] : seen) EXPECT_NEAR(n, kRuns / 6, 160) << perm;
}
