/*
 * Drives small UI effects from the engine's lifecycle callbacks: a press restarts an animator
 * state, a canvas settles its scaling once at start, and a particle object switches itself off
 * after a delay. ButtonAnimation finds its button in awake, subscribes in start and unsubscribes
 * in onDestroy, so the subscription outlasts being disabled. The last function ties the names used
 * in layouts to the classes.
 */
#include "screens/decorative.h"

#include "engine/ui/animator.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout_schema.h"
#include "foundation/type_name.h"
#include "screens/ui_controller.h"

using eng::ui::Animator;

void ButtonAnimation::awake() {
    thisButton.reset(getComponent<eng::ui::Button>());
    // An animator further down does not count here, so the search in pressAnimator reaches the
    // children only if doAnimate is set again or the own animator goes away later.
    if (!getComponent<Animator>()) doAnimate = false;
}

void ButtonAnimation::start() {
    if (auto* b = thisButton.get()) pressToken_ = b->onClick.add([this] { OnPress(); });
}

void ButtonAnimation::onDestroy() {
    if (auto* b = thisButton.get(); b && pressToken_) b->onClick.remove(pressToken_);
}

Animator* ButtonAnimation::pressAnimator() const {
    Animator* anim = getComponent<Animator>();
    return anim ? anim : obj().getComponentInChildren<Animator>();
}

void ButtonAnimation::onDisable() {
    Animator* anim = doAnimate ? pressAnimator() : nullptr;
    // One step far longer than a press runs it to its end; other states are left alone.
    if (anim && anim->isPlaying() && anim->currentState() == "Press") anim->advance(1e6f);
}

void ButtonAnimation::OnPress() {
    if (!doAnimate) return;
    Animator* anim = pressAnimator();
    if (!anim) return;
    eng::Log::info(ObjectText(anim->object()));
    anim->play("Press", 0);
}

void CanvasScaleSetter::start() {
    float aspect;
    if (UIController::Exists()) {
        aspect = UIController::Instance()->screenAspect;
    } else {
        eng::Vec2 px = eng::engine().screenSize();
        // A zero width would give an endless ratio, so the authored factor stays.
        if (px.x <= 0) return;
        aspect = px.y / px.x;
    }
    // An upright 1080 x 1920 screen gives 1.78 and returns here; 1080 x 2400 gives 2.22 and goes
    // on.
    if (aspect <= kTallAspect) return;
    if (auto* scaler = getComponent<eng::ui::CanvasScaler>()) scaler->setMatchWidthOrHeight(0);
}

void DespawnParticle::onEnable() {
    if (!isInvoking("DesapwnParticle")) invoke("DesapwnParticle", despawnDelay, [this] { DesapwnParticle(); });
}

void DespawnParticle::DesapwnParticle() { obj().setActive(false); }

void RegisterDecorativeLayoutTypes() {
    using eng::ui::Schema;
    auto& r = eng::ui::LayoutRegistry::instance();
    r.add<ButtonAnimation>("ButtonAnimation",
                           [](Schema<ButtonAnimation>& s) { s.field("doAnimate", &ButtonAnimation::doAnimate); });
    r.add<CanvasScaleSetter>("CanvasScaleSetter", {});
    r.add<DespawnParticle>("DespawnParticle", [](Schema<DespawnParticle>& s) {
        s.custom("despawnDelay", "number", [](DespawnParticle& d, const eng::ui::FieldReader& f) {
            // A value that does not read as a number leaves the delay as constructed.
            if (auto v = f.number()) d.setDelay(static_cast<float>(*v));
        });
    });
    r.add<iPhoneNotchSupport>("iPhoneNotchSupport", {});
}
