#pragma once
// Rectangle layout: where each UI object lands on screen. Authored rects are in design units with
// y up (anchors, pivot, anchored position, size delta, scale, rotation); the canvas root maps that
// space to window pixels (y down) through its scaler.
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace eng::ui {

// 2-D affine map: (x, y) -> (a*x + c*y + tx, b*x + d*y + ty).
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 applyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // this after o: (this * o)(p) == this(o(p)).
    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Affine inverse() const;
    // No rotation or shear (a flip is allowed).
    bool axisAligned() const { return b == 0 && c == 0; }
};

// A rectangle in an object's own space: design units, y up, origin at the pivot.
struct LocalRect {
    float x = 0, y = 0, w = 0, h = 0;
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + w, y + h}; }
    Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
};

// Where an object is: its own rectangle and the map from its space to window pixels.
struct Placement {
    Affine toScreen;
    LocalRect local;
    float scale = 1;  // pixels per design unit of the canvas it is on

    Rect screenRect() const;  // bounding box in window pixels, y down
    Vec2 screenCenter() const { return toScreen.apply(local.center()); }
    bool containsScreenPoint(Vec2 px) const;
    Vec2 screenToLocal(Vec2 px) const { return toScreen.inverse().apply(px); }
};

// Root of a canvas covering a screen of `screenPx` pixels at `scale` pixels per design unit.
Placement rootPlacement(Vec2 screenPx, float scale, Vec2 pivot = {0.5f, 0.5f});
// The same for a root drawn into part of the screen (a letterboxed canvas): `frame` in pixels.
Placement rootPlacement(Rect frame, float scale, Vec2 pivot = {0.5f, 0.5f});
// A child placed by its rect inside its parent's placement.
Placement childPlacement(const Placement& parent, const RectTransform& rt);
// Own rectangle of a rect inside a parent rectangle (without the transform).
LocalRect localRectIn(const LocalRect& parent, const RectTransform& rt, Vec2* pivotPosition = nullptr);

// Computed now from the canvas root down (layout groups on the way are applied first). Objects on
// no canvas are laid out against the whole screen at one pixel per unit.
Placement placementOf(const Object& o);
Rect worldRect(const Object& o);
Vec2 screenCenter(const Object& o);
// Size of the object's rectangle in design units.
Vec2 rectSize(const Object& o);
// Pixels per design unit for the canvas the object is on.
float canvasScaleOf(const Object& o);

// Setters that also ask for a redraw.
void setAnchoredPosition(Object& o, Vec2 p);
void setSizeDelta(Object& o, Vec2 s);
void setLocalScale(Object& o, Vec2 s);
void setRotation(Object& o, float degrees);
void setAnchors(Object& o, Vec2 min, Vec2 max);
void setPivot(Object& o, Vec2 pivot);
// Size in design units whatever the anchors (sets sizeDelta accordingly).
void setSize(Object& o, Vec2 size);

}  // namespace eng::ui
