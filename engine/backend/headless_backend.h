#pragma once
// No window: a software renderer on an off-screen RGBA surface, frames of exactly the asked length
// and the recording null audio device. Needs no display and no sound card.
#include "engine/audio/audio_device.h"
#include "engine/backend/backend.h"

namespace eng {

class HeadlessBackend : public Backend {
public:
    // Nullptr with `error` set when the surface or renderer cannot be made.
    static std::unique_ptr<HeadlessBackend> create(Engine& e, int width, int height, std::string* error);
    // The off-screen frame's pixel format. (ARGB8888: SDL's software blitters are about six
    // times faster into it than into RGBA32.)
    static constexpr Uint32 kFrameFormat = SDL_PIXELFORMAT_ARGB8888;
    ~HeadlessBackend() override;

    bool headless() const override { return true; }
    SDL_Renderer* renderer() const override { return renderer_; }
    SDL_Surface* frameSurface() const override { return surface_; }
    Vec2 outputSize() const override;
    AudioDevice& audio() override { return audio_; }
    NullAudioDevice& recorder() { return audio_; }

    void step(double dt) override;
    bool frame() override;
    SDL_Surface* capture() override;
    SDL_Surface* surface() const { return surface_; }

private:
    explicit HeadlessBackend(Engine& e) : Backend(e) {}
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    NullAudioDevice audio_;
    AudioDevice* previousAudio_ = nullptr;
};

}  // namespace eng
