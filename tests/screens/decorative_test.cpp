// The decorative behaviours on the headless engine.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/ui/layout.h"
#include "engine/ui/ui.h"
#include "screens/decorative.h"

using namespace eng::ui;

namespace {

std::shared_ptr<AnimationClip> pressClip() {
    auto clip = std::make_shared<AnimationClip>();
    clip->duration = 0.2f;
    clip->tween("", AnimProperty::LocalScale, {1, 1}, {0.9f, 0.9f});
    return clip;
}

class Decorative : public ::testing::Test {
protected:
    void SetUp() override { eng::Log::setEcho(false); }
    eng::Engine e;
};

}  // namespace

TEST_F(Decorative, ButtonAnimationPlaysPressOnlyWhenItsObjectHasAnAnimator) {
    eng::LogCapture log;
    auto* play = e.createObject("Play");
    auto* button = play->addComponent<Button>();
    play->addComponent<Animator>()->addState("Press", pressClip());
    play->addComponent<ButtonAnimation>();
    e.step(1.0 / 60);
    button->click();
    auto* anim = play->getComponent<Animator>();
    EXPECT_EQ(anim->currentState(), "Press");
    EXPECT_TRUE(log.contains(eng::LogLevel::Info, "Play"));
    e.advance(0.1);
    button->click();  // from the start again
    EXPECT_EQ(anim->stateTime(), 0);

    // Only a child has an animator: never animates.
    auto* other = e.createObject("Other");
    auto* otherButton = other->addComponent<Button>();
    auto* child = e.createObject("Icon", other);
    auto* childAnim = child->addComponent<Animator>();
    childAnim->addState("Press", pressClip());
    auto* ba = other->addComponent<ButtonAnimation>();
    e.step(1.0 / 60);
    EXPECT_FALSE(ba->doAnimate);
    otherButton->click();
    EXPECT_FALSE(childAnim->isPlaying());

    // Gone with its object's button still there: the press does not reach it.
    e.destroy(play->getComponent<ButtonAnimation>());
    e.step(1.0 / 60);
    button->click();
}

TEST_F(Decorative, CanvasScaleSetterMatchesWidthOnlyOnScreensTallerThan186) {
    struct Case {
        eng::Vec2 screen;
        float match;
    };
    const Case cases[] = {
        {{1080, 1920}, 0.5f},  // 1.78
        {{1000, 1860}, 0.5f},  // exactly 1.86
        {{1080, 2160}, 0.f},   // 2.0
        {{400, 600}, 0.5f},    // portrait window
        {{1280, 720}, 0.5f},   // landscape window
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y));
        eng::Engine fresh;
        fresh.setScreenSize(c.screen);
        auto* canvas = fresh.createObject("Canvas");
        canvas->addComponent<Canvas>();
        auto* scaler = canvas->addComponent<CanvasScaler>();
        scaler->setMatchWidthOrHeight(0.5f);
        canvas->addComponent<CanvasScaleSetter>();
        fresh.step(1.0 / 60);
        EXPECT_EQ(scaler->matchWidthOrHeight(), c.match);
        // Either way the whole 1080 design units of width fit in the window on tall screens.
        if (c.match == 0) {
            EXPECT_LE(1080 * scaler->scaleFactor(), c.screen.x + 0.5f);
        }

        // On the game's letterboxing scaler the setter changes nothing that shows: the whole
        // 1080 x 1920 layout fits every window shape.
        auto* boxed = fresh.createObject("Boxed");
        boxed->addComponent<Canvas>();
        auto* lb = boxed->addComponent<CanvasScaler>();
        lb->setMode(CanvasScaler::Mode::Letterbox);
        boxed->addComponent<CanvasScaleSetter>();
        fresh.step(1.0 / 60);
        EXPECT_LE(1080 * lb->scaleFactor(), c.screen.x + 0.5f);
        EXPECT_LE(1920 * lb->scaleFactor(), c.screen.y + 0.5f);
    }
}

TEST_F(Decorative, DespawnParticleHidesOnceADelayAfterTheFirstActivation) {
    auto* fx = e.createObject("CoinParticle");
    fx->setActive(false);
    fx->addComponent<DespawnParticle>(1.f);
    fx->setActive(true);
    e.advance(0.5);
    fx->setActive(false);
    fx->setActive(true);  // again within the delay
    e.advance(0.49);
    EXPECT_TRUE(fx->activeSelf());
    e.advance(0.02);
    EXPECT_FALSE(fx->activeSelf());
    e.advance(1.0);
    EXPECT_FALSE(fx->activeSelf());
    fx->setActive(true);  // a new activation schedules a new hide
    e.advance(1.01);
    EXPECT_FALSE(fx->activeSelf());
}

// The theme's press style, as the game's buttons take it: the style's behaviour is kept beside the
// button's own components, every press punches the scale, and hiding the button mid-press ends it.
TEST_F(Decorative, PressStyleAnimatesAButtonWithComponentsOfItsOwn) {
    RegisterDecorativeLayoutTypes();
    LayoutBuild b = buildLayout(R"({"name": "Screen", "children": [
        {"name": "Play", "rect": {"size": [400, 150]}, "style": ["primaryButton", "pressAnimation"],
         "components": [{"type": "iPhoneNotchSupport"}],
         "animator": {"clips": [{"name": "Exit", "duration": 0.2, "tracks": [{"property": "scale", "keys": [[0, 1, 1], [0.2, 0, 0]]}]}],
                      "transitions": [{"trigger": "Exit", "to": "Exit"}]}}]})",
                                "Press.json");
    ASSERT_TRUE(b.ok()) << (b.errors.empty() ? "" : b.errors[0].text());
    eng::Object* screen = e.instantiate(*b.root);
    eng::Object* play = screen->find("Play");
    ASSERT_NE(play->getComponent<ButtonAnimation>(), nullptr);
    EXPECT_NE(play->getComponent<iPhoneNotchSupport>(), nullptr);
    auto* anim = play->getComponent<Animator>();
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(anim->hasState("Press"));
    EXPECT_TRUE(anim->hasState("Exit"));  // the button's own clips join the style's
    e.step(1.0 / 60);

    auto* button = play->getComponent<Button>();
    button->click();
    e.step(1.0 / 60);
    EXPECT_LT(play->rect.localScale.x, 1.f);
    EXPECT_GE(play->rect.localScale.x, 0.94f);
    e.advance(0.2);
    EXPECT_EQ(play->rect.localScale, (eng::Vec2{1, 1}));

    // The screen closes on the press: the button is whole when it comes back.
    button->click();
    e.step(1.0 / 60);
    ASSERT_LT(play->rect.localScale.x, 1.f);
    screen->setActive(false);
    EXPECT_EQ(play->rect.localScale, (eng::Vec2{1, 1}));
    screen->setActive(true);
    e.step(1.0 / 60);
    EXPECT_EQ(play->rect.localScale, (eng::Vec2{1, 1}));

    // The button's own exit, triggered on the same press, takes over from the press.
    button->onClick.add([anim] { anim->setTrigger("Exit"); });
    button->click();
    e.advance(0.25);
    EXPECT_EQ(anim->currentState(), "Exit");
    EXPECT_EQ(play->rect.localScale, (eng::Vec2{0, 0}));
}
