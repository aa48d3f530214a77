/*
 * Builds clips from ready samples or from a decoder that runs on first use. A deferred clip stays
 * pending until an accessor needs its samples; decodeNow then fills in format, samples and length
 * under a lock and clears the flag.
 */
#include "engine/assets/audio_clip.h"

namespace eng {

AudioClip::~AudioClip() {
    if (backend.handle && backend.release) backend.release(backend.handle);
}

double AudioClip::lengthOf(const SDL_AudioSpec& pcmSpec, size_t bytes) {
    int frameBytes = static_cast<int>(SDL_AUDIO_BITSIZE(pcmSpec.format) / 8) * pcmSpec.channels;
    if (frameBytes <= 0 || pcmSpec.freq <= 0) return 0;
    // The integer division drops an incomplete last frame. For 16-bit stereo at 44100 Hz a frame
    // is 4 bytes, so 176400 bytes last 1 second.
    return static_cast<double>(bytes / static_cast<size_t>(frameBytes)) / pcmSpec.freq;
}

std::shared_ptr<AudioClip> AudioClip::fromPcm(std::string name, const SDL_AudioSpec& pcmSpec, std::vector<Uint8> pcm) {
    auto c = std::make_shared<AudioClip>();
    c->name_ = std::move(name);
    c->pcmSpec_ = pcmSpec;
    c->pcm_ = std::move(pcm);
    c->length_ = lengthOf(pcmSpec, c->pcm_.size());
    return c;
}

std::shared_ptr<AudioClip> AudioClip::deferred(std::string name, Decoder decode, std::optional<double> knownLength) {
    auto c = std::make_shared<AudioClip>();
    c->name_ = std::move(name);
    c->knownLength_ = knownLength;
    c->decoder_ = std::move(decode);
    // Pending only with a real decoder, so decodeNow can call it unchecked.
    c->pending_ = static_cast<bool>(c->decoder_);
    return c;
}

void AudioClip::decodeNow() const {
    std::lock_guard lock(decodeMutex_);
    // Two threads may both have seen the flag set; the second finds it cleared here.
    if (!pending_.load(std::memory_order_relaxed)) return;
    SDL_AudioSpec pcmSpec{};
    std::vector<Uint8> pcm;
    if (decoder_(pcmSpec, pcm)) {
        pcmSpec_ = pcmSpec;
        pcm_ = std::move(pcm);
        length_ = lengthOf(pcmSpec_, pcm_.size());
    }
    decoder_ = nullptr;
    // Cleared last, with release order, so a reader that sees false also sees the samples.
    pending_.store(false, std::memory_order_release);
}

bool AudioClip::decodeWav(const void* data, size_t size, SDL_AudioSpec& pcmSpec, std::vector<Uint8>& pcm,
                          std::string* error) {
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    Uint8* buf = nullptr;
    Uint32 len = 0;
    pcmSpec = SDL_AudioSpec{};
    // The 1 makes SDL close the stream, on failure too.
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &pcmSpec, &buf, &len)) {
        if (error) *error = SDL_GetError();
        return false;
    }
    pcm.assign(buf, buf + len);
    SDL_FreeWAV(buf);
    return true;
}

std::shared_ptr<AudioClip> AudioClip::decodeWav(std::string name, const void* data, size_t size, std::string* error) {
    SDL_AudioSpec pcmSpec{};
    std::vector<Uint8> pcm;
    if (!decodeWav(data, size, pcmSpec, pcm, error)) return nullptr;
    return fromPcm(std::move(name), pcmSpec, std::move(pcm));
}

}  // namespace eng
