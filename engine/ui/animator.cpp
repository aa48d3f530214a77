/*
 * Evaluates keyframed clips and writes the values into UI objects, steered by named states and
 * triggers. Each frame update() passes the scaled or unscaled delta to advance(), which lets a
 * pending trigger switch state, moves the clock and samples the clip onto the object and those
 * below it. Every way into a state ends in enter(), which applies the first pose at once. A
 * running clip asks the engine for another frame after each step, and stops asking when it ends.
 * States are looked up by name at each use.
 */
#include "engine/ui/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_layout.h"

namespace eng::ui {

// Clamping first makes both ends exact whatever rounding the curves have. Between them the back
// curves leave the range: OutBack at 0.5 gives about 1.09.
float applyEase(Ease e, float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    constexpr float kPi = 3.14159265358979f;
    // c3 - c1 = 1 is what makes InBack arrive at 1 and OutBack start from 0.
    constexpr float c1 = 1.70158f, c3 = c1 + 1;
    switch (e) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        // The InOut curves join two halves that meet at 0.5: here 2 * 0.25 on one side and 1 - 1 /
        // 2 on the other.
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1 - std::pow(1 - t, 3.f);
        case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
        case Ease::InSine: return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InBack: return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack: return 1 + c3 * std::pow(t - 1, 3.f) + c1 * std::pow(t - 1, 2.f);
    }
    return t;
}

void applyProperty(Object& o, AnimProperty p, Vec2 v) {
    switch (p) {
        case AnimProperty::AnchoredPosition: setAnchoredPosition(o, v); break;
        case AnimProperty::LocalScale: setLocalScale(o, v); break;
        case AnimProperty::Rotation: setRotation(o, v.x); break;
        case AnimProperty::SizeDelta: setSizeDelta(o, v); break;
        // An object with neither component is left alone, and readProperty() reports it as 1,
        // fully opaque.
        case AnimProperty::Opacity:
            if (auto* g = o.getComponent<CanvasGroup>())
                g->setAlpha(v.x);
            else if (auto* gr = o.getComponent<Graphic>())
                gr->setAlpha(v.x);
            break;
    }
}

Vec2 readProperty(const Object& o, AnimProperty p) {
    switch (p) {
        case AnimProperty::AnchoredPosition: return o.rect.anchoredPosition;
        case AnimProperty::LocalScale: return o.rect.localScale;
        case AnimProperty::Rotation: return {o.rect.rotation, 0};
        case AnimProperty::SizeDelta: return o.rect.sizeDelta;
        case AnimProperty::Opacity:
            if (auto* g = o.getComponent<CanvasGroup>()) return {g->alpha(), 0};
            if (auto* gr = o.getComponent<Graphic>()) return {gr->color().a, 0};
            return {1, 0};
    }
    return {};
}

// Needs the keys sorted by time, as add() leaves them. With keys 0 at 0 s and 10 at 2 s (OutQuad),
// t = 1 gives u = 0.5, eased to 0.75, so 7.5.
Vec2 AnimationTrack::sample(float t) const {
    if (keys.empty()) return {};
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        const Keyframe& a = keys[i];
        const Keyframe& b = keys[i + 1];
        // The strict comparison lets two keys share a time to make a jump: at exactly that time
        // the later of the two holds.
        if (t < b.time) {
            float span = b.time - a.time;
            float u = span > 0 ? (t - a.time) / span : 1.f;
            return lerp(a.value, b.value, applyEase(b.ease, u));
        }
    }
    // Only a NaN t gets here, since it fails each comparison above.
    return keys.back().value;
}

// The sort is stable so that keys with equal times keep the order given, which decides the
// direction of a jump.
AnimationClip& AnimationClip::add(std::string path, AnimProperty p, std::vector<Keyframe> keys) {
    std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    tracks.push_back({std::move(path), p, std::move(keys)});
    return *this;
}

// The end key takes the duration as it is now, so set it before calling; a later change does not
// move the key.
AnimationClip& AnimationClip::tween(std::string path, AnimProperty p, Vec2 from, Vec2 to, Ease ease) {
    return add(std::move(path), p, {{0, from, Ease::Linear}, {duration, to, ease}});
}

float AnimationClip::length() const {
    if (duration > 0) return duration;
    float l = 0;
    for (auto& t : tracks)
        if (!t.keys.empty()) l = std::max(l, t.keys.back().time);
    return l;
}

void AnimationClip::sample(Object& root, float t) const {
    for (auto& tr : tracks) {
        // Paths are resolved at each sample, and a track whose target is not found is skipped.
        // Where two tracks drive the same property, the later one wins.
        Object* target = tr.path.empty() ? &root : root.find(tr.path);
        if (target && !tr.keys.empty()) applyProperty(*target, tr.property, tr.sample(t));
    }
}

// --- Animator ---

Animator::Animator(const Animator& o)
    : ComponentT(o),
      speed(o.speed),
      unscaledTime(o.unscaledTime),
      states_(o.states_),
      transitions_(o.transitions_),
      defaultState_(o.defaultState_) {}

