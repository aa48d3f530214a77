#pragma once
// Turns pointer events into button taps, scroll drags and tap-receiver notifications. Runs on the
// engine's onBeforeUpdate. A tap is a pointer down and up on the same top-most interactable button.
#include <cstdint>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/button.h"

namespace eng::ui {

class ScrollView;

class InputDispatcher {
public:
    explicit InputDispatcher(Engine& e);
    ~InputDispatcher();
    InputDispatcher(const InputDispatcher&) = delete;
    InputDispatcher& operator=(const InputDispatcher&) = delete;

    // The dispatcher of the current engine's UI, or nullptr when none is attached.
    static InputDispatcher* current();

    bool enabled() const { return enabled_; }
    // Disabled: pointer events are ignored and a press in progress is dropped.
    void setEnabled(bool e);

    // Top-most object under a window pixel that takes taps (raycast graphic or button), walking
    // canvases by sort order and children in sibling order; nullptr if none.
    Object* hitTest(Vec2 px) const;
    // The button a tap at this pixel would reach (may be non-interactable), or nullptr.
    Button* buttonAt(Vec2 px) const;
    // Programmatic tap on an object's button (or the object's first button above it): clicks it if
    // it is active and interactable and dispatch is enabled; tap receivers hear it at its centre.
    bool tap(Object* o);
    // A pointer down and up at a pixel, through the normal path.
    bool tapAt(Vec2 px);
    static Vec2 screenCenter(const Object& o);

    // Handles the events of the current frame (called from onBeforeUpdate).
    void process();
    void handle(const PointerEvent& ev);

    Button* pressedButton() const { return pressed_.get(); }
    // Buttons clicked through pointer events so far.
    std::uint64_t clicks() const { return clicks_; }
    float dragThreshold = 12;  // pixels before a press turns into a scroll drag

private:
    void notifyTapReceivers(Vec2 px);
    Engine& engine_;
    NotificationToken token_ = 0;
    bool enabled_ = true;
    bool down_ = false;
    Vec2 downPos_;
    Ref<Button> pressed_;
    Ref<ScrollView> scroll_;
    bool dragging_ = false;
    std::uint64_t clicks_ = 0;
};

}  // namespace eng::ui
