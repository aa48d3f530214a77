/*
 * Keeps a button's interactable and pressed state and shows it as a tint on a target graphic.
 * Changes of state end in refreshTint, which acts only in ColorTint mode. A tap enters through
 * click, which asks the canvas groups up the tree before raising onClick.
 */
#include "engine/ui/button.h"

namespace eng::ui {

// The pressed state is left out too, so a copy made mid-press starts released.
Button::Button(const Button& o)
    : ComponentT(o),
      normalColor(o.normalColor),
      pressedColor(o.pressedColor),
      disabledColor(o.disabledColor),
      pressedScale(o.pressedScale),
      interactable_(o.interactable_),
      transition_(o.transition_),
      target_(o.target_) {}

void Button::remap(const CloneMap& m) { m.remap(target_); }

void Button::setInteractable(bool i) {
    if (interactable_ == i) return;
    interactable_ = i;
    if (!i) pressed_ = false;
    refreshTint();
    dirty();
}

bool Button::isInteractableInHierarchy() const {
    if (!interactable_ || !isActiveAndEnabled()) return false;
    for (Object* o = object(); o; o = o->parent()) {
        bool stop = false;
        for (auto* g : o->getComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            if (!g->interactable()) return false;
            // Takes effect after this object's remaining groups are checked, so any of them can
            // still refuse.
            if (g->ignoreParentGroups()) stop = true;
        }
        if (stop) break;
    }
    return true;
}

Graphic* Button::targetGraphic() const {
    if (Graphic* g = target_.get()) return g;
    return object() ? obj().getComponent<Graphic>() : nullptr;
}

void Button::setTargetGraphic(Graphic* g) {
    // The old graphic would otherwise keep the last tint, as refreshTint only reaches the current
    // target.
    if (Graphic* old = targetGraphic(); old && old != g) old->setTint(Color::white());
    target_.reset(g);
    refreshTint();
}

void Button::setTransition(ButtonTransition t) {
    transition_ = t;
    // Leaving ColorTint must clear the tint here, because refreshTint then returns early.
    if (Graphic* g = targetGraphic(); g && t != ButtonTransition::ColorTint) g->setTint(Color::white());
    refreshTint();
    dirty();
}

bool Button::click() {
    if (!isInteractableInHierarchy()) return false;
    onClick.raise();
    return true;
}

void Button::setPressed(bool p) {
    if (pressed_ == p) return;
    pressed_ = p && interactable_;
    refreshTint();
    dirty();
}

void Button::refreshTint() {
    if (transition_ != ButtonTransition::ColorTint) return;
    Graphic* g = targetGraphic();
    if (!g) return;
    // Disabled wins over pressed.
    g->setTint(!interactable_ ? disabledColor : pressed_ ? pressedColor : normalColor);
}

void Button::onEnable() { refreshTint(); }

void Button::onDisable() {
    pressed_ = false;
    refreshTint();
}

}  // namespace eng::ui
