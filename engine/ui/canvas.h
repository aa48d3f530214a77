#pragma once
// Canvas roots, their scaler, canvas groups and per-canvas tap receivers.
#include "engine/core/engine.h"
#include "engine/core/notification.h"
#include "engine/core/object.h"

#include <vector>

namespace eng::ui {

// Base of every UI component; the layout walk tells them apart by kind without casting each type.
class UiBehaviour : public Component {
public:
    enum class Kind : std::uint8_t { Other, Canvas, Scaler, Group, Graphic, Button, Layout, Element, Scroll, Tap };
    virtual Kind uiKind() const { return Kind::Other; }

protected:
    void dirty() const {
        if (object()) object()->markDirty();
    }
};

// Root of a UI tree drawn over the whole window. Canvases draw in ascending sort order (ties in scene
// order); a nested canvas belongs to its parent's layer unless it overrides sorting.
class Canvas : public ComponentT<Canvas, UiBehaviour> {
public:
    Kind uiKind() const override { return Kind::Canvas; }
    int sortOrder() const { return sortOrder_; }
    void setSortOrder(int s);
    bool overrideSorting() const { return overrideSorting_; }
    void setOverrideSorting(bool o);
    // Outermost canvas of its tree (no canvas above it).
    bool isRootCanvas() const;
    // Draws as its own layer: a root canvas, or a nested one that overrides sorting.
    bool isLayer() const { return overrideSorting_ || isRootCanvas(); }
    // Pixels per design unit: the scaler of the root canvas, 1 without one.
    float scaleFactor() const;
    Canvas* rootCanvas() const;

    void onEnable() override;
    void onDisable() override;
    // Enabled canvases on active objects, in the order they were enabled.
    static const std::vector<Canvas*>& enabledCanvases();

private:
    int sortOrder_ = 0;
    bool overrideSorting_ = false;
};

// Scales a root canvas from its reference resolution to the window.
//  - MatchWidthOrHeight: the width and height ratios are blended in log space by matchWidthOrHeight
//    (0 = match width, 1 = match height); the canvas takes the window's shape, so on a window of
//    another shape part of a layout made for the reference can fall outside it.
//  - Letterbox: the canvas is exactly the reference area, as large as fits whole and centred; the
//    bars beside or above it show the UI's clear colour and take no taps.
class CanvasScaler : public ComponentT<CanvasScaler, UiBehaviour> {
public:
    enum class Mode : std::uint8_t { MatchWidthOrHeight, Letterbox };

    Kind uiKind() const override { return Kind::Scaler; }
    Vec2 referenceResolution() const { return reference_; }
    void setReferenceResolution(Vec2 r);
    float matchWidthOrHeight() const { return match_; }
    void setMatchWidthOrHeight(float m);
    Mode mode() const { return mode_; }
    void setMode(Mode m);
    // Scale for the engine's current screen size.
    float scaleFactor() const;
    static float scaleFor(Vec2 screen, Vec2 reference, float match);
    // Where the canvas lies on the screen, in pixels: the whole screen, or the letterboxed frame.
    Rect frame() const;
    static Rect letterboxFrame(Vec2 screen, Vec2 reference);

private:
    Vec2 reference_{1080, 1920};
    float match_ = 0.5f;
    Mode mode_ = Mode::MatchWidthOrHeight;
};

// Opacity and interaction for a subtree. Alpha multiplies down the tree; interactable=false makes
// buttons below refuse taps; blocksRaycasts=false lets taps pass through the subtree.
class CanvasGroup : public ComponentT<CanvasGroup, UiBehaviour> {
public:
    Kind uiKind() const override { return Kind::Group; }
    float alpha() const { return alpha_; }
    void setAlpha(float a);
    bool interactable() const { return interactable_; }
    void setInteractable(bool i) { interactable_ = i; }
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void setBlocksRaycasts(bool b) { blocksRaycasts_ = b; }
    // Start fresh instead of inheriting the groups above.
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void setIgnoreParentGroups(bool i);

private:
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

// Hears every tap that lands inside its object's rectangle (on a canvas root: anywhere on the
// screen), whatever button takes it. Does not block taps itself.
class TapReceiver : public ComponentT<TapReceiver, UiBehaviour> {
public:
    TapReceiver() = default;
    // Handlers belong to the original's owners and are not copied.
    TapReceiver(const TapReceiver& o) : ComponentT(o) {}
    Kind uiKind() const override { return Kind::Tap; }
    Notification<> onTap;
    Vec2 lastTapPosition() const { return lastTap_; }  // window pixels
    void receive(Vec2 px) {
        lastTap_ = px;
        onTap.raise();
    }

private:
    Vec2 lastTap_;
};

}  // namespace eng::ui
