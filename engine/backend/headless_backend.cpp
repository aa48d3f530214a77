#include "engine/backend/headless_backend.h"

#include <algorithm>

#include "engine/backend/startup_trace.h"

namespace eng {

std::unique_ptr<HeadlessBackend> HeadlessBackend::create(Engine& e, int width, int height, std::string* error) {
    std::unique_ptr<HeadlessBackend> b(new HeadlessBackend(e));
    // In the game the frame's pixels come from the region of large blocks (big_blocks.h), like every
    // large SDL block: asked for zeroed there, they are not touched until the first frame draws
    // them (SDL would clear what it allocates itself, a page fault per 4 KB on the way to that
    // frame), and the surface frees them as its own.
    const size_t pitch = static_cast<size_t>(std::max(width, 0)) * 4;
    if (void* pixels = width > 0 && height > 0 ? SDL_calloc(static_cast<size_t>(height), pitch) : nullptr) {
        b->surface_ =
            SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, static_cast<int>(pitch), kFrameFormat);
        if (b->surface_)
            b->surface_->flags &= ~static_cast<Uint32>(SDL_PREALLOC);
        else
            SDL_free(pixels);
    }
    if (!b->surface_) b->surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, kFrameFormat);
    if (b->surface_) b->renderer_ = SDL_CreateSoftwareRenderer(b->surface_);
    if (!b->renderer_) {
        if (error) *error = std::string("headless: cannot make an off-screen renderer: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetRenderDrawBlendMode(b->renderer_, SDL_BLENDMODE_BLEND);
    b->previousAudio_ = &AudioDevice::current();
    AudioDevice::setCurrent(&b->audio_);
    e.setScreenSize({static_cast<float>(width), static_cast<float>(height)});
    e.markDirty();
    return b;
}

HeadlessBackend::~HeadlessBackend() {
    if (&AudioDevice::current() == &audio_) AudioDevice::setCurrent(previousAudio_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

Vec2 HeadlessBackend::outputSize() const {
    return surface_ ? Vec2{static_cast<float>(surface_->w), static_cast<float>(surface_->h)} : Vec2{};
}

void HeadlessBackend::step(double dt) {
    if (stepEngine(dt)) {
        SDL_RenderPresent(renderer_);
        if (presented_++ == 0) startup::mark("first frame presented");
    }
}

bool HeadlessBackend::frame() {
    if (engine_.exitRequested()) return false;
    step(1.0 / 60.0);
    return !engine_.exitRequested();
}

SDL_Surface* HeadlessBackend::capture() {
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, surface_->w, surface_->h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out) return nullptr;
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out->pixels, out->pitch) != 0) {
        SDL_FreeSurface(out);
        return nullptr;
    }
    return out;
}

}  // namespace eng
