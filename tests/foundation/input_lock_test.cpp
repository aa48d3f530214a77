/*
 * Drives the touch lock by hand-stepped engine time. A press accepted with the disabling flag
 * closes input until the next frame, a delay closes it for a given time, and DisableTouch closes
 * it until EnableTouch.
 */
#include <gtest/gtest.h>

#include "puzzle/input_manager.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

class InputLock : public ::testing::Test {
protected:
    // touchAvailable() is static, so a lock left closed by an earlier test could carry over.
    void SetUp() override { lock->EnableTouch(); }
    eng::Engine e;
    InputManager* lock = e.createObject("InputManager")->addComponent<InputManager>();
};

}  // namespace

TEST_F(InputLock, AcceptedPressClosesInputUntilTheNextFrame) {
    EXPECT_TRUE(lock->canInput(0, true));
    EXPECT_FALSE(lock->canInput(0, true));
    EXPECT_FALSE(InputManager::touchAvailable());
    e.step(kFrame);
    EXPECT_TRUE(lock->canInput(0, true));
}

TEST_F(InputLock, AskingWithoutDisablingNeverCloses) {
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(lock->canInput(0, false));
    EXPECT_TRUE(InputManager::touchAvailable());
}

TEST_F(InputLock, DisableForDelayHoldsForTheWholeDelay) {
    lock->DisableTouchForDelay(2);
    e.advance(1.0);
    EXPECT_FALSE(lock->canInput(0, true));
    e.advance(1.0 + kFrame);
    EXPECT_TRUE(lock->canInput(0, false));
}

TEST_F(InputLock, NewDelayReplacesThePendingOpening) {
    lock->DisableTouchForDelay(0.1f);
    lock->DisableTouchForDelay(1.0f);
    // The first delay would have opened input at 0.1 s; at 0.5 s it is still closed, and at 1.1 s
    // the second has opened it.
    e.advance(0.5);
    EXPECT_FALSE(InputManager::touchAvailable());
    e.advance(0.6);
    EXPECT_TRUE(InputManager::touchAvailable());
}

TEST_F(InputLock, DisableTouchStaysClosedUntilEnabled) {
    lock->DisableTouch();
    e.advance(5);
    EXPECT_FALSE(lock->canInput(0, true));
    lock->EnableTouch();
    EXPECT_TRUE(lock->canInput(0, true));
}
