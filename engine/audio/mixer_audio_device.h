#pragma once
// Sound through SDL_mixer. Each voice is a mixer channel (looping voices loop forever on theirs);
// the channel count grows when every channel is busy. A clip's samples are converted once into the
// mixer's format and kept on the clip as a Mix_Chunk.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_device.h"

struct Mix_Chunk;

namespace eng {

class MixerAudioDevice : public AudioDevice {
public:
    // Opens the sound card; nullptr with `error` set when there is none (SDL audio must be initialised).
    static std::unique_ptr<MixerAudioDevice> open(std::string* error);
    ~MixerAudioDevice() override;

    VoiceId play(const PlayRequest& request) override;
    void stop(VoiceId v) override;
    void pause(VoiceId v) override;
    void resume(VoiceId v) override;
    void setVolume(VoiceId v, float volume) override;
    bool isPlaying(VoiceId v) const override;
    void suspend(bool suspended) override;
    void releaseClips() override;
    const char* kindName() const override { return "sdl_mixer"; }

    int channels() const { return static_cast<int>(owner_.size()); }

private:
    MixerAudioDevice() = default;
    Mix_Chunk* chunkFor(const AudioClip& clip);
    // The channel a live voice plays on, or -1.
    int channelOf(VoiceId v) const;

    int freq_ = 0;
    unsigned short format_ = 0;
    int channels_ = 0;            // speaker channels
    std::vector<VoiceId> owner_;  // per mixer channel: the voice on it (0 = free)
    std::unordered_map<VoiceId, int> voices_;
    std::unordered_map<VoiceId, bool> userPaused_;
    bool suspended_ = false;
    std::vector<std::weak_ptr<const AudioClip>> madeFor_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace eng
