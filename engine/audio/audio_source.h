#pragma once
// A sound emitter on a scene object: one main voice (play / pause / unPause / stop) plus any number
// of overlapping one-shots. Plays on AudioDevice::current().
#include <memory>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/core/object.h"

namespace eng {

class AudioSource : public ComponentT<AudioSource> {
public:
    AudioSource() = default;
    explicit AudioSource(std::shared_ptr<AudioClip> c) : clip(std::move(c)) {}
    // A copy takes the authored settings, never the voices.
    AudioSource(const AudioSource& o)
        : ComponentT<AudioSource>(o),
          clip(o.clip),
          volume(o.volume),
          loop(o.loop),
          playOnAwake(o.playOnAwake),
          mute(o.mute) {}

    // Authored settings. Volume and mute changes reach sounding voices by the next frame.
    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;

    // Starts `clip` from the beginning on the main voice (stopping what it played).
    void play();
    // Holds the main voice; unPause carries on from there. play() after pause starts over.
    void pause();
    void unPause();
    // Stops the main voice and every one-shot of this source.
    void stop();
    // Plays a clip once over whatever sounds, at volume x volumeScale.
    void playOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale = 1);
    // The main voice sounds (not paused, not finished).
    bool isPlaying() const;
    bool isPaused() const { return paused_; }
    VoiceId voice() const { return voice_; }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void update() override;

private:
    float effectiveVolume(float scale = 1) const;
    void applyVolume();

    VoiceId voice_ = 0;
    bool paused_ = false;
    struct Shot {
        VoiceId id;
        float scale;
    };
    std::vector<Shot> shots_;
    float appliedVolume_ = 1;
    bool appliedMute_ = false;
};

}  // namespace eng
