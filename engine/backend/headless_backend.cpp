#include "engine/backend/headless_backend.h"

#include <sys/mman.h>

#include <cstdint>

#include "engine/backend/startup_trace.h"

namespace eng {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// Zeroed memory for the frame, on transparent huge pages where the kernel offers them: a 540 x 960
// frame is 506 ordinary pages, and faulting them in one by one was over a millisecond of start-up
// (one huge page takes a fifth of that). Falls back to ordinary pages; nullptr if mapping fails.
void* mapFrameMemory(size_t bytes, size_t* mapped) {
    size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    auto base = reinterpret_cast<std::uintptr_t>(raw);
    auto aligned = (base + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
    if (aligned > base) munmap(raw, aligned - base);
    if (size_t tail = base + size + kHugePage - (aligned + size); tail > 0)
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);  // advice only: failure is fine
    *mapped = size;
    return reinterpret_cast<void*>(aligned);
}

}  // namespace

std::unique_ptr<HeadlessBackend> HeadlessBackend::create(Engine& e, int width, int height, std::string* error) {
    std::unique_ptr<HeadlessBackend> b(new HeadlessBackend(e));
    // ARGB8888: SDL's software blitters are about six times faster into it than into RGBA32.
    if (width > 0 && height > 0) {
        int pitch = width * 4;
        b->pixels_ = mapFrameMemory(static_cast<size_t>(pitch) * static_cast<size_t>(height), &b->pixelBytes_);
        if (!b->pixels_) SDL_SetError("no memory for a %d x %d frame", width, height);
        if (b->pixels_)
            b->surface_ = SDL_CreateRGBSurfaceWithFormatFrom(b->pixels_, width, height, 32, pitch,
                                                             SDL_PIXELFORMAT_ARGB8888);
    }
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
    if (pixels_) munmap(pixels_, pixelBytes_);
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
