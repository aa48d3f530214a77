/*
 * Builds timeline assets from JSON and plays them. fromJson() looks up a factory for each marker's
 * type and stores the markers by track. Each update() passes the frame's delta to advance(), which
 * moves the playhead, has collect() gather the markers passed and gives them to fire(). Receivers
 * run inside fire() and may call back into the player, so play(), stop() and setTime() bump
 * generation_, and code that has called out compares it before going on.
 */
#include "engine/ui/timeline.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/assets/resources.h"
#include "engine/ui/animator.h"

namespace eng::ui {

namespace {

// The map is built on the first call, so a registration made during static initialisation
// elsewhere still finds the built-in types in place.
std::map<std::string, TimelineAsset::MarkerFactory>& factories() {
    static std::map<std::string, TimelineAsset::MarkerFactory> f = [] {
        std::map<std::string, TimelineAsset::MarkerFactory> m;
        m["Signal"] = [](const nlohmann::json& j) {
            auto s = std::make_shared<SignalMarker>();
            s->name = j.value("name", std::string{});
            // The flags combine as bits: retroactive and emitOnce together give 2 | 4 = 6.
            s->options =
                (j.value("retroactive", false) ? Retroactive : 0) | (j.value("emitOnce", false) ? TriggerOnce : 0);
            return std::shared_ptr<TimelineMarker>(s);
        };
        m["Animation"] = [](const nlohmann::json& j) {
            auto a = std::make_shared<AnimationMarker>();
            a->target = j.value("target", std::string{});
            // A missing or non-string state throws here, and fromJson() catches it and leaves the
            // marker out.
            a->state = j.at("state").get<std::string>();
            return std::shared_ptr<TimelineMarker>(a);
        };
        return m;
    }();
    return f;
}

}  // namespace

// A positive duration wins even when markers lie beyond it, and playback does not reach those.
// Otherwise the latest marker decides, muted tracks included: markers at 0.5 and 2 give 2. Without
// markers the length is 0.
double TimelineAsset::length() const {
    if (duration > 0) return duration;
    double end = 0;
    for (auto& t : tracks)
        for (auto& m : t.markers) end = std::max(end, m->time);
    return end;
}

void TimelineAsset::registerMarkerType(const std::string& type, MarkerFactory factory) {
    // Assignment replaces an earlier factory of the same type, the built-in ones included.
    factories()[type] = std::move(factory);
}

std::shared_ptr<TimelineAsset> TimelineAsset::fromJson(const nlohmann::json& j, const std::string& name) {
    auto a = std::make_shared<TimelineAsset>();
    a->name = name;
    a->duration = j.value("duration", 0.0);
    if (!j.contains("tracks")) return a;
    for (const auto& jt : j.at("tracks")) {
        TimelineTrack track;
        track.name = jt.value("name", std::string{});
        track.muted = jt.value("muted", false);
        if (jt.contains("markers")) {
            int index = 0;
            for (const auto& jm : jt.at("markers")) {
                // Counted before anything can skip the marker, so the number in an error is its
                // 1-based position in the file's list.
                ++index;
                std::string type = jm.value("type", std::string("Signal"));
                auto f = factories().find(type);
                if (f == factories().end()) {
                    Log::warning("Timeline '" + name + "': marker type '" + type +
                                 "' is unknown; the marker is left out");
                    continue;
                }
                // A marker that does not read (wrong arguments, a missing field) is left out; the rest
                // of the timeline still plays.
                try {
                    auto marker = f->second(jm);
                    if (!marker) continue;
                    // Negative times become 0. A missing time throws and drops the marker.
                    marker->time = std::max(0.0, jm.at("time").get<double>());
                    track.markers.push_back(std::move(marker));
                } catch (const std::exception& e) {
                    const auto ev = jm.find("event");
                    const auto at = jm.find("time");
                    std::string what = type;
                    if (ev != jm.end() && ev->is_string()) what += " '" + ev->get<std::string>() + "'";
                    if (at != jm.end() && at->is_number()) what += " at " + at->dump() + " s";
                    // Names given by load() may lack the extension, so it is added to the message
                    // only when it is not there already.
                    const bool file = name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0;
                    Log::error("Timeline: " + name + (file ? "" : ".json") + ": track '" + track.name + "', marker " +
                               std::to_string(index) + " (" + what + "): " + e.what() + "; the marker is left out");
                }
            }
        }
        a->tracks.push_back(std::move(track));
    }
    return a;
}

std::shared_ptr<TimelineAsset> TimelineAsset::load(const std::string& path) {
    return Resources::loadAsset<TimelineAsset>(path, [path](const nlohmann::json& j) { return fromJson(j, path); });
}

// --- player ---

void TimelinePlayer::awake() {
    if (playOnAwake) play();
}

void TimelinePlayer::update() {
    if (!playing_) return;
    const Time& t = eng::time();
    advance(unscaledTime ? t.unscaledDeltaTime : t.deltaTime);
    // Asked again after advance(), because the timeline may have ended or a receiver may have
    // stopped it.
    if (playing_) Engine::current().requestFrame();
}

bool TimelinePlayer::fired(const TimelineMarker* m) const {
    return std::find(firedOnce_.begin(), firedOnce_.end(), m) != firedOnce_.end();
}

// Resuming from pause keeps the playhead, the generation and the emit-once record. A fresh start
// clears that record and begins a new generation, which also ends a fire() still running further
// up the stack.
void TimelinePlayer::play() {
    if (!asset) {
        Log::warning("TimelinePlayer on '" + (object() ? object()->path() : std::string()) +
                     "' has no timeline to play");
        return;
    }
    if (paused_) {
        paused_ = false;
        playing_ = true;
        return;
    }
    if (playing_) return;
    ++generation_;
    playing_ = true;
    fromStart_ = true;
    firedOnce_.clear();
    if (Engine::hasCurrent()) Engine::current().requestFrame();
    if (time_ <= 0) return;
    // Started past some markers: the retroactive ones fire now.
    std::vector<Due> due;
    for (auto& tr : asset->tracks) {
        if (tr.muted) continue;
        for (auto& m : tr.markers) {
            auto* n = dynamic_cast<INotification*>(m.get());
            // Strictly before the playhead: a marker exactly at time_ is left to the next
            // advance(), which includes it through fromStart_, so it does not fire twice.
            if (n && (n->flags() & Retroactive) && m->time < time_) due.push_back({m->time, n, m.get()});
        }
    }
    std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
    fire(due);
}

void TimelinePlayer::pause() {
    if (!playing_) return;
    playing_ = false;
    paused_ = true;
}

void TimelinePlayer::stop() {
    ++generation_;
    playing_ = paused_ = fromStart_ = false;
    time_ = 0;
    firedOnce_.clear();
}

// With a length of 2, a time of 5 becomes 1 when looping and 2 when not. The playing and paused
// states are left alone.
void TimelinePlayer::setTime(double t) {
    ++generation_;
    double len = asset ? asset->length() : 0;
    t = std::max(0.0, t);
    if (len > 0) t = loop ? std::fmod(t, len) : std::min(t, len);
    time_ = t;
    fromStart_ = false;
}

void TimelinePlayer::collect(double from, double to, bool includeFrom, std::vector<Due>& out) {
    // Only what this call adds gets sorted. When a loop wraps, the markers after the wrap must
    // stay behind those before it: with length 2, going from 1.7 to 2.3 fires 1.8 and then 0.2.
    size_t first = out.size();
    for (auto& tr : asset->tracks) {
        if (tr.muted) continue;
        for (auto& m : tr.markers) {
            auto* n = dynamic_cast<INotification*>(m.get());
            if (!n && !dynamic_cast<AnimationMarker*>(m.get())) continue;
            double t = m->time;
            // The start is normally excluded because the previous frame's range ended on it: a
            // marker at 0.5 belongs to 0.4..0.5 and not to 0.5..0.6.
            if (!(includeFrom ? t >= from : t > from) || t > to) continue;
            if (n && (n->flags() & TriggerOnce) && fired(m.get())) continue;
            bool dup = false;  // at most once per frame
            for (auto& d : out) dup = dup || d.marker == m.get();
            if (!dup) out.push_back({t, n, m.get()});
        }
    }
    std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                     [](const Due& a, const Due& b) { return a.at < b.at; });
}

