/*
 * Keeps the static flag and the UI dispatcher in step: closing clears both, opening sets both. A
 * timed close also starts a named routine that opens them again later.
 */
#include "puzzle/input_manager.h"

#include "engine/ui/input_dispatcher.h"

namespace {
constexpr const char* kEnableRoutine = "EnableTouchAfterDelay";
}

bool InputManager::canInput(float delay, bool disableOnAvailable) {
    if (!isTouchAvailable) return false;
    // With false this is a pure query: the lock stays as it is and delay is not used.
    if (!disableOnAvailable) return true;
    isTouchAvailable = false;
    setDispatcherEnabled(false);
    restartEnableRoutine(delay);
    return true;
}

void InputManager::DisableTouch() {
    isTouchAvailable = false;
    setDispatcherEnabled(false);
}

void InputManager::DisableTouchForDelay(float delay) {
    isTouchAvailable = false;
    setDispatcherEnabled(false);
    restartEnableRoutine(delay);
}

void InputManager::EnableTouch() {
    isTouchAvailable = true;
    setDispatcherEnabled(true);
}

eng::Routine InputManager::EnableTouchAfterDelay(float delay) {
    co_await eng::wait_seconds(delay);
    EnableTouch();
}

void InputManager::restartEnableRoutine(float delay) {
    // Stopping by name makes the latest delay count: a 2 s close followed 1 s later by another
    // opens at 3 s, not at 2 s.
    stopRoutine(kEnableRoutine);
    // A routine cannot run on an inactive host; opening at once beats leaving input shut for good.
    if (!isActiveAndEnabled()) {
        EnableTouch();
        return;
    }
    startRoutine(EnableTouchAfterDelay(delay), kEnableRoutine);
}

void InputManager::setDispatcherEnabled(bool on) {
    eng::ui::InputDispatcher* d = eventSystem ? eventSystem : eng::ui::InputDispatcher::current();
    if (d) d->setEnabled(on);
}
