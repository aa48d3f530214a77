#pragma once
// Authored animation: clips of keyframed tracks (position, scale, rotation, opacity) played by an
// Animator through named states and triggers.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/notification.h"
#include "engine/ui/canvas.h"

namespace eng::ui {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InBack,
    OutBack
};
// Maps 0..1 to the eased 0..1 (the back curves overshoot); 0 and 1 map exactly to 0 and 1.
float applyEase(Ease e, float t);

enum class AnimProperty {
    AnchoredPosition,  // Vec2, design units
    LocalScale,        // Vec2
    Rotation,          // x: degrees
    Opacity,           // x: 0..1; the CanvasGroup of the target if it has one, else its Graphic's alpha
    SizeDelta,         // Vec2
};
void applyProperty(Object& o, AnimProperty p, Vec2 v);
Vec2 readProperty(const Object& o, AnimProperty p);

struct Keyframe {
    float time = 0;
    Vec2 value;
    Ease ease = Ease::Linear;  // curve of the segment that ends at this key
};

struct AnimationTrack {
    std::string path;  // target below the animator's object ("" = the object itself, "A/B")
    AnimProperty property = AnimProperty::AnchoredPosition;
    std::vector<Keyframe> keys;  // by time
    // Value at time t (held before the first and after the last key).
    Vec2 sample(float t) const;
};

struct AnimationClip {
    std::string name;
    float duration = 0;  // 0: the last key's time
    bool loop = false;
    std::vector<AnimationTrack> tracks;

    AnimationClip& add(std::string path, AnimProperty p, std::vector<Keyframe> keys);
    // A two-key tween from `from` to `to` over the clip's duration.
    AnimationClip& tween(std::string path, AnimProperty p, Vec2 from, Vec2 to, Ease ease = Ease::Linear);
    float length() const;
    void sample(Object& root, float t) const;
};

class Animator : public ComponentT<Animator, UiBehaviour> {
public:
    struct State {
        std::string name;
        std::shared_ptr<const AnimationClip> clip;
        float speed = 1;
        std::string next;  // state entered when a non-looping clip ends ("" = stay on the last frame)
    };
    struct Transition {
        std::string trigger;
        std::string from;  // "" = from any state
        std::string to;
    };

    Animator() = default;
    Animator(const Animator& o);

    Animator& addState(std::string name, std::shared_ptr<const AnimationClip> clip, std::string next = {},
                       float speed = 1);
    Animator& addTransition(std::string trigger, std::string to, std::string from = {});
    // Played whenever the object becomes active.
    void setDefaultState(std::string name) { defaultState_ = std::move(name); }
    const std::string& defaultState() const { return defaultState_; }

    bool hasState(std::string_view name) const;
    // Starts a state from the beginning (or a normalized time); false (with a warning) if unknown.
    bool play(std::string_view state, float normalizedTime = 0);
    // Triggers stay set until a transition consumes them or they are reset.
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    bool isTriggerSet(std::string_view name) const;
    void stop();

    const std::string& currentState() const { return current_; }
    bool isPlaying() const { return playing_; }
    float stateTime() const { return time_; }
    float normalizedTime() const;
    float speed = 1;
    bool unscaledTime = false;
    // Raised with the state's name when a non-looping clip reaches its end.
    Notification<std::string> onStateFinished;

    void onEnable() override;
    void update() override;
    // Moves the current state by dt seconds (update does this with the frame's delta).
    void advance(float dt);

private:
    const State* find(std::string_view name) const;
    void enter(const State& s, float normalizedTime);
    bool consumeTriggers();
    std::vector<State> states_;
    std::vector<Transition> transitions_;
    std::vector<std::string> triggers_;
    std::string defaultState_;
    std::string current_;
    float time_ = 0;
    bool playing_ = false;
};

}  // namespace eng::ui
