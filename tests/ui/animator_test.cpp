/*
 * Checks that animation clips and single tweens move UI objects to exact values at exact times.
 * The fixture builds a dialog with a child panel and an Animator holding three states and two
 * triggered transitions. Tests start a state with play or setTrigger, advance time by hand with
 * engine->step, then read the results from the objects' rects and the canvas group. The last test
 * leaves the Animator alone and runs tweens directly on the panel.
 */
#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"

using namespace eng;
using namespace eng::ui;

class AnimatorTest : public uitest::UiTest {
protected:
    void SetUp() override {
        root = canvas();
        dialog = box(root, "Dialog", {0, 0}, {400, 400});
        panel = box(dialog, "Panel", {0, 0}, {100, 100});
        panel->addComponent<Image>();
        group = dialog->addComponent<CanvasGroup>();
        anim = dialog->addComponent<Animator>();

        auto open = std::make_shared<AnimationClip>();
        open->name = "Open";
        open->duration = 0.3f;
        // An empty path means the Animator's own object, and "Panel" its child of that name.
        // Opacity and rotation are single numbers, so only the first of each pair counts: {15, 0}
        // ends at 15 degrees.
        open->tween("", AnimProperty::LocalScale, {0.5f, 0.5f}, {1, 1}, Ease::OutBack)
            .tween("", AnimProperty::Opacity, {0, 0}, {1, 0})
            .tween("Panel", AnimProperty::AnchoredPosition, {0, -200}, {0, 35.5f}, Ease::InOutQuad)
            .tween("Panel", AnimProperty::Rotation, {0, 0}, {15, 0});
        auto close = std::make_shared<AnimationClip>();
        close->name = "Close";
        close->duration = 0.25f;
        close->tween("", AnimProperty::LocalScale, {1, 1}, {0.2f, 0.2f}, Ease::InQuad);
        auto idle = std::make_shared<AnimationClip>();
        idle->duration = 1;
        idle->loop = true;
        idle->tween("", AnimProperty::Rotation, {0, 0}, {360, 0});
        // The third argument names the state that follows when the clip ends. Open may name Idle
        // before Idle is added. Close names none, so playback stops after it.
        anim->addState("Open", open, "Idle").addState("Close", close).addState("Idle", idle);
        // "close" has no source state and applies from anywhere, even before anything has played;
        // "reopen" applies only from Close.
        anim->addTransition("close", "Close").addTransition("reopen", "Open", "Close");
    }
    Object* root = nullptr;
    Object* dialog = nullptr;
    Object* panel = nullptr;
    CanvasGroup* group = nullptr;
    Animator* anim = nullptr;
};

TEST_F(AnimatorTest, StatesByNameAndMissingStates) {
    EXPECT_TRUE(anim->hasState("Close"));
    EXPECT_FALSE(anim->hasState("close"));  // names are exact
    EXPECT_FALSE(anim->hasState("Press"));
    LogCapture log;
    EXPECT_FALSE(anim->play("Press"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "no state 'Press'"));
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_TRUE(anim->play("Open"));
    EXPECT_EQ(anim->currentState(), "Open");
    EXPECT_TRUE(anim->isPlaying());
    // The first frame shows at once.
    EXPECT_FLOAT_EQ(dialog->rect.localScale.x, 0.5f);
    // No step has run yet, so play itself must have applied the values at time 0.
    EXPECT_FLOAT_EQ(group->alpha(), 0.f);
}

TEST_F(AnimatorTest, ClipLandsExactlyOnItsEndValuesAtItsDuration) {
    anim->play("Open");
    // 0.3 s in awkward frame steps that do not sum exactly in floating point.
    double steps[] = {0.1, 0.1, 0.05, 0.03, 0.02};
    // The first four steps reach 0.28 s of 0.3. The panel's InOutQuad easing does not overshoot,
    // so y must stay below its end value until then.
    for (int i = 0; i < 4; ++i) {
        engine->step(steps[i]);
        EXPECT_EQ(anim->currentState(), "Open");
        EXPECT_LT(panel->rect.anchoredPosition.y, 35.5f);
    }
    engine->step(steps[4]);
    // Compared exactly, not nearly: the end values themselves must be set, whatever rounding the
    // summed steps carry.
    EXPECT_EQ(dialog->rect.localScale, (Vec2{1, 1}));
    EXPECT_EQ(group->alpha(), 1.f);
    EXPECT_EQ(panel->rect.anchoredPosition, (Vec2{0, 35.5f}));
    EXPECT_EQ(panel->rect.rotation, 15.f);
    // The open state hands over to the looping idle state.
    EXPECT_EQ(anim->currentState(), "Idle");
    engine->step(0.25);
    EXPECT_NEAR(dialog->rect.rotation, 90.f, 1e-3f);
    // A full turn takes 1 s, so 1.25 s wraps round to 0.25 s and 90 degrees again.
    engine->step(1.0);
    EXPECT_NEAR(dialog->rect.rotation, 90.f, 1e-3f);
    // Idle turns only the dialog, so the panel keeps what Open left.
    EXPECT_EQ(panel->rect.rotation, 15.f);
    EXPECT_TRUE(anim->isPlaying());
}

