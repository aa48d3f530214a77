#pragma once
// Scroll view: the object is the viewport (clips what is under it); its content child moves.
#include "engine/ui/canvas.h"
#include "engine/ui/rect_layout.h"

namespace eng::ui {

class ScrollView : public ComponentT<ScrollView, UiBehaviour> {
public:
    ScrollView() = default;
    // Settings and the content reference are copied; onValueChanged handlers are not.
    ScrollView(const ScrollView& o)
        : ComponentT(o),
          vertical(o.vertical),
          horizontal(o.horizontal),
          inertia(o.inertia),
          decelerationRate(o.decelerationRate),
          scrollSensitivity(o.scrollSensitivity),
          content_(o.content_),
          clip_(o.clip_) {}
    Kind uiKind() const override { return Kind::Scroll; }

    Object* content() const { return content_.get(); }
    void setContent(Object* c);
    bool vertical = true;
    bool horizontal = false;
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second
    float scrollSensitivity = 60;     // design units per wheel notch
    bool clip() const { return clip_; }
    void setClip(bool c);

    // Vertical: 1 = top, 0 = bottom. Horizontal views (vertical off): 0 = left, 1 = right.
    float normalizedPosition() const;
    void setNormalizedPosition(float n);
    // Moves the content by design units (positive y shows what is further down).
    void scrollBy(Vec2 delta);
    Vec2 velocity() const { return velocity_; }
    bool dragging() const { return dragging_; }
    Notification<> onValueChanged;

    // Driven by the input dispatcher (window pixels).
    void beginDrag(Vec2 px);
    void dragTo(Vec2 px);
    void endDrag();
    void wheel(float notches);

    void update() override;
    void onDisable() override;
    void remap(const CloneMap& m) override;

private:
    // Allowed range of the content's anchored position on each axis (design units).
    void limits(Vec2& lo, Vec2& hi) const;
    void clampContent();
    Ref<Object> content_;
    bool clip_ = true;
    bool dragging_ = false;
    Vec2 lastDrag_;
    Vec2 velocity_;
    double lastDragTime_ = 0;
};

}  // namespace eng::ui
