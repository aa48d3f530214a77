#pragma once
// Small behaviours scene authors attach to UI objects: a press animation for buttons, width matching
// of the canvas on tall screens, a particle effect that hides itself, and the display cut-out marker.
#include "engine/core/engine.h"
#include "engine/ui/button.h"

namespace eng::ui {
class Animator;
}

// On each press of the button on its object, plays the state "Press" from the start on the
// object's animator (or the first animator below it). Only an object that has an animator of its
// own animates at all. A press still playing when the button is hidden (its screen closed on the
// press) ends at once, so the button does not come back half pressed.
class ButtonAnimation : public eng::ComponentT<ButtonAnimation> {
public:
    bool doAnimate = true;

    void awake() override;
    void start() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void OnPress();
    eng::ui::Animator* pressAnimator() const;
    eng::Ref<eng::ui::Button> thisButton;
    eng::NotificationToken pressToken_ = 0;
};

// On a canvas with a CanvasScaler: on screens taller than 1.86 (height / width) the UI scales by
// width (match factor 0), so nothing is cut off at the sides; otherwise the authored factor stays.
// A letterboxing scaler shows the whole reference area on every shape, and this changes nothing it
// shows.
class CanvasScaleSetter : public eng::ComponentT<CanvasScaleSetter> {
public:
    static constexpr float kTallAspect = 1.86f;
    void start() override;
};

// Each time its object becomes active, schedules hiding it `despawnDelay` seconds later (unless a
// hide is already scheduled: activating twice within the delay still hides it once, counted from
// the first activation).
class DespawnParticle : public eng::ComponentT<DespawnParticle> {
public:
    explicit DespawnParticle(float delay = 1.f) : despawnDelay(delay) {}
    void onEnable() override;
    void DesapwnParticle();
    float delay() const { return despawnDelay; }
    void setDelay(float d) { despawnDelay = d; }

private:
    float despawnDelay;
};

// Marks a screen laid out for a display cut-out; no behaviour.
class iPhoneNotchSupport : public eng::ComponentT<iPhoneNotchSupport> {};

// Lets layout files attach the four ({"type": "ButtonAnimation", "fields": {"doAnimate": true}},
// {"type": "DespawnParticle", "fields": {"despawnDelay": 0.5}}, "CanvasScaleSetter", "iPhoneNotchSupport").
void RegisterDecorativeLayoutTypes();
