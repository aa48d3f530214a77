/*
 * Provides the current-device registry and a silent device that computes from a clock what would
 * be sounding. Each voice stores its start, its length and the time that does not count; queries
 * compare these with the clock, so nothing has to tick. Starts are also logged for later
 * inspection. Pause and suspension can overlap, and their bookkeeping is arranged so that no
 * stretch is counted twice.
 */
#include <algorithm>
#include <atomic>

#include "engine/assets/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/core/engine.h"

namespace eng {

namespace {
AudioDevice* g_current = nullptr;
}

AudioDevice::~AudioDevice() {
    // Only the current device unregisters itself; destroying another one leaves the registration
    // alone.
    if (g_current == this) g_current = nullptr;
}

AudioDevice& AudioDevice::current() {
    if (g_current) return *g_current;
    static NullAudioDevice fallback;
    return fallback;
}

void AudioDevice::setCurrent(AudioDevice* d) { g_current = d; }

// Ids start at 1, leaving 0 to mean "no voice", and all devices share the counter, so an id from
// one device does not match a voice of another.
VoiceId AudioDevice::nextVoiceId() {
    static std::atomic<VoiceId> next{0};
    return ++next;
}

NullAudioDevice::NullAudioDevice()
    : clock_([] { return Engine::hasCurrent() ? Engine::current().time().unscaledTime : 0.0; }) {}

NullAudioDevice::NullAudioDevice(std::function<double()> clock) : clock_(std::move(clock)) {}

double NullAudioDevice::now() const { return clock_ ? clock_() : 0.0; }

// A voice started at 2.0 with length 1.0 and 0.5 s paused sounds until 3.5. Finished voices stay
// in the map until stopped or cleared.
bool NullAudioDevice::sounding(const Voice& v, double t) const {
    if (v.stopped || v.pausedAt >= 0) return false;
    if (v.loop) return true;
    if (suspended_) t = std::min(t, suspendedAt_);
    // A frame-exact clock sums 1/60 steps: allow for the rounding of that sum.
    return t - v.start - v.pausedTotal + 1e-9 < v.length;
}

VoiceId NullAudioDevice::play(const PlayRequest& r) {
    if (!r.clip) return 0;
    VoiceId id = nextVoiceId();
    double t = now();
    played_.push_back({r.clip->name(), r.oneShot, r.loop, r.volume, t, id});
    Voice v;
    v.start = t;
    v.length = r.clip->length();
    v.loop = r.loop;
    v.volume = r.volume;
    // A voice started while the device is held waits for the release before it counts time.
    if (suspended_) v.pausedTotal = -(t - suspendedAt_);
    voices_[id] = v;
    return id;
}

void NullAudioDevice::stop(VoiceId id) {
    if (auto it = voices_.find(id); it != voices_.end()) voices_.erase(it);
}

void NullAudioDevice::pause(VoiceId id) {
    auto it = voices_.find(id);
    if (it == voices_.end() || it->second.pausedAt >= 0) return;
    double t = now();
    if (suspended_) t = std::min(t, suspendedAt_);
    it->second.pausedAt = t;
}

void NullAudioDevice::resume(VoiceId id) {
    auto it = voices_.find(id);
    if (it == voices_.end() || it->second.pausedAt < 0) return;
    // Counts only up to the suspension; suspend(false) adds the rest. Paused at 8, suspended at
    // 10, resumed at 12, released at 15: 2 is added here and 5 there, 7 in all.
    double t = suspended_ ? suspendedAt_ : now();
    it->second.pausedTotal += t - it->second.pausedAt;
    it->second.pausedAt = -1;
}

void NullAudioDevice::setVolume(VoiceId id, float volume) {
    if (auto it = voices_.find(id); it != voices_.end()) it->second.volume = volume;
}

bool NullAudioDevice::isPlaying(VoiceId id) const {
    auto it = voices_.find(id);
    return it != voices_.end() && sounding(it->second, now());
}

void NullAudioDevice::suspend(bool suspended) {
    if (suspended == suspended_) return;
    // For a voice started at 12 during a suspension from 10 to 15, play sets pausedTotal to -2 and
    // the release adds 5. The resulting 3 is exactly its wait, so it begins from zero.
    double t = now();
    if (suspended) {
        suspendedAt_ = t;
    } else {
        // The held stretch does not count towards any running voice's length.
        for (auto& [id, v] : voices_)
            if (v.pausedAt < 0) v.pausedTotal += t - suspendedAt_;
    }
    suspended_ = suspended;
}

size_t NullAudioDevice::countOf(const std::string& clipName) const {
    return static_cast<size_t>(
        std::count_if(played_.begin(), played_.end(), [&](const Played& p) { return p.clip == clipName; }));
}

// Returns -1 for an unknown or stopped voice, which differs from a voice at volume 0.
float NullAudioDevice::volumeOf(VoiceId id) const {
    auto it = voices_.find(id);
    return it == voices_.end() ? -1.f : it->second.volume;
}

size_t NullAudioDevice::playingCount() const {
    double t = now();
    return static_cast<size_t>(
        std::count_if(voices_.begin(), voices_.end(), [&](const auto& kv) { return sounding(kv.second, t); }));
}

void NullAudioDevice::clear() {
    played_.clear();
    voices_.clear();
}

}  // namespace eng
