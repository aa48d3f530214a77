/*
 * Plays one main voice and any number of layered one-shots on the current audio device, keeping
 * just their ids. Volume and mute are plain fields: update() compares them with the values last
 * applied and pushes a difference to the voices. Disabling or destroying the source stops them
 * all.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>

namespace eng {

float AudioSource::effectiveVolume(float scale) const {
    if (mute) return 0;
    // A scale above 1 can boost a quiet source, but 0.8 * 2 = 1.6 still ends at 1.
    return std::clamp(volume * scale, 0.f, 1.f);
}

void AudioSource::play() {
    auto& dev = AudioDevice::current();
    if (voice_) dev.stop(voice_);
    voice_ = 0;
    paused_ = false;
    // The new voice starts at this volume, so update() need not send it again.
    appliedVolume_ = volume;
    appliedMute_ = mute;
    if (!clip) return;
    voice_ = dev.play({clip, effectiveVolume(), loop, false});
}

void AudioSource::pause() {
    if (!voice_ || paused_) return;
    // One-shots keep sounding; only the main voice pauses.
    AudioDevice::current().pause(voice_);
    paused_ = true;
}

void AudioSource::unPause() {
    if (!voice_ || !paused_) return;
    AudioDevice::current().resume(voice_);
    paused_ = false;
}

void AudioSource::stop() {
    auto& dev = AudioDevice::current();
    if (voice_) dev.stop(voice_);
    voice_ = 0;
    paused_ = false;
    for (auto& s : shots_) dev.stop(s.id);
    shots_.clear();
}

void AudioSource::playOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
    if (!c) return;
    auto& dev = AudioDevice::current();
    // Forget finished shots so the list stays as long as what actually sounds.
    shots_.erase(std::remove_if(shots_.begin(), shots_.end(), [&](const Shot& s) { return !dev.isPlaying(s.id); }),
                 shots_.end());
    VoiceId id = dev.play({c, effectiveVolume(volumeScale), false, true});
    // The scale is kept so applyVolume() can recompute this shot's level: volume 0.5 with scale
    // 0.5 gives 0.25.
    if (id) shots_.push_back({id, volumeScale});
}

bool AudioSource::isPlaying() const { return voice_ && !paused_ && AudioDevice::current().isPlaying(voice_); }

void AudioSource::applyVolume() {
    auto& dev = AudioDevice::current();
    if (voice_) dev.setVolume(voice_, effectiveVolume());
    for (auto& s : shots_) dev.setVolume(s.id, effectiveVolume(s.scale));
    appliedVolume_ = volume;
    appliedMute_ = mute;
}

void AudioSource::onEnable() {
    if (playOnAwake && clip) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() { stop(); }

void AudioSource::update() {
    if (volume != appliedVolume_ || mute != appliedMute_) applyVolume();
}

}  // namespace eng
