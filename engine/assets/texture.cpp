#include "engine/assets/texture.h"

#include <SDL_image.h>

namespace eng {

Texture::Texture(SDL_Surface* rgba, std::string name)
    : surface_(rgba), w_(rgba ? rgba->w : 0), h_(rgba ? rgba->h : 0), name_(std::move(name)) {}

Texture::Texture(int w, int h, std::function<void(SDL_Surface*)> paint, std::string name)
    : w_(w), h_(h), name_(std::move(name)), unpainted_(true), paint_(std::move(paint)) {}

std::shared_ptr<Texture> Texture::deferred(int w, int h, std::function<void(SDL_Surface*)> paint, std::string name) {
    if (w <= 0 || h <= 0 || !paint) return nullptr;
    return std::shared_ptr<Texture>(new Texture(w, h, std::move(paint), std::move(name)));
}

void Texture::paintNow() const {
    std::lock_guard lock(paintMutex_);
    if (!unpainted_.load(std::memory_order_relaxed)) return;
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w_, h_, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface_) paint_(surface_);
    paint_ = nullptr;
    unpainted_.store(false, std::memory_order_release);
}

Texture::~Texture() {
    if (gpu.handle && gpu.release) gpu.release(gpu.handle);
    if (surface_) SDL_FreeSurface(surface_);
}

std::shared_ptr<Texture> Texture::create(int w, int h, Color fill, std::string name) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    SDL_FillRect(s, nullptr,
                 SDL_MapRGBA(s->format, static_cast<Uint8>(fill.r * 255), static_cast<Uint8>(fill.g * 255),
                             static_cast<Uint8>(fill.b * 255), static_cast<Uint8>(fill.a * 255)));
    return std::make_shared<Texture>(s, std::move(name));
}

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
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    SDL_Surface* s = rw ? IMG_Load_RW(rw, 1) : nullptr;
    auto t = fromSurface(s, std::move(name));
    if (!t && error) *error = IMG_GetError();
    return t;
}

std::shared_ptr<Texture> Texture::loadFile(const std::string& path, std::string* error) {
    auto t = fromSurface(IMG_Load(path.c_str()), path);
    if (!t && error) *error = IMG_GetError();
    return t;
}

bool Texture::savePng(const std::string& path, std::string* error) const {
    SDL_Surface* s = surface();
    if (s && IMG_SavePNG(s, path.c_str()) == 0) return true;
    if (error) *error = s ? IMG_GetError() : "empty texture";
    return false;
}

namespace {
// A write-only RWops that appends to a string.
Sint64 growSize(SDL_RWops*) { return -1; }
Sint64 growSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    auto* out = static_cast<std::string*>(rw->hidden.unknown.data1);
    Sint64 size = static_cast<Sint64>(out->size());
    if (whence == RW_SEEK_END) return size + offset;
    if (whence == RW_SEEK_CUR && offset == 0) return size;
    return -1;
}
size_t growRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
size_t growWrite(SDL_RWops* rw, const void* p, size_t size, size_t n) {
    static_cast<std::string*>(rw->hidden.unknown.data1)->append(static_cast<const char*>(p), size * n);
    return n;
}
int growClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}
}  // namespace

std::string Texture::encodePng() const {
    std::string out;
    SDL_Surface* s = surface();
    if (!s) return out;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return out;
    rw->size = growSize;
    rw->seek = growSeek;
    rw->read = growRead;
    rw->write = growWrite;
    rw->close = growClose;
    rw->hidden.unknown.data1 = &out;
    if (IMG_SavePNG_RW(s, rw, 1) != 0) out.clear();
    return out;
}

}  // namespace eng
