#include "engine/assets/texture.h"

namespace eng {

Texture::Texture(SDL_Surface* rgba, std::string name) : surface_(rgba), name_(std::move(name)) {}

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

}  // namespace eng
