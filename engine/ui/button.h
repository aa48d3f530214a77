#pragma once
// A tappable button: press handlers, an interactable flag and a pressed look.
#include "engine/core/notification.h"
#include "engine/ui/graphic.h"

namespace eng::ui {

enum class ButtonTransition { None, ColorTint, Scale };

class Button : public ComponentT<Button, UiBehaviour> {
public:
    Button() = default;
    // A copy keeps the look and flags; press handlers belong to the original's owners.
    Button(const Button& o);
    Kind uiKind() const override { return Kind::Button; }

    Notification<> onClick;

    bool interactable() const { return interactable_; }
    void setInteractable(bool i);
    // Own flag, active, enabled, and every canvas group above allowing interaction.
    bool isInteractableInHierarchy() const;

    // The graphic that takes the tint; the Graphic on the same object when not set.
    Graphic* targetGraphic() const;
    void setTargetGraphic(Graphic* g);

    ButtonTransition transition() const { return transition_; }
    void setTransition(ButtonTransition t);
    Color normalColor = Color::white();
    Color pressedColor = Color::rgba8(200, 200, 200);
    Color disabledColor = Color::rgba8(200, 200, 200, 128);
    float pressedScale = 0.95f;  // for ButtonTransition::Scale

    bool pressed() const { return pressed_; }
    // Raises onClick if interactable in the hierarchy; true if it did.
    bool click();
    // Set by the dispatcher while a pointer holds the button down.
    void setPressed(bool p);
    // Extra scale the layout applies while pressed (1 otherwise).
    float drawScale() const { return pressed_ && transition_ == ButtonTransition::Scale ? pressedScale : 1.f; }

    void onEnable() override;
    void onDisable() override;
    void remap(const CloneMap& m) override;

private:
    void refreshTint();
    bool interactable_ = true;
    bool pressed_ = false;
    ButtonTransition transition_ = ButtonTransition::ColorTint;
    Ref<Graphic> target_;
};

}  // namespace eng::ui
