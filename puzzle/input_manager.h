#pragma once
// The input lock: every guarded button handler asks canInput(0, true) first. An accepted press
// closes input (and the UI dispatcher) until the re-enable routine has run on a later frame, so a
// second tap or a back press in the same frame is refused.
#include "engine/core/engine.h"
#include "foundation/singleton.h"

namespace eng::ui {
class InputDispatcher;
}

class InputManager : public Singleton<InputManager> {
public:
    // The dispatcher that delivers taps; when not set by the scene, the engine's current one.
    eng::ui::InputDispatcher* eventSystem = nullptr;

    bool canInput(float delay, bool disableOnAvailable);
    void DisableTouch();
    void DisableTouchForDelay(float delay);
    void EnableTouch();
    // Waits `delay` seconds, then EnableTouch(); runs under its own name so it can be replaced.
    eng::Routine EnableTouchAfterDelay(float delay);

    // Whether taps are accepted right now (read-only view for tests and tools).
    static bool touchAvailable() { return isTouchAvailable; }

private:
    void setDispatcherEnabled(bool on);
    void restartEnableRoutine(float delay);
    static inline bool isTouchAvailable = true;
};
