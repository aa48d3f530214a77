#pragma once
// A decoded sound: PCM samples in the format SDL_LoadWAV produced, ready for any audio backend.
#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class AudioClip {
public:
    AudioClip() = default;
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // A clip from raw samples (tests, generated sounds). `length` follows from the format and size.
    static std::shared_ptr<AudioClip> fromPcm(std::string name, const SDL_AudioSpec& pcmSpec, std::vector<Uint8> pcm);
    // Decodes a WAV file image; nullptr with `error` set when it is not a readable WAV.
    static std::shared_ptr<AudioClip> decodeWav(std::string name, const void* data, size_t size,
                                                std::string* error = nullptr);

    // Seconds of sound in `pcm` for `pcmSpec`.
    static double lengthOf(const SDL_AudioSpec& pcmSpec, size_t bytes);

    const std::string& name() const { return name_; }
    const SDL_AudioSpec& pcmSpec() const { return pcmSpec_; }
    const std::vector<Uint8>& pcm() const { return pcm_; }
    double length() const { return length_; }  // seconds

    // What the audio backend made from the samples (a mixer chunk), freed with the clip.
    mutable struct {
        void* handle = nullptr;
        std::function<void(void*)> release;
    } backend;

private:
    std::string name_;
    SDL_AudioSpec pcmSpec_{};
    std::vector<Uint8> pcm_;
    double length_ = 0;
};

}  // namespace eng
