#pragma once
// A decoded sound: PCM samples in the format SDL_LoadWAV produced, ready for any audio backend.
#include <SDL.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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
    // The same into a format and samples (a Decoder's work); false with `error` set.
    static bool decodeWav(const void* data, size_t size, SDL_AudioSpec& pcmSpec, std::vector<Uint8>& pcm,
                          std::string* error = nullptr);

    // A clip whose samples `decode` produces the first time anything asks for them (pcm, pcmSpec,
    // and length unless `knownLength` gives it): sounds that are loaded with a scene but not played
    // yet cost nothing up front, and a device that only keeps time (headless) never decodes them.
    // When `decode` returns false the clip stays empty (no samples, length 0) and plays as silence.
    using Decoder = std::function<bool(SDL_AudioSpec& pcmSpec, std::vector<Uint8>& pcm)>;
    static std::shared_ptr<AudioClip> deferred(std::string name, Decoder decode,
                                               std::optional<double> knownLength = std::nullopt);

    // Seconds of sound in `pcm` for `pcmSpec`.
    static double lengthOf(const SDL_AudioSpec& pcmSpec, size_t bytes);

    const std::string& name() const { return name_; }
    const SDL_AudioSpec& pcmSpec() const {
        decodeIfDeferred();
        return pcmSpec_;
    }
    const std::vector<Uint8>& pcm() const {
        decodeIfDeferred();
        return pcm_;
    }
    double length() const {  // seconds
        if (knownLength_ && !decoded()) return *knownLength_;
        decodeIfDeferred();
        return length_;
    }
    // False only for a deferred clip whose samples nothing has asked for yet.
    bool decoded() const { return !pending_.load(std::memory_order_acquire); }

    // What the audio backend made from the samples (a mixer chunk), freed with the clip.
    mutable struct {
        void* handle = nullptr;
        std::function<void(void*)> release;
    } backend;

private:
    void decodeIfDeferred() const {
        if (pending_.load(std::memory_order_acquire)) decodeNow();
    }
    void decodeNow() const;

    std::string name_;
    mutable SDL_AudioSpec pcmSpec_{};
    mutable std::vector<Uint8> pcm_;
    mutable double length_ = 0;
    mutable std::atomic<bool> pending_{false};
    mutable std::mutex decodeMutex_;
    mutable Decoder decoder_;
    std::optional<double> knownLength_;  // what the file says, until the samples say otherwise
};

}  // namespace eng