Animator& Animator::addState(std::string name, std::shared_ptr<const AnimationClip> clip, std::string next,
                             float stateSpeed) {
    for (auto& s : states_)
        if (s.name == name) {
            // Redefining a state that is playing takes effect at the next advance(), with its
            // clock kept.
            s.clip = std::move(clip);
            s.next = std::move(next);
            s.speed = stateSpeed;
            return *this;
        }
    // Growing the vector can move the states, so a pointer from find() must not be kept across
    // this.
    states_.push_back({std::move(name), std::move(clip), stateSpeed, std::move(next)});
    return *this;
}

// Transitions are tried in the order added, so add specific ones before those from any state.
Animator& Animator::addTransition(std::string trigger, std::string to, std::string from) {
    transitions_.push_back({std::move(trigger), std::move(from), std::move(to)});
    return *this;
}

const Animator::State* Animator::find(std::string_view name) const {
    for (auto& s : states_)
        if (s.name == name) return &s;
    return nullptr;
}

bool Animator::hasState(std::string_view name) const { return find(name) != nullptr; }

float Animator::normalizedTime() const {
    const State* s = find(current_);
    float len = s && s->clip ? s->clip->length() : 0;
    // Without a clip or a length the state counts as finished, which also avoids dividing by zero.
    return len > 0 ? time_ / len : 1.f;
}

void Animator::enter(const State& s, float normalizedTime) {
    current_ = s.name;
    float len = s.clip ? s.clip->length() : 0;
    // 0.25 into a clip of 2 s starts at 0.5 s.
    time_ = std::clamp(normalizedTime, 0.f, 1.f) * len;
    playing_ = true;
    if (s.clip && object()) s.clip->sample(obj(), time_);
    if (Engine::hasCurrent()) Engine::current().requestFrame();
}

bool Animator::play(std::string_view state, float normalizedTime) {
    const State* s = find(state);
    if (!s) {
        Log::warning("Animator on '" + (object() ? obj().path() : std::string("?")) + "' has no state '" +
                     std::string(state) + "'");
        return false;
    }
    enter(*s, normalizedTime);
    return true;
}

void Animator::setTrigger(std::string_view name) {
    // Setting a trigger twice before it is consumed still fires it once.
    if (!isTriggerSet(name)) triggers_.emplace_back(name);
    if (Engine::hasCurrent()) Engine::current().requestFrame();
}

void Animator::resetTrigger(std::string_view name) {
    triggers_.erase(std::remove(triggers_.begin(), triggers_.end(), name), triggers_.end());
}

bool Animator::isTriggerSet(std::string_view name) const {
    return std::find(triggers_.begin(), triggers_.end(), name) != triggers_.end();
}

// State, time and pose stay as they are. A trigger can still start a state afterwards, because
// advance() looks at triggers before playing_.
void Animator::stop() { playing_ = false; }

// Takes at most one transition per call; the other triggers wait for later frames.
bool Animator::consumeTriggers() {
    if (triggers_.empty()) return false;
    for (auto& tr : transitions_) {
        if (!tr.from.empty() && tr.from != current_) continue;
        auto it = std::find(triggers_.begin(), triggers_.end(), tr.trigger);
        if (it == triggers_.end()) continue;
        triggers_.erase(it);
        if (const State* s = find(tr.to)) {
            enter(*s, 0);
            return true;
        }
    }
    return false;
}

void Animator::advance(float dt) {
    // A state entered by a trigger runs this frame's time too, as one started by play() would.
    consumeTriggers();
    if (!playing_) return;
    const State* s = find(current_);
    if (!s || !s->clip) {
        playing_ = false;
        return;
    }
    float len = s->clip->length();
    time_ += dt * speed * s->speed;
    if (s->clip->loop && len > 0) {
        // Keeping the remainder avoids drift: 1.05 s in a clip of 1 s goes on at 0.05 s.
        time_ = std::fmod(time_, len);
        s->clip->sample(obj(), time_);
        Engine::current().requestFrame();
        return;
    }
    // The tolerance ends the clip now when summed deltas fall just short of its length.
    if (time_ + 1e-5f >= len) {
        time_ = len;
        s->clip->sample(obj(), len);
        playing_ = false;
        // Copied because a listener may play another state or add one, which changes current_ or
        // leaves s dangling.
        std::string finished = current_;
        std::string next = s->next;
        onStateFinished.raise(finished);
        // The follow-up state is entered only if no listener has started something, even this same
        // state again.
        if (!next.empty() && current_ == finished && !playing_) play(next);
        return;
    }
    s->clip->sample(obj(), time_);
    Engine::current().requestFrame();
}

void Animator::onEnable() {
    // Restarts from time 0 at each enabling; without a default, a state that was playing goes on
    // from where it was.
    if (!defaultState_.empty()) play(defaultState_);
}

void Animator::update() {
    const Time& t = Engine::current().time();
    advance(static_cast<float>(unscaledTime ? t.unscaledDeltaTime : t.deltaTime));
}

}  // namespace eng::ui
