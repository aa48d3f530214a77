/*
 * Follows one press at a time from pointer down to up and decides whether it is a tap or a scroll
 * drag. The constructor hooks process() to the engine's onBeforeUpdate, and process() passes the
 * frame's events to handle(). A down picks a candidate button and scroll view by hit test; moving
 * past the threshold drops the button and starts the drag, while an up without a drag notifies the
 * tap receivers and may click. The state between events is in down_, downPos_, dragging_, pressed_
 * and scroll_.
 */
#include "engine/ui/input_dispatcher.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/scroll_view.h"
#include "engine/ui/walk.h"

namespace eng::ui {
namespace {

std::vector<InputDispatcher*>& dispatchers() {
    static std::vector<InputDispatcher*> list;
    return list;
}

bool inRect(const Rect& r, Vec2 p) { return r.contains(p); }

// Overwrites hit as the walk goes on, so the last matching object wins; this relies on the walk
// visiting what is drawn on top later.
struct HitVisitor {
    Vec2 px;
    Object* hit = nullptr;
    bool enter(WalkNode& n) {
        if (n.hasClip && !inRect(n.clip, px)) return false;  // nothing below shows here
        // The object itself is passed over, but its children are still visited.
        if (!n.raycasts) return true;
        bool target = n.button != nullptr;
        for (int i = 0; i < n.ngraphics && !target; ++i) target = n.graphics[i]->raycastTarget();
        if (target && n.place.containsScreenPoint(px)) hit = n.obj;
        return true;
    }
    void leave(WalkNode&) {}
};

// Starts at the object itself and climbs; a disabled component is skipped and the search goes on
// above it.
template <typename T>
T* enabledInParents(Object* o) {
    for (; o; o = o->parent())
        for (auto* c : o->getComponents<T>())
            if (c->enabled()) return c;
    return nullptr;
}

}  // namespace

InputDispatcher::InputDispatcher(Engine& e) : engine_(e) {
    token_ = e.onBeforeUpdate.add([this] { process(); });
    dispatchers().push_back(this);
}

InputDispatcher::~InputDispatcher() {
    // The hook captures this, so it has to go before the object does.
    engine_.onBeforeUpdate.remove(token_);
    auto& d = dispatchers();
    d.erase(std::remove(d.begin(), d.end(), this), d.end());
}

InputDispatcher* InputDispatcher::current() {
    if (!Engine::hasCurrent()) return nullptr;
    Engine* e = &Engine::current();
    auto& d = dispatchers();
    // Searched from the back, so the newest dispatcher of the engine wins.
    for (auto it = d.rbegin(); it != d.rend(); ++it)
        if (&(*it)->engine_ == e) return *it;
    return nullptr;
}

void InputDispatcher::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    if (!e) {
        if (Button* b = pressed_.get()) b->setPressed(false);
        pressed_.reset();
        if (ScrollView* s = scroll_.get()) s->endDrag();
        scroll_.reset();
        down_ = dragging_ = false;
    }
}

Object* InputDispatcher::hitTest(Vec2 px) const {
    std::vector<Canvas*> layers;
    sortedLayers(engine_, layers);
    HitVisitor v{px};
    for (Canvas* c : layers) walkLayer(*c, v);
    return v.hit;
}

Button* InputDispatcher::buttonAt(Vec2 px) const {
    Object* hit = hitTest(px);
    return hit ? enabledInParents<Button>(hit) : nullptr;
}

Vec2 InputDispatcher::screenCenter(const Object& o) { return ui::screenCenter(o); }

void InputDispatcher::notifyTapReceivers(Vec2 px) {
    // Tests just the receiver's own rectangle, not what covers it, so one under a dialog hears the
    // tap too.
    for (TapReceiver* r : engine_.findObjectsOfType<TapReceiver>()) {
        if (!r->isActiveAndEnabled()) continue;
        if (placementOf(r->obj()).containsScreenPoint(px)) r->receive(px);
    }
}

