/*
 * Animates object properties and free float values over time. Tween's static functions queue items
 * on a Tweener component of the object, and its update() ages each item, applies the eased value
 * and finishes those whose time is up. Completion goes through finish(), which takes the item off
 * the list before calling user code. Frames are requested while items remain, so a waiting or
 * running tween keeps being updated.
 */
#include "engine/ui/tween.h"

#include <algorithm>
#include <atomic>

#include "engine/core/engine.h"

namespace eng::ui {
namespace {
// Incremented before use, so the first id is 1 and 0 stays free for the empty TweenHandle.
std::uint64_t g_nextTween = 0;

Tweener& tweenerOf(Object& o) {
    if (auto* t = o.getComponent<Tweener>()) return *t;
    return *o.addComponent<Tweener>();
}
}  // namespace

// The item is moved out and erased first, because the setter or onDone may start or kill tweens
// and so change the list. Without apply it is dropped silently: no end value, no onDone.
void Tweener::finish(size_t index, bool apply) {
    Item it = std::move(items[index]);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    if (apply) {
        if (it.custom) {
            if (it.setter) it.setter(it.to.x);
        } else if (object()) {
            applyProperty(obj(), it.property, it.to);
        }
        if (it.options.onDone) it.options.onDone();
    }
}

void Tweener::update() {
    if (items.empty()) return;
    const Time& t = Engine::current().time();
    // Holds ids, not indexes, since each finish() shifts the items behind it and callbacks can
    // change the list further.
    std::vector<size_t> done;
    for (size_t i = 0; i < items.size(); ++i) {
        Item& it = items[i];
        it.elapsed += static_cast<float>(it.options.unscaledTime ? t.unscaledDeltaTime : t.deltaTime);
        if (it.elapsed < it.options.delay) continue;
        if (!it.fromSet) {
            // Read only once the delay is over, so changes made to the property during the wait
            // become the starting point.
            if (!it.custom) it.from = readProperty(obj(), it.property);
            it.fromSet = true;
        }
        float local = it.elapsed - it.options.delay;
        // The small margin stops a rounding error from costing one more frame. It also catches a
        // zero duration with a delay, so the division below does not see 0.
        if (local + 1e-5f >= it.duration) {
            done.push_back(it.id);
            continue;
        }
        Vec2 v = lerp(it.from, it.to, applyEase(it.options.ease, local / it.duration));
        if (it.custom) {
            if (it.setter) it.setter(v.x);
        } else {
            applyProperty(obj(), it.property, v);
        }
    }
    // Finished ones land on their end values; their callbacks may start new tweens.
    for (auto id : done)
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].id == id) {
                // Searched afresh for each id; one that an earlier callback has already removed is
                // simply not found.
                finish(i, true);
                break;
            }
    if (!items.empty()) Engine::current().requestFrame();
}

void Tweener::onDisable() {
    // Tweens of a hidden object stop where they are, like the routines on it.
    items.clear();
}

// The replaced tween's onDone does not run. Custom items are left alone, and their property field,
// which is never set, is not looked at.
TweenHandle Tween::to(Object& o, AnimProperty p, Vec2 target, float seconds, TweenOptions opt) {
    Tweener& tw = tweenerOf(o);
    // A new tween of a property replaces the running one.
    tw.items.erase(std::remove_if(tw.items.begin(), tw.items.end(),
                                  [&](const Tweener::Item& i) { return !i.custom && i.property == p; }),
                   tw.items.end());
    Tweener::Item it;
    it.id = ++g_nextTween;
    it.property = p;
    it.to = target;
    it.duration = std::max(0.f, seconds);
    it.options = std::move(opt);
    // With neither duration nor delay the end value and onDone happen inside this call. The
    // returned id then matches no item, so killing it does nothing.
    if (it.duration <= 0 && it.options.delay <= 0) {
        applyProperty(o, p, target);
        if (it.options.onDone) it.options.onDone();
        return {it.id};
    }
    tw.items.push_back(std::move(it));
    if (Engine::hasCurrent()) Engine::current().requestFrame();
    return {tw.items.back().id};
}

TweenHandle Tween::moveTo(Object& o, Vec2 pos, float seconds, Ease e, std::function<void()> done) {
    return to(o, AnimProperty::AnchoredPosition, pos, seconds, TweenOptions(e).then(std::move(done)));
}
TweenHandle Tween::scaleTo(Object& o, Vec2 scale, float seconds, Ease e, std::function<void()> done) {
    return to(o, AnimProperty::LocalScale, scale, seconds, TweenOptions(e).then(std::move(done)));
}
TweenHandle Tween::rotateTo(Object& o, float degrees, float seconds, Ease e, std::function<void()> done) {
    // One-number properties travel in x, with y left at 0.
    return to(o, AnimProperty::Rotation, {degrees, 0}, seconds, TweenOptions(e).then(std::move(done)));
}
TweenHandle Tween::fadeTo(Object& o, float alpha, float seconds, Ease e, std::function<void()> done) {
    return to(o, AnimProperty::Opacity, {alpha, 0}, seconds, TweenOptions(e).then(std::move(done)));
}

// Nothing is replaced here, so several value tweens can run on one host.
TweenHandle Tween::value(Object& host, float from, float toValue, float seconds, std::function<void(float)> setter,
                         TweenOptions opt) {
    Tweener::Item it;
    it.id = ++g_nextTween;
    it.custom = true;
    it.setter = std::move(setter);
    it.from = {from, 0};
    it.to = {toValue, 0};
    it.fromSet = true;
    it.duration = std::max(0.f, seconds);
    it.options = std::move(opt);
    if (it.duration <= 0 && it.options.delay <= 0) {
        if (it.setter) it.setter(toValue);
        if (it.options.onDone) it.options.onDone();
        return {it.id};
    }
    // The setter gets the start value at once, even with a delay, and is not called again until
    // the delay has passed.
    if (it.setter) it.setter(from);
    Tweener& tw = tweenerOf(host);
    tw.items.push_back(std::move(it));
    if (Engine::hasCurrent()) Engine::current().requestFrame();
    return {tw.items.back().id};
}

// Runs until the list is empty, so with complete set a tween that an onDone starts on this object
// is finished too.
void Tween::kill(Object& o, bool complete) {
    auto* tw = o.getComponent<Tweener>();
    if (!tw) return;
    while (!tw->items.empty()) tw->finish(0, complete);
}

void Tween::kill(Object& o, TweenHandle h, bool complete) {
    auto* tw = o.getComponent<Tweener>();
    if (!tw) return;
    for (size_t i = 0; i < tw->items.size(); ++i)
        if (tw->items[i].id == h.id) {
            tw->finish(i, complete);
            return;
        }
}

// Tweens still waiting out their delay count as well.
bool Tween::isTweening(const Object& o) {
    auto* tw = o.getComponent<Tweener>();
    return tw && !tw->items.empty();
}

}  // namespace eng::ui
