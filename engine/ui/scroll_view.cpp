/*
 * Scrolls by changing the content's anchoredPosition inside the range that limits() derives from
 * the viewport and content rects. Drags, the wheel and inertia all go through scrollBy, which
 * moves first and clamps after. A drag runs beginDrag, dragTo, endDrag; the velocity measured in
 * dragTo is what update() glides on after release.
 */
#include "engine/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"

namespace eng::ui {

void ScrollView::setContent(Object* c) {
    content_.reset(c);
    dirty();
}

void ScrollView::setClip(bool c) {
    clip_ = c;
    dirty();
}

void ScrollView::remap(const CloneMap& m) { m.remap(content_); }

// Measures how far each content edge is from the viewport edge and adds that gap to the current
// position. Content 1000 high in a 400 high view, top aligned at y = 0, gives lo.y = 0 and hi.y =
// 600.
void ScrollView::limits(Vec2& lo, Vec2& hi) const {
    Object* c = content_.get();
    lo = hi = {0, 0};
    if (!c || !object()) return;
    LocalRect view = placementOf(obj()).local;
    Vec2 pivot;
    LocalRect cr = localRectIn(view, c->rect, &pivot);
    Vec2 p0 = c->rect.anchoredPosition;
    float sx = c->rect.localScale.x, sy = c->rect.localScale.y;
    // Scale acts about the pivot, so the edges are scaled as offsets from it.
    float top0 = pivot.y + (cr.y + cr.h) * sy, bottom0 = pivot.y + cr.y * sy;
    float left0 = pivot.x + cr.x * sx, right0 = pivot.x + (cr.x + cr.w) * sx;
    lo.y = p0.y + (view.y + view.h - top0);  // content top on the viewport top
    // Content shorter than the view would put hi below lo; the max collapses the range, pinning it
    // to the top and keeping std::clamp valid.
    hi.y = std::max(lo.y, p0.y + (view.y - bottom0));
    hi.x = p0.x + (view.x - left0);  // content left on the viewport left
    lo.x = std::min(hi.x, p0.x + (view.x + view.w - right0));
}

void ScrollView::clampContent() {
    Object* c = content_.get();
    if (!c) return;
    Vec2 lo, hi;
    limits(lo, hi);
    Vec2 p = c->rect.anchoredPosition;
    Vec2 q = p;
    if (vertical) q.y = std::clamp(p.y, lo.y, hi.y);
    if (horizontal) q.x = std::clamp(p.x, lo.x, hi.x);
    // Hitting a limit ends the glide on that axis.
    if (q.y != p.y) velocity_.y = 0;
    if (q.x != p.x) velocity_.x = 0;
    if (!(q == p)) {
        setAnchoredPosition(*c, q);
        onValueChanged.raise();
    }
}

float ScrollView::normalizedPosition() const {
    Object* c = content_.get();
    if (!c) return vertical ? 1.f : 0.f;
    Vec2 lo, hi;
    limits(lo, hi);
    Vec2 p = c->rect.anchoredPosition;
    // With y = 150 in a range of 0 to 600 this is 450 / 600 = 0.75. A range of almost nothing
    // reports the top instead of dividing by zero.
    if (vertical) return hi.y - lo.y > 1e-4f ? std::clamp((hi.y - p.y) / (hi.y - lo.y), 0.f, 1.f) : 1.f;
    return hi.x - lo.x > 1e-4f ? std::clamp((hi.x - p.x) / (hi.x - lo.x), 0.f, 1.f) : 0.f;
}

void ScrollView::setNormalizedPosition(float n) {
    Object* c = content_.get();
    if (!c) return;
    n = std::clamp(n, 0.f, 1.f);
    Vec2 lo, hi;
    limits(lo, hi);
    Vec2 p = c->rect.anchoredPosition;
    if (vertical)
        p.y = hi.y - n * (hi.y - lo.y);
    else
        p.x = hi.x - n * (hi.x - lo.x);
    velocity_ = {0, 0};
    setAnchoredPosition(*c, p);
    onValueChanged.raise();
}

void ScrollView::scrollBy(Vec2 delta) {
    Object* c = content_.get();
    if (!c) return;
    Vec2 p = c->rect.anchoredPosition;
    if (vertical) p.y += delta.y;
    if (horizontal) p.x += delta.x;
    setAnchoredPosition(*c, p);
    clampContent();
    onValueChanged.raise();
}

void ScrollView::beginDrag(Vec2 px) {
    dragging_ = true;
    lastDrag_ = px;
    velocity_ = {0, 0};
    lastDragTime_ = Engine::current().time().unscaledTime;
}

void ScrollView::dragTo(Vec2 px) {
    if (!dragging_ || !object()) return;
    Vec2 dpx = px - lastDrag_;
    lastDrag_ = px;
    Vec2 d = placementOf(obj()).toScreen.inverse().applyVector(dpx);
    Vec2 move{horizontal ? d.x : 0.f, vertical ? d.y : 0.f};
    double now = Engine::current().time().unscaledTime;
    double dt = now - lastDragTime_;
    lastDragTime_ = now;
    // Events closer together than this keep the previous velocity, as the quotient would explode.
    if (dt > 1e-4) velocity_ = {static_cast<float>(move.x / dt), static_cast<float>(move.y / dt)};
    // Comes after the velocity is set, so that clamping can still zero it at a limit.
    scrollBy(move);
}

void ScrollView::endDrag() {
    if (!dragging_) return;
    dragging_ = false;
    // A pointer that rested before release throws nothing.
    if (Engine::current().time().unscaledTime - lastDragTime_ > 0.1) velocity_ = {0, 0};
    if (!inertia) velocity_ = {0, 0};
}

void ScrollView::wheel(float notches) {
    if (vertical)
        scrollBy({0, -notches * scrollSensitivity});
    else
        scrollBy({notches * scrollSensitivity, 0});
}

void ScrollView::update() {
    if (dragging_ || !content_) return;
    float dt = static_cast<float>(Engine::current().time().unscaledDeltaTime);
    if (inertia && (std::fabs(velocity_.x) > 1 || std::fabs(velocity_.y) > 1) && dt > 0) {
        scrollBy({velocity_.x * dt, velocity_.y * dt});
        // The power makes the slowdown independent of frame rate: at 0.135, half a second keeps
        // about 0.37 of the speed.
        float k = std::pow(decelerationRate, dt);
        velocity_ = velocity_ * k;
        Engine::current().requestFrame();
    } else {
        velocity_ = {0, 0};
        // Also brings the content back into range when either rect has changed size while at rest.
        clampContent();
    }
}

void ScrollView::onDisable() {
    dragging_ = false;
    velocity_ = {0, 0};
}

}  // namespace eng::ui
