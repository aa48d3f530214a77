/*
 * Sizes and places a group's children along one axis, vertical or horizontal. Setters store an
 * option and call dirty(); contentSize() totals what the children need, while apply() measures
 * them, shares out free space and writes their rects. Both use laidOut() and
 * preferredLayoutSize(), so they count and measure the same children.
 */
#include "engine/ui/layout_group.h"

#include <algorithm>

namespace eng::ui {

void LayoutGroup::setPadding(Padding p) {
    padding_ = p;
    dirty();
}
void LayoutGroup::setSpacing(float s) {
    spacing_ = s;
    dirty();
}
void LayoutGroup::setChildAlignment(TextAnchor a) {
    alignment_ = a;
    dirty();
}
void LayoutGroup::setControlChildSize(bool width, bool height) {
    controlW_ = width;
    controlH_ = height;
    dirty();
}
void LayoutGroup::setChildForceExpand(bool width, bool height) {
    expandW_ = width;
    expandH_ = height;
    dirty();
}
void LayoutGroup::setFitContent(bool f) {
    fit_ = f;
    dirty();
}

namespace {

// A disabled LayoutElement excludes nothing: its ignoreLayout has no effect and the child is still
// placed.
bool laidOut(const Object& ch) {
    if (!ch.activeSelf() || ch.destroyed()) return false;
    auto* e = ch.getComponent<LayoutElement>();
    return !(e && e->enabled() && e->ignoreLayout);
}

}  // namespace

Vec2 preferredLayoutSize(const Object& child, const LocalRect& parentRect) {
    LocalRect cur = localRectIn(parentRect, child.rect);
    Vec2 s{cur.w, cur.h};
    if (auto* e = child.getComponent<LayoutElement>(); e && e->enabled()) {
        // Each axis is overridden separately, and 0 is a real size; only a negative value keeps
        // the current one.
        if (e->preferredWidth >= 0) s.x = e->preferredWidth;
        if (e->preferredHeight >= 0) s.y = e->preferredHeight;
    }
    return s;
}

float LayoutGroup::contentSize(const Object& self, const LocalRect& own) const {
    float total = vertical_ ? padding_.top + padding_.bottom : padding_.left + padding_.right;
    int n = 0;
    for (auto& chp : self.children()) {
        const Object& ch = *chp;
        if (!laidOut(ch)) continue;
        Vec2 pref = preferredLayoutSize(ch, own);
        LocalRect cur = localRectIn(own, ch.rect);
        bool control = vertical_ ? controlH_ : controlW_;
        float main = vertical_ ? (control ? pref.y : cur.h) : (control ? pref.x : cur.w);
        total += main;
        ++n;
    }
    // The guard keeps an empty group at its padding alone; without it, n = 0 would subtract one
    // spacing.
    if (n > 1) total += spacing_ * static_cast<float>(n - 1);
    return total;
}

bool LayoutGroup::apply(Object& self, const LocalRect& own) const {
    // Child sizes along and across the axis; small fixed buffer, larger groups fall back to the heap.
    struct Item {
        Object* obj;
        float main, cross, slot;
    };
    constexpr int kInline = 64;
    Item inlineItems[kInline];
    std::vector<Item> heap;
    Item* items = inlineItems;
    size_t count = 0;
    size_t kids = self.childCount();
    // Sized by all children, skipped ones included, so count can't run past the buffer.
    if (kids > kInline) {
        heap.resize(kids);
        items = heap.data();
    }
    const bool controlMain = vertical_ ? controlH_ : controlW_;
    const bool controlCross = vertical_ ? controlW_ : controlH_;
    const bool expandMain = vertical_ ? expandH_ : expandW_;
    const bool expandCross = vertical_ ? expandW_ : expandH_;
    float innerW = own.w - padding_.left - padding_.right;
    float innerH = own.h - padding_.top - padding_.bottom;
    float innerMain = vertical_ ? innerH : innerW, innerCross = vertical_ ? innerW : innerH;

    float used = 0;
    for (auto& chp : self.children()) {
        Object& ch = *chp;
        if (!laidOut(ch)) continue;
        Vec2 pref = preferredLayoutSize(ch, own);
        LocalRect cur = localRectIn(own, ch.rect);
        Item it{&ch, 0, 0, 0};
        it.main = vertical_ ? (controlMain ? pref.y : cur.h) : (controlMain ? pref.x : cur.w);
        float prefCross = vertical_ ? pref.x : pref.y, curCross = vertical_ ? cur.w : cur.h;
        // Force expand across the axis stretches a child only when the group also controls that
        // size.
        it.cross = controlCross ? (expandCross ? innerCross : prefCross) : curCross;
        used += it.main;
        items[count++] = it;
    }
    // Must come before count - 1, which would wrap around for an unsigned zero.
    if (count == 0) return false;
    used += spacing_ * static_cast<float>(count - 1);
    float extra = innerMain - used;
    for (size_t i = 0; i < count; ++i) {
        items[i].slot = items[i].main;
        // With 300 inside, two children of 100 and spacing 20, used is 220 and extra 80, so each
        // slot is 140. A controlled child grows to 140; an uncontrolled one stays 100 inside its
        // slot. Overflow never shrinks children.
        if (expandMain && extra > 0) {
            items[i].slot += extra / static_cast<float>(count);
            if (controlMain) items[i].main = items[i].slot;
        }
    }
    float total = used + (expandMain && extra > 0 ? extra : 0);
    // The anchor value is read as row * 3 + column: 5 gives column 2, row 1, so factors 1 across
    // and 0.5 down.
    int ha = static_cast<int>(alignment_) % 3, va = static_cast<int>(alignment_) / 3;
    float alignMain = vertical_ ? va * 0.5f : ha * 0.5f, alignCross = vertical_ ? ha * 0.5f : va * 0.5f;
    // Zero when expansion has used up the free space; negative on overflow unless alignMain is 0,
    // so centred children spill over both ends.
    float pos = (innerMain - total) * alignMain;

    bool changed = false;
    for (size_t i = 0; i < count; ++i) {
        Item& it = items[i];
        RectTransform& rt = it.obj->rect;
        float within = (it.slot - it.main) * alignMain;
        float crossOff = (innerCross - it.cross) * alignCross;
        float w = vertical_ ? it.cross : it.main, h = vertical_ ? it.main : it.cross;
        // Distances from the group's top-left corner, y down.
        float left = padding_.left + (vertical_ ? crossOff : pos + within);
        float top = padding_.top + (vertical_ ? pos + within : crossOff);
        Vec2 anchor{0, 1};
        Vec2 size{w, h};
        // The position is that of the pivot, with y up: top 10, height 40 and pivot.y 0.5 give
        // -30.
        Vec2 ap{left + rt.pivot.x * w, -top - (1 - rt.pivot.y) * h};
        // Writing only on a difference lets a repeat pass over settled children return false.
        if (!(rt.anchorMin == anchor) || !(rt.anchorMax == anchor) || !(rt.sizeDelta == size) ||
            !(rt.anchoredPosition == ap)) {
            rt.anchorMin = rt.anchorMax = anchor;
            rt.sizeDelta = size;
            rt.anchoredPosition = ap;
            changed = true;
        }
        pos += it.slot + spacing_;
    }
    return changed;
}

}  // namespace eng::ui
