// The particle emitter on the headless clock: what it spawns, when particles die, that runs repeat
// exactly, and that they are drawn inside the emitter's rectangle only.
#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"

using namespace eng;
using namespace eng::ui;

class ParticlesTest : public uitest::UiTest {
protected:
    // The object is made inactive before the component is added, so nothing plays until a test has
    // finished its settings and calls setActive(true). Equal lifetime bounds give each particle
    // exactly 0.5 s.
    ParticleEmitter* emitter(Object* parent, Vec2 size = {400, 400}) {
        auto* o = box(parent, "Fx", {0, 0}, size);
        o->setActive(false);
        auto* fx = o->addComponent<ParticleEmitter>();
        fx->settings.burst = 5;
        fx->settings.lifetime = {0.5f, 0.5f};
        return fx;
    }
};

TEST_F(ParticlesTest, ActivatingPlaysTheBurstAndParticlesDieAtTheEndOfTheirLives) {
    auto* fx = emitter(canvas());
    fx->obj().setActive(true);
    EXPECT_EQ(fx->particleCount(), 5u);
    // 24 frames of 0.02 s stop one frame short of the 0.5 s lifetime, so the next single frame
    // must remove the whole burst.
    engine->advance(0.48, 0.02);
    EXPECT_EQ(fx->particleCount(), 5u);
    engine->advance(0.02, 0.02);  // 0.5 s of life
    EXPECT_EQ(fx->particleCount(), 0u);
    EXPECT_FALSE(fx->isAlive());
}

TEST_F(ParticlesTest, RateEmitsForItsDurationUpToTheCap) {
    auto* fx = emitter(canvas());
    fx->settings.burst = 0;
    fx->settings.rate = 10;
    fx->settings.duration = 1;
    // A life of 5 s outlasts the 1.5 s played here, so the live count equals the number emitted:
    // 10 per second for 0.5 s gives 5, and the 1 s duration stops it at 10.
    fx->settings.lifetime = {5, 5};
    fx->obj().setActive(true);
    engine->advance(0.5, 0.05);
    EXPECT_EQ(fx->particleCount(), 5u);
    engine->advance(1.0, 0.05);  // emission stopped at 1 s
    EXPECT_EQ(fx->particleCount(), 10u);
    EXPECT_FALSE(fx->isEmitting());

    fx->settings.maxParticles = 3;
    fx->play();
    fx->emit(10);
    EXPECT_EQ(fx->particleCount(), 3u);
}

TEST_F(ParticlesTest, SameSeedAndFramesGiveTheSameParticlesAndHidingClearsThem) {
    auto* root = canvas();
    // The lambda returns the particle list by value, so the first result is a snapshot that stays
    // put while the second run advances the same engine.
    auto run = [&](ParticleEmitter* fx) {
        fx->settings.speed = {100, 600};
        fx->settings.gravity = {0, -500};
        fx->obj().setActive(true);
        engine->advance(0.2, 1.0 / 60);
        return fx->particles();
    };
    auto a = run(emitter(root));
    auto b = run(emitter(root));
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].position.x, b[i].position.x);
        EXPECT_EQ(a[i].position.y, b[i].position.y);
    }
    auto* fx = emitter(root);
    fx->obj().setActive(true);
    fx->obj().setActive(false);
    EXPECT_EQ(fx->particleCount(), 0u);
}

TEST_F(ParticlesTest, ParticlesAreDrawnInTheirColourInsideTheEmitterRectOnly) {
    auto* root = canvas();
    auto* fx = emitter(root, {200, 200});  // 100 x 100 px around the window centre (270, 480)
    fx->settings.burst = 1;
    fx->settings.speed = {0, 0};
    // 600 units are 300 px, wide enough to reach x = 215 if unclipped; the rect itself starts at x
    // = 220.
    fx->settings.size = {600, 600};  // larger than the rect: clipped to it
    fx->settings.startColor = fx->settings.endColor = Color::rgba8(255, 0, 0);
    fx->obj().setActive(true);
    engine->step(1.0 / 60);
    EXPECT_GT(target.pixel(270, 480).r, 250);
    EXPECT_GT(target.pixel(222, 432).r, 250);
    EXPECT_EQ(target.pixel(215, 480).r, 0);  // outside the rect
    EXPECT_EQ(target.pixel(270, 300).r, 0);
}