bool InputDispatcher::tap(Object* o) {
    if (!enabled_ || !o || o->destroyed() || !o->activeInHierarchy()) return false;
    // Receivers are told before the button is looked up, so they hear the tap even when nothing
    // can be clicked.
    notifyTapReceivers(screenCenter(*o));
    Button* b = enabledInParents<Button>(o);
    return b && b->click();
}

bool InputDispatcher::tapAt(Vec2 px) {
    if (!enabled_) return false;
    // handle() returns nothing, so a click is recognised by the counter having moved.
    std::uint64_t before = clicks_;
    handle({PointerEvent::Type::Down, px, 0});
    handle({PointerEvent::Type::Up, px, 0});
    return clicks_ != before;
}

void InputDispatcher::process() {
    if (!enabled_) return;
    const auto& events = engine_.input().pointerEvents();
    // An event may run code that disables dispatch; the rest of the frame's events are then
    // dropped.
    for (size_t i = 0; i < events.size() && enabled_; ++i) handle(PointerEvent(events[i]));
}

void InputDispatcher::handle(const PointerEvent& ev) {
    if (!enabled_) return;
    switch (ev.type) {
        case PointerEvent::Type::Down: {
            // A second down without an up between them must not leave the first button looking
            // pressed.
            if (Button* b = pressed_.get()) b->setPressed(false);
            down_ = true;
            dragging_ = false;
            downPos_ = ev.position;
            Object* hit = hitTest(ev.position);
            Button* b = hit ? enabledInParents<Button>(hit) : nullptr;
            pressed_.reset(b && b->isInteractableInHierarchy() ? b : nullptr);
            if (Button* pb = pressed_.get()) pb->setPressed(true);
            ScrollView* s = hit ? enabledInParents<ScrollView>(hit) : nullptr;
            scroll_.reset(s && s->isActiveAndEnabled() ? s : nullptr);
            break;
        }
        case PointerEvent::Type::Move: {
            if (!down_) break;
            ScrollView* s = scroll_.get();
            if (s && !dragging_) {
                Vec2 d = ev.position - downPos_;
                // With the default 12, a move of (9, 9) is about 12.7 pixels and starts a drag;
                // exactly 12 does not.
                if (std::hypot(d.x, d.y) > dragThreshold) {
                    dragging_ = true;
                    if (Button* b = pressed_.get()) b->setPressed(false);
                    pressed_.reset();
                    // Begun at the down point, so the distance covered before the threshold is
                    // part of the drag.
                    s->beginDrag(downPos_);
                }
            }
            if (s && dragging_) {
                s->dragTo(ev.position);
            } else if (Button* b = pressed_.get()) {
                // Pressed look only while the finger stays on it (its own rect: moves come often).
                b->setPressed(placementOf(b->obj()).containsScreenPoint(ev.position));
            }
            break;
        }
        case PointerEvent::Type::Up: {
            if (!down_) break;
            down_ = false;
            if (dragging_) {
                dragging_ = false;
                if (ScrollView* s = scroll_.get()) s->endDrag();
                scroll_.reset();
                pressed_.reset();
                break;
            }
            scroll_.reset();
            Button* b = pressed_.get();
            // Emptied before the receivers and the click run, so code they call finds no press
            // under way.
            pressed_.reset();
            if (b) b->setPressed(false);
            notifyTapReceivers(ev.position);
            // Tested again after the receivers ran: the button must still be the one on top at the
            // release point.
            if (b && buttonAt(ev.position) == b && b->click()) ++clicks_;
            break;
        }
        case PointerEvent::Type::Wheel: {
            Object* hit = hitTest(ev.position);
            if (ScrollView* s = hit ? enabledInParents<ScrollView>(hit) : nullptr; s && s->isActiveAndEnabled())
                s->wheel(ev.wheel);
            break;
        }
    }
}

}  // namespace eng::ui