TEST_F(AnimatorTest, TriggersFollowTransitionsAndWaitWhenNoneApplies) {
    std::vector<std::string> finished;
    anim->onStateFinished.add([&](std::string s) { finished.push_back(s); });
    anim->setTrigger("reopen");  // only from Close: waits
    engine->step(0.1);
    EXPECT_EQ(anim->currentState(), "");
    EXPECT_TRUE(anim->isTriggerSet("reopen"));
    // Left set, it would fire as soon as Close became the current state.
    anim->resetTrigger("reopen");

    anim->setTrigger("close");
    engine->step(0.1);
    EXPECT_EQ(anim->currentState(), "Close");
    EXPECT_FALSE(anim->isTriggerSet("close"));
    // The step that took the trigger already counted towards the clip: 0.1 + 0.15 makes the full
    // 0.25 s.
    engine->step(0.15);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_EQ(dialog->rect.localScale, (Vec2{0.2f, 0.2f}));
    EXPECT_EQ(finished, std::vector<std::string>{"Close"});
    // Close has finished but is still the current state, so the transition from it applies.
    anim->setTrigger("reopen");
    engine->step(0.01);
    EXPECT_EQ(anim->currentState(), "Open");
}

TEST_F(AnimatorTest, PausedTimeHoldsTheClipAndAnimationKeepsFramesComing) {
    anim->play("Close");
    engine->setTimeScale(0);
    // Four times the clip's length, yet at time scale 0 none of it reaches the clip.
    engine->step(1.0);
    EXPECT_EQ(anim->currentState(), "Close");
    EXPECT_TRUE(anim->isPlaying());
    EXPECT_EQ(engine->secondsUntilNextWork(), 0);
    engine->setTimeScale(1);
    engine->step(0.25);
    EXPECT_FALSE(anim->isPlaying());
}

TEST_F(AnimatorTest, CopiesCarryStatesButNotPlayback) {
    anim->play("Close");
    // Copied while Close is playing, so a copy that took over playback would show up below.
    auto* copy = engine->instantiate(*dialog, root);
    auto* a2 = copy->getComponent<Animator>();
    ASSERT_NE(a2, nullptr);
    EXPECT_TRUE(a2->hasState("Open"));
    EXPECT_FALSE(a2->isPlaying());
    a2->play("Open");
    engine->step(0.3);
    // The clip is shared by name paths, so "Panel" must be looked up under the copy.
    EXPECT_EQ(copy->find("Panel")->rect.anchoredPosition, (Vec2{0, 35.5f}));
    EXPECT_EQ(panel->rect.anchoredPosition, (Vec2{0, 0}));  // the original's panel is not touched
}

TEST_F(AnimatorTest, TweensLandOnTargetAndReplaceEachOther) {
    int done = 0;
    // OutBack overshoots on its way, but the tween must still end exactly on the target and report
    // once.
    Tween::moveTo(*panel, {100, 50}, 0.5f, Ease::OutBack, [&] { ++done; });
    engine->step(0.2);
    EXPECT_TRUE(Tween::isTweening(*panel));
    engine->step(0.2);
    engine->step(0.1);
    EXPECT_EQ(panel->rect.anchoredPosition, (Vec2{100, 50}));
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(Tween::isTweening(*panel));

    // A second move of the same property takes over from the first.
    Tween::moveTo(*panel, {0, 0}, 1.f, Ease::Linear, [&] { done += 10; });
    engine->step(0.5);
    Tween::moveTo(*panel, {-50, 0}, 0.5f, Ease::Linear);
    // The first move would also have ended now, at {0, 0}. The position shows that it was
    // replaced, and done staying at 1 that its callback was dropped.
    engine->step(0.5);
    EXPECT_EQ(panel->rect.anchoredPosition, (Vec2{-50, 0}));
    EXPECT_EQ(done, 1);

    float seen = -1;
    Tween::value(*panel, 0, 100, 1.f, [&](float v) { seen = v; }, {Ease::Linear});
    // The setter runs at once with the start value, before any step.
    EXPECT_EQ(seen, 0);
    engine->step(0.5);
    EXPECT_NEAR(seen, 50, 1e-3f);
    // Passing true finishes the tween rather than leaving it at 50: the setter gets the end value.
    Tween::kill(*panel, true);
    EXPECT_EQ(seen, 100);
}