void TimelinePlayer::fire(std::vector<Due>& due) {
    if (due.empty()) return;
    const std::uint64_t gen = generation_;
    auto receivers = obj().getComponents<INotificationReceiver>();
    for (auto& d : due) {
        if (!d.note) {
            // The cast holds because a Due without a note is only ever made by collect(), which
            // lets in nothing but notifications and AnimationMarkers.
            auto* am = static_cast<const AnimationMarker*>(d.marker);
            Object* target = am->target.empty() ? object() : obj().find(am->target);
            Animator* anim = target ? target->getComponent<Animator>() : nullptr;
            if (anim)
                anim->play(am->state);
            else
                Log::warning("Timeline '" + asset->name + "': no Animator at '" + am->target + "' below '" +
                             obj().path() + "'");
            if (generation_ != gen || destroyed()) return;
            continue;
        }
        if (d.note->flags() & TriggerOnce) {
            if (fired(d.marker)) continue;
            // Recorded before the receivers run, so one that calls advance() itself finds the
            // marker already marked.
            firedOnce_.push_back(d.marker);
        }
        for (auto* r : receivers) {
            r->OnNotify(this, d.note, nullptr);
            // A receiver that stops, moves or destroys the player ends this frame's firing.
            if (generation_ != gen || destroyed()) return;
        }
    }
}

void TimelinePlayer::advance(double dt) {
    if (!playing_ || !asset || dt <= 0) return;
    const double len = asset->length();
    const double prev = time_;
    const double next = prev + dt * std::max(0.f, speed);
    const bool includeFrom = fromStart_;
    // Used up by the first advance; later frames leave out their starting time.
    fromStart_ = false;
    std::vector<Due> due;
    bool ended = false;
    if (len <= 0) {
        // All markers sit at 0 here. They fire on the first advance only, and a looping player
        // then stays playing without firing again.
        collect(0, 0, includeFrom, due);
        time_ = 0;
        ended = !loop;
    } else if (next < len) {
        collect(prev, next, includeFrom, due);
        time_ = next;
    } else if (!loop) {
        collect(prev, len, includeFrom, due);
        time_ = len;
        ended = true;
    } else {
        collect(prev, len, includeFrom, due);
        double rest = next - len;
        // Length 2, playhead 1.5 and a step of 5 give next 6.5 and rest 4.5: the tail, one full
        // pass, then 0..0.5. Duplicates are dropped in collect().
        if (rest >= len) collect(0, len, true, due);  // a whole loop inside the frame
        time_ = std::fmod(rest, len);
        collect(0, time_, true, due);
    }
    // Cleared, like time_ is set, before firing, so that receivers see the final state and a
    // play() or setTime() of theirs is not overwritten.
    if (ended) playing_ = false;
    const std::uint64_t gen = generation_;
    fire(due);
    // Skipped when a receiver restarted, moved or destroyed the player, since this run's end no
    // longer applies.
    if (ended && generation_ == gen && !destroyed()) onStopped.raise();
}

}  // namespace eng::ui
