#pragma once
// One-off tweens for game code: move, scale, rotate or fade an object, or drive any float.
//   eng::ui::Tween::moveTo(*tile, {0, 120}, 0.25f, eng::ui::Ease::OutBack);
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/ui/animator.h"

namespace eng::ui {

struct TweenHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

// TweenOptions(Ease::OutBack).after(0.2f).then([] { ... })
struct TweenOptions {
    TweenOptions(Ease e = Ease::OutQuad) : ease(e) {}
    Ease ease;
    float delay = 0;
    bool unscaledTime = false;
    std::function<void()> onDone;
    TweenOptions& after(float seconds) {
        delay = seconds;
        return *this;
    }
    TweenOptions& unscaled(bool u = true) {
        unscaledTime = u;
        return *this;
    }
    TweenOptions& then(std::function<void()> fn) {
        onDone = std::move(fn);
        return *this;
    }
};

// Runs the tweens of its object; added on demand by Tween.
class Tweener : public ComponentT<Tweener, UiBehaviour> {
public:
    Tweener() = default;
    Tweener(const Tweener&) : Tweener() {}  // running tweens are not copied
    void update() override;
    void onDisable() override;

    struct Item {
        std::uint64_t id;
        AnimProperty property;
        bool custom = false;
        std::function<void(float)> setter;  // custom value tweens
        Vec2 from, to;
        bool fromSet = false;
        float duration, elapsed = 0;
        TweenOptions options;
    };
    std::vector<Item> items;
    void finish(size_t index, bool apply);
};

class Tween {
public:
    // Tweens a property of `o` from its value when the tween starts (after the delay) to `target`.
    static TweenHandle to(Object& o, AnimProperty p, Vec2 target, float seconds, TweenOptions opt = {});
    static TweenHandle moveTo(Object& o, Vec2 pos, float seconds, Ease e = Ease::OutQuad,
                              std::function<void()> done = {});
    static TweenHandle scaleTo(Object& o, Vec2 scale, float seconds, Ease e = Ease::OutQuad,
                               std::function<void()> done = {});
    static TweenHandle rotateTo(Object& o, float degrees, float seconds, Ease e = Ease::OutQuad,
                                std::function<void()> done = {});
    static TweenHandle fadeTo(Object& o, float alpha, float seconds, Ease e = Ease::OutQuad,
                              std::function<void()> done = {});
    // Calls setter with values from..to; hosted on `host` (stops with it).
    static TweenHandle value(Object& host, float from, float to, float seconds, std::function<void(float)> setter,
                             TweenOptions opt = {});
    // Stops tweens; with complete=true they jump to their end values first (onDone runs).
    static void kill(Object& o, bool complete = false);
    static void kill(Object& o, TweenHandle h, bool complete = false);
    static bool isTweening(const Object& o);
};

}  // namespace eng::ui
