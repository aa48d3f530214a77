#pragma once
// Vertical and horizontal layout groups: place the active children in sibling order.
#include "engine/ui/canvas.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/text.h"

namespace eng::ui {

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// Sizes a child asks of a layout group; ignoreLayout leaves the child where it is.
class LayoutElement : public ComponentT<LayoutElement, UiBehaviour> {
public:
    Kind uiKind() const override { return Kind::Element; }
    float preferredWidth = -1;  // < 0: the child's current width
    float preferredHeight = -1;
    bool ignoreLayout = false;
};

// Children are anchored to the group's top-left and placed along the axis. With control of a child
// size the group sets it (preferred size, or an equal share of the free space with force expand);
// without, the child keeps its own. fitContent grows or shrinks the group along its axis to fit.
class LayoutGroup : public UiBehaviour {
public:
    Kind uiKind() const override { return Kind::Layout; }
    bool vertical() const { return vertical_; }

    Padding padding() const { return padding_; }
    void setPadding(Padding p);
    float spacing() const { return spacing_; }
    void setSpacing(float s);
    TextAnchor childAlignment() const { return alignment_; }
    void setChildAlignment(TextAnchor a);
    bool controlChildWidth() const { return controlW_; }
    bool controlChildHeight() const { return controlH_; }
    void setControlChildSize(bool width, bool height);
    bool forceExpandWidth() const { return expandW_; }
    bool forceExpandHeight() const { return expandH_; }
    void setChildForceExpand(bool width, bool height);
    bool fitContent() const { return fit_; }
    void setFitContent(bool f);

    // Places the children for the group's own rectangle; true if any child rect changed.
    bool apply(Object& self, const LocalRect& own) const;
    // Size along the axis the children need (padding and spacing included), design units.
    float contentSize(const Object& self, const LocalRect& own) const;

protected:
    explicit LayoutGroup(bool vertical) : vertical_(vertical) {}
    bool vertical_;
    Padding padding_;
    float spacing_ = 0;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    bool controlW_ = false, controlH_ = false;
    bool expandW_ = false, expandH_ = false;
    bool fit_ = false;
};

class VerticalLayoutGroup : public ComponentT<VerticalLayoutGroup, LayoutGroup> {
public:
    VerticalLayoutGroup() : ComponentT(true) {}
};

class HorizontalLayoutGroup : public ComponentT<HorizontalLayoutGroup, LayoutGroup> {
public:
    HorizontalLayoutGroup() : ComponentT(false) {}
};

// Preferred size of a child for layout: its LayoutElement's, else its current size in the parent.
Vec2 preferredLayoutSize(const Object& child, const LocalRect& parentRect);

}  // namespace eng::ui
