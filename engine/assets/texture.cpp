/*
 * A texture either owns its pixels from construction or starts with a paint job and no surface.
 * For a deferred one, prefetch may hand the job to a worker, and the first surface() call goes
 * through paintNow, which collects the result and drops the job. paintMutex_ guards that change,
 * while unpainted_ lets later readers skip the lock. The factories funnel decoded or foreign
 * surfaces through fromSurface, so they end up as RGBA32.
 */
#include "engine/assets/texture.h"

#include "engine/assets/decode_ahead.h"
#include "engine/assets/image_codec.h"

namespace eng {

Texture::Texture(SDL_Surface* rgba, std::string name)
    : surface_(rgba), w_(rgba ? rgba->w : 0), h_(rgba ? rgba->h : 0), name_(std::move(name)) {}

Texture::Texture(int w, int h, std::function<void(SDL_Surface*)> paint, std::string name, bool ahead)
    : w_(w),
      h_(h),
      name_(std::move(name)),
      unpainted_(true),
      job_(newDecodeJob(w, h, std::move(paint))),
      ahead_(ahead) {}

// Relaxed order is enough: ids need only differ, and counting starts at 1.
std::uint64_t Texture::nextId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

std::shared_ptr<Texture> Texture::deferred(int w, int h, std::function<void(SDL_Surface*)> paint, std::string name,
                                           bool ahead) {
    if (w <= 0 || h <= 0 || !paint) return nullptr;
    return std::shared_ptr<Texture>(new Texture(w, h, std::move(paint), std::move(name), ahead));
}

std::shared_ptr<Texture> Texture::deferred(int w, int h, std::function<void(SDL_Surface*)> paint, std::string name,
                                           std::function<bool()> worthAhead) {
    // Passes ahead as true, or prefetch would return before it ever asked worthAhead.
    auto t = deferred(w, h, std::move(paint), std::move(name), true);
    if (t) t->worthAhead_ = std::move(worthAhead);
    return t;
}

void Texture::paintNow() const {
    std::lock_guard lock(paintMutex_);
    // Two threads can both see the flag set in surface(); the second to get the lock finds the
    // work done and leaves.
    if (!unpainted_.load(std::memory_order_relaxed)) return;
    surface_ = finishDecode(job_);
    job_.reset();
    // Must come last: the release pairs with the acquire in surface(), so whoever sees false also
    // sees surface_.
    unpainted_.store(false, std::memory_order_release);
}

void Texture::prefetch() const {
    if (!ahead_ || painted()) return;
    std::lock_guard lock(paintMutex_);
    // Asked with paintMutex_ held, so the callback must not call surface() on this texture, which
    // would lock it again. A no leaves job_ in place for paintNow.
    if (worthAhead_) {
        bool worth = worthAhead_();
        worthAhead_ = nullptr;
        if (!worth) {
            ahead_ = false;
            return;
        }
    }
    // job_ is null if another thread painted between the unlocked check above and the lock.
    if (job_) startDecode(job_);
}

void Texture::replaceSurface(SDL_Surface* rgba) {
    if (!rgba) return;
    surface();  // a deferred texture paints first, so its job cannot overwrite the new pixels
    std::lock_guard lock(paintMutex_);
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = rgba;
    w_ = rgba->w;
    h_ = rgba->h;
    changed();
}

Texture::~Texture() {
    if (gpu.handle && gpu.release) gpu.release(gpu.handle);
    if (surface_) SDL_FreeSurface(surface_);
}

std::shared_ptr<Texture> Texture::create(int w, int h, Color fill, std::string name) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    // Channels are truncated, not rounded: 0.5 * 255 = 127.5 is stored as 127.
    SDL_FillRect(s, nullptr,
                 SDL_MapRGBA(s->format, static_cast<Uint8>(fill.r * 255), static_cast<Uint8>(fill.g * 255),
                             static_cast<Uint8>(fill.b * 255), static_cast<Uint8>(fill.a * 255)));
    return std::make_shared<Texture>(s, std::move(name));
}

// Consumes `s` even when the conversion fails, so callers must not free it afterwards.
std::shared_ptr<Texture> Texture::fromSurface(SDL_Surface* s, std::string name) {
    if (!s) return nullptr;
    if (s->format->format != SDL_PIXELFORMAT_RGBA32) {
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(s);
        if (!rgba) return nullptr;
        s = rgba;
    }
    return std::make_shared<Texture>(s, std::move(name));
}

std::shared_ptr<Texture> Texture::decode(const void* data, size_t size, std::string name, std::string* error) {
    return fromSurface(image::decode(data, size, error), std::move(name));
}

std::shared_ptr<Texture> Texture::loadFile(const std::string& path, std::string* error) {
    return fromSurface(image::load(path, error), path);
}

bool Texture::savePng(const std::string& path, std::string* error) const {
    // May paint a deferred texture here, despite the method being const.
    SDL_Surface* s = surface();
    if (!s) {
        if (error) *error = "empty texture";
        return false;
    }
    return image::savePng(s, path, error);
}

std::string Texture::encodePng() const {
    std::string out;
    if (SDL_Surface* s = surface()) image::encodePng(s, out);
    return out;
}

}  // namespace eng
