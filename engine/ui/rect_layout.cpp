/*
 * Works out where UI objects land, from the canvas root down. A root placement turns design units
 * into pixels and flips y, childPlacement() composes a child's transform onto its parent's, and
 * finishNode() then applies groups, layout and clipping. A WalkNode must go through
 * collectComponents() before its placement is computed, because the later steps read its component
 * lists. Queries such as placementOf() redo the whole chain on each call, and fitting to content
 * on the way can change an object's sizeDelta.
 */
#include "engine/ui/rect_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <typeinfo>

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/walk.h"

namespace eng::ui {

Affine Affine::inverse() const {
    float det = a * d - b * c;
    // A zero scale on either axis makes det 0. Any point then maps to (-1e30, -1e30), so hit tests
    // on a collapsed object miss.
    if (det == 0 || !std::isfinite(det)) return {0, 0, 0, 0, -1e30f, -1e30f};  // maps everything far away
    float id = 1.f / det;
    Affine r{d * id, -b * id, -c * id, a * id, 0, 0};
    // The old translation goes through the inverted linear part and is negated, so that applying
    // the map and then its inverse returns the starting point.
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

Rect Placement::screenRect() const {
    // All four corners are needed: rotation can put any of them at an extreme, and the y flip
    // swaps top and bottom.
    Vec2 p[4] = {toScreen.apply({local.x, local.y}), toScreen.apply({local.x + local.w, local.y}),
                 toScreen.apply({local.x, local.y + local.h}), toScreen.apply({local.x + local.w, local.y + local.h})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, p[i].x);
        x1 = std::max(x1, p[i].x);
        y0 = std::min(y0, p[i].y);
        y1 = std::max(y1, p[i].y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Tests in local space, so a rotated object is hit by its true shape and not by the bounding box
// screenRect() returns.
bool Placement::containsScreenPoint(Vec2 px) const { return local.contains(screenToLocal(px)); }

Placement rootPlacement(Vec2 screenPx, float scale, Vec2 pivot) {
    return rootPlacement(Rect{0, 0, screenPx.x, screenPx.y}, scale, pivot);
}

Placement rootPlacement(Rect frame, float scale, Vec2 pivot) {
    // Zero would divide by zero below and a negative scale would mirror the canvas, so both become
    // one pixel per unit.
    if (scale <= 0) scale = 1;
    Placement p;
    float w = frame.w / scale, h = frame.h / scale;
    p.local = {-pivot.x * w, -pivot.y * h, w, h};
    // The local origin is the pivot and y is flipped. A 1080 x 1920 frame at (0, 0) with scale 2
    // and a centred pivot is 540 x 960 units; local (0, 0) lands on pixel (540, 960) and local y
    // 480 on the top row.
    p.toScreen = {scale, 0, 0, -scale, frame.x + pivot.x * frame.w, frame.y + frame.h * (1 - pivot.y)};
    p.scale = scale;
    return p;
}

LocalRect localRectIn(const LocalRect& parent, const RectTransform& rt, Vec2* pivotPosition) {
    float ax0 = parent.x + parent.w * rt.anchorMin.x, ay0 = parent.y + parent.h * rt.anchorMin.y;
    float ax1 = parent.x + parent.w * rt.anchorMax.x, ay1 = parent.y + parent.h * rt.anchorMax.y;
    // Equal anchors leave sizeDelta as the size; separate ones stretch with the parent. In a
    // parent 400 wide, anchors 0 and 1 with sizeDelta -40 give a width of 360.
    float w = (ax1 - ax0) + rt.sizeDelta.x, h = (ay1 - ay0) + rt.sizeDelta.y;
    // This position is in the parent's space, while the returned rectangle is in the object's own
    // space with the pivot at its origin.
    if (pivotPosition)
        *pivotPosition = {lerp(ax0, ax1, rt.pivot.x) + rt.anchoredPosition.x,
                          lerp(ay0, ay1, rt.pivot.y) + rt.anchoredPosition.y};
    return {-rt.pivot.x * w, -rt.pivot.y * h, w, h};
}

Placement childPlacement(const Placement& parent, const RectTransform& rt) {
    Placement p;
    Vec2 pos;
    p.local = localRectIn(parent.local, rt, &pos);
    Affine local{rt.localScale.x, 0, 0, rt.localScale.y, pos.x, pos.y};
    if (rt.rotation != 0) {
        float r = rt.rotation * 3.14159265358979f / 180.f;
        float cs = std::cos(r), sn = std::sin(r);
        // Scales along the object's own axes first and then turns, both about the pivot. Positive
        // degrees turn counter-clockwise while y is up.
        local = {cs * rt.localScale.x, sn * rt.localScale.x, -sn * rt.localScale.y, cs * rt.localScale.y, pos.x, pos.y};
    }
    p.toScreen = parent.toScreen * local;
    // Stays the canvas's pixels per unit; localScale is carried by toScreen alone.
    p.scale = parent.scale;
    return p;
}

// --- walk ---

UiBehaviour* asUi(Component* c) {
    // dynamic_cast costs tens of nanoseconds (type names are compared as strings); the walk asks for
    // thousands of components a frame, so the answer is remembered per concrete type.
    struct Slot {
        const std::type_info* type = nullptr;
        bool ui = false;
    };
    static Slot cache[512];
    const std::type_info* t = &typeid(*c);
    // Two types that share a slot only evict each other, because the stored pointer is compared
    // before the answer is used.
    Slot& s = cache[(reinterpret_cast<std::uintptr_t>(t) >> 4) & 511];
    if (s.type != t) {
        s.type = t;
        s.ui = dynamic_cast<UiBehaviour*>(c) != nullptr;
    }
    return s.ui ? static_cast<UiBehaviour*>(c) : nullptr;
}

// Adds to whatever n already holds, so n must be fresh. For canvas, button and scroll the first
// enabled component wins.
void collectComponents(Object& o, WalkNode& n) {
    n.obj = &o;
    for (auto& cp : o.components()) {
        Component* c = cp.get();
        if (!c->enabled() || c->destroyed()) continue;
        auto* u = asUi(c);
        if (!u) continue;
        // A group or layout past this limit has no effect, since finishNode() looks only at comps.
        if (n.ncomps < WalkNode::kMaxComps) n.comps[n.ncomps++] = u;
        switch (u->uiKind()) {
            case UiBehaviour::Kind::Canvas:
                if (!n.canvas) n.canvas = static_cast<Canvas*>(u);
                break;
            case UiBehaviour::Kind::Graphic:
                if (n.ngraphics < 4) n.graphics[n.ngraphics++] = static_cast<Graphic*>(u);
                break;
            case UiBehaviour::Kind::Button:
                if (!n.button) n.button = static_cast<Button*>(u);
                break;
            case UiBehaviour::Kind::Scroll:
                if (!n.scroll) n.scroll = static_cast<ScrollView*>(u);
                break;
            default: break;
        }
    }
}

namespace {

// True while a DrawingScope is alive; only then do placements include a button's press shrink.
bool g_drawing = false;

Rect intersect(Rect a, Rect b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    // Rectangles that do not meet give zero width or height, not a negative size.
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

void pressScale(const WalkNode& n, Placement& p) {
    // Only the picture shrinks: taps keep the button's full size, so a release near its edge counts.
    if (!n.button || !g_drawing) return;
    float s = n.button->drawScale();
    // Shrinks about the pivot, the local origin. Children are composed onto this placement and
    // shrink with it.
    if (s != 1) p.toScreen = p.toScreen * Affine{s, 0, 0, s, 0, 0};
}

// Groups, clip and layout once the placement is known.
void finishNode(WalkNode& n, const WalkNode* parent) {
    // Runs in component order. Under a parent alpha of 0.5, a group of 0.5 gives 0.25, or 0.5 if
    // it ignores parent groups.
    for (int i = 0; i < n.ncomps; ++i) {
        UiBehaviour* u = n.comps[i];
        if (u->uiKind() == UiBehaviour::Kind::Group) {
            auto* g = static_cast<CanvasGroup*>(u);
            if (g->ignoreParentGroups()) {
                n.alpha = g->alpha();
                n.interactable = g->interactable();
                n.raycasts = g->blocksRaycasts();
            } else {
                n.alpha *= g->alpha();
                n.interactable = n.interactable && g->interactable();
                n.raycasts = n.raycasts && g->blocksRaycasts();
            }
        } else if (u->uiKind() == UiBehaviour::Kind::Layout) {
            auto* lg = static_cast<LayoutGroup*>(u);
            if (lg->fitContent()) {
                float need = lg->contentSize(*n.obj, n.place.local);
                float have = lg->vertical() ? n.place.local.h : n.place.local.w;
                // One unit of sizeDelta is one unit of size whatever the anchors, so have 300 and
                // need 340 adds 40. The tolerance keeps rounding noise from rewriting the rect on
                // each pass.
                if (std::fabs(need - have) > 1e-3f) {
                    (lg->vertical() ? n.obj->rect.sizeDelta.y : n.obj->rect.sizeDelta.x) += need - have;
                    if (parent) {
                        n.place = childPlacement(parent->place, n.obj->rect);
                        // childPlacement() starts again from the rect, so the press shrink must be
                        // put back.
                        pressScale(n, n.place);
                    }
                }
            }
            // Comes after fitting, so children are arranged in the final size.
            lg->apply(*n.obj, n.place.local);
        }
    }
    // Clips last, because fitting may have resized the rectangle. A nested scroll view can only
    // narrow the clip it inherits.
    if (n.scroll && n.scroll->clip()) {
        Rect r = n.place.screenRect();
        n.clip = n.hasClip ? intersect(n.clip, r) : r;
        n.hasClip = true;
        n.clipsChildren = true;
    }
}

// Topmost enabled canvas at or above o.
Object* canvasRootOf(const Object& o) {
    Object* top = nullptr;
    for (Object* p = const_cast<Object*>(&o); p; p = p->parent())
        if (auto* c = p->getComponent<Canvas>(); c && c->enabled()) top = p;
    return top;
}

float scalerScale(const Object& root) {
    auto* s = root.getComponent<CanvasScaler>();
    return s && s->enabled() ? s->scaleFactor() : 1.f;
}

Vec2 currentScreen() { return Engine::hasCurrent() ? Engine::current().screenSize() : Vec2{1080, 1920}; }

}  // namespace

void computeNode(const WalkNode& parent, Object& o, WalkNode& n) {
    n.obj = &o;
    n.alpha = parent.alpha;
    n.interactable = parent.interactable;
    n.raycasts = parent.raycasts;
    n.hasClip = parent.hasClip;
    n.clip = parent.clip;
    n.place = childPlacement(parent.place, o.rect);
    pressScale(n, n.place);
    finishNode(n, &parent);
}

static void rootNode(Object& o, WalkNode& n) {
    n.obj = &o;
    auto* s = o.getComponent<CanvasScaler>();
    Vec2 screen = currentScreen();
    if (s && s->enabled() && s->mode() == CanvasScaler::Mode::Letterbox) {
        Rect frame = s->frame();
        n.place = rootPlacement(frame, s->scaleFactor(), o.rect.pivot);
        if (frame.w < screen.x || frame.h < screen.y) {
            // Nothing of the canvas shows, or takes a tap, in the bars around its frame.
            n.hasClip = true;
            n.clip = frame;
            n.clipsChildren = true;
        }
    } else {
        n.place = rootPlacement(screen, scalerScale(o), o.rect.pivot);
    }
    finishNode(n, nullptr);
}

// Collects the chain from target up to the root, then computes it downwards, since a placement
// needs its parent's. Returns false when no enabled canvas is found, but out is filled either way.
bool nodeOf(const Object& target, WalkNode& out) {
    constexpr int kMax = 256;
    Object* chain[kMax];
    int depth = 0;
    Object* root = canvasRootOf(target);
    for (Object* p = const_cast<Object*>(&target); p && depth < kMax; p = p->parent()) {
        chain[depth++] = p;
        // Ancestors above the topmost canvas add nothing to the placement.
        if (p == root) break;
    }
    WalkNode cur;
    int i = depth - 1;
    if (root) {
        collectComponents(*chain[i], cur);
        rootNode(*chain[i], cur);
    } else {
        WalkNode screen;
        screen.place = rootPlacement(currentScreen(), 1);
        collectComponents(*chain[i], cur);
        computeNode(screen, *chain[i], cur);
    }
    for (--i; i >= 0; --i) {
        WalkNode next;
        collectComponents(*chain[i], next);
        computeNode(cur, *chain[i], next);
        cur = next;
    }
    out = cur;
    return root != nullptr;
}

bool layerRootNode(Canvas& c, WalkNode& n) {
    Object& o = c.obj();
    // A root canvas is placed from the screen directly; a nested one needs the transforms, groups
    // and clips of its ancestors.
    if (c.isRootCanvas()) {
        collectComponents(o, n);
        rootNode(o, n);
        return true;
    }
    return nodeOf(o, n);
}

// Needs n.place and the inherited values set beforehand. Not for a node computeNode() has
// finished: group alpha would be multiplied in twice.
void applyLayout(WalkNode& n, const WalkNode* parent) { finishNode(n, parent); }

// Remembers the earlier value, so an inner scope ending does not switch off an outer one.
DrawingScope::DrawingScope() : previous_(g_drawing) { g_drawing = true; }
DrawingScope::~DrawingScope() { g_drawing = previous_; }

// --- queries ---

Placement placementOf(const Object& o) {
    WalkNode n;
    nodeOf(o, n);
    return n.place;
}

Rect worldRect(const Object& o) { return placementOf(o).screenRect(); }
Vec2 screenCenter(const Object& o) { return placementOf(o).screenCenter(); }

Vec2 rectSize(const Object& o) {
    auto p = placementOf(o);
    return {p.local.w, p.local.h};
}

float canvasScaleOf(const Object& o) {
    Object* root = canvasRootOf(o);
    return root ? scalerScale(*root) : 1.f;
}

void setAnchoredPosition(Object& o, Vec2 p) {
    // Writing the same value again asks for no redraw, so callers may set it every frame.
    if (o.rect.anchoredPosition == p) return;
    o.rect.anchoredPosition = p;
    o.markDirty();
}
void setSizeDelta(Object& o, Vec2 s) {
    if (o.rect.sizeDelta == s) return;
    o.rect.sizeDelta = s;
    o.markDirty();
}
void setLocalScale(Object& o, Vec2 s) {
    if (o.rect.localScale == s) return;
    o.rect.localScale = s;
    o.markDirty();
}
void setRotation(Object& o, float degrees) {
    if (o.rect.rotation == degrees) return;
    o.rect.rotation = degrees;
    o.markDirty();
}
// Leaves sizeDelta and anchoredPosition alone, so the rectangle can move or change size.
void setAnchors(Object& o, Vec2 min, Vec2 max) {
    o.rect.anchorMin = min;
    o.rect.anchorMax = max;
    o.markDirty();
}
// anchoredPosition places the pivot, so changing the pivot moves the rectangle: from 0 to 1 in x,
// one 100 wide shifts 100 to the left.
void setPivot(Object& o, Vec2 pivot) {
    o.rect.pivot = pivot;
    o.markDirty();
}
void setSize(Object& o, Vec2 size) {
    Vec2 parentSize{0, 0};
    if (o.parent()) parentSize = rectSize(*o.parent());
    Vec2 span{(o.rect.anchorMax.x - o.rect.anchorMin.x) * parentSize.x,
              (o.rect.anchorMax.y - o.rect.anchorMin.y) * parentSize.y};
    // Undoes the sum in localRectIn(): a width of 360 across a 400 span stores -40. Without a
    // parent the span is zero and sizeDelta is the size itself.
    setSizeDelta(o, {size.x - span.x, size.y - span.y});
}

}  // namespace eng::ui
