#pragma once
// Timelines: an asset of tracks holding markers at set times, and a player component that runs one
// on the same clock as the Animator (scaled game time, or unscaled) and sends each marker that is a
// notification to the notification receivers on the player's object.
//
// Assets are content JSON loaded by path like every other asset ("Timelines/Intro" is
// content/Timelines/Intro.json):
//   {"duration": 2.0,
//    "tracks": [{"name": "Events", "muted": false,
//                "markers": [{"type": "Signal", "time": 0.5, "name": "Flash", "retroactive": true}]}]}
// Marker types other than the built-in "Signal" and "Animation" are registered by the code that defines them
// (TimelineAsset::registerMarkerType); a marker of an unknown type is left out with a warning.
//
// Firing: each frame the player moves from its previous time to the new one and fires, in time
// order across all tracks, every marker passed (time in (previous, new], and at 0 on the first
// frame of a play from the start), each at most once per frame however long the frame. A looping
// timeline wraps at its duration and carries on from the start in the same frame. When playback
// starts past a marker (play() after setTime()), markers flagged retroactive fire at once;
// markers flagged emit-once fire only once per play() from the start.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/engine.h"
#include "engine/core/notification.h"

namespace eng::ui {

// Option bits of a notification.
enum NotificationFlags : int { TriggerInEditMode = 1, Retroactive = 2, TriggerOnce = 4 };

class TimelineMarker {
public:
    virtual ~TimelineMarker() = default;
    double time = 0;  // seconds from the start
};

// A marker the player sends to receivers.
class INotification {
public:
    virtual ~INotification() = default;
    virtual std::string id() const = 0;
    virtual int flags() const { return 0; }
};

// The engine's own notification marker: a name.
class SignalMarker : public TimelineMarker, public INotification {
public:
    std::string name;
    int options = 0;
    std::string id() const override { return name; }
    int flags() const override { return options; }
};

// Plays a state of the Animator on `target` (a path below the player's object, "" = the object
// itself) from its start when passed: the timeline sequences the animator's clips on its clock.
// JSON: {"type": "Animation", "time": 0.5, "target": "Logo", "state": "Pop"}.
class AnimationMarker : public TimelineMarker {
public:
    std::string target;
    std::string state;
};

struct TimelineTrack {
    std::string name;
    bool muted = false;  // a muted track fires nothing
    std::vector<std::shared_ptr<TimelineMarker>> markers;
};

class TimelineAsset {
public:
    std::string name;
    double duration = 0;  // 0: the last marker's time
    std::vector<TimelineTrack> tracks;

    double length() const;

    // Cached per path while anyone holds it (engine/assets/resources.h).
    static std::shared_ptr<TimelineAsset> load(const std::string& path);
    static std::shared_ptr<TimelineAsset> fromJson(const nlohmann::json& j, const std::string& name);

    using MarkerFactory = std::function<std::shared_ptr<TimelineMarker>(const nlohmann::json&)>;
    // The factory reads the marker's own fields ("time" is read by the loader); it throws (a JSON
    // error or any std::exception saying what is wrong) for a malformed marker, which is then left
    // out with an error naming the timeline's file, the track and the marker.
    static void registerMarkerType(const std::string& type, MarkerFactory factory);
};

class TimelinePlayer;

class INotificationReceiver {
public:
    virtual ~INotificationReceiver() = default;
    // `origin`: the player; `context`: unused (kept for receivers shared with other senders).
    virtual void OnNotify(TimelinePlayer* origin, INotification* notification, void* context) = 0;
};

class TimelinePlayer : public ComponentT<TimelinePlayer> {
public:
    TimelinePlayer() = default;
    // A copy keeps the asset and settings; it starts stopped.
    TimelinePlayer(const TimelinePlayer& o)
        : ComponentT(o),
          asset(o.asset),
          playOnAwake(o.playOnAwake),
          loop(o.loop),
          speed(o.speed),
          unscaledTime(o.unscaledTime) {}

    std::shared_ptr<const TimelineAsset> asset;
    bool playOnAwake = false;
    bool loop = false;
    float speed = 1;  // negative counts as 0
    bool unscaledTime = false;
    // Raised when a non-looping timeline reaches its end.
    Notification<> onStopped;

    void play();
    void pause();
    // Back to the start, nothing fired.
    void stop();
    // Moves the playhead without firing anything (a following play() fires retroactive markers).
    void setTime(double t);
    double time() const { return time_; }
    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    // Moves the playhead by dt seconds of timeline time, firing what it passes.
    void advance(double dt);

    void awake() override;
    void update() override;

private:
    struct Due {
        double at;
        INotification* note;
        const TimelineMarker* marker;
    };
    void collect(double from, double to, bool includeFrom, std::vector<Due>& out);
    void fire(std::vector<Due>& due);
    bool fired(const TimelineMarker* m) const;

    double time_ = 0;
    bool playing_ = false;
    bool paused_ = false;
    bool fromStart_ = false;        // the next advance includes markers at the current time
    std::uint64_t generation_ = 0;  // bumped by play/stop/setTime: a receiver may change the playhead
    std::vector<const TimelineMarker*> firedOnce_;
};

}  // namespace eng::ui
