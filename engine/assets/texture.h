#pragma once
// CPU-side pictures and the sprites cut from them. The renderer uploads a texture on first draw and
// keeps its GPU copy in `gpu` (released with the texture).
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace eng {

class Texture {
public:
    // Takes ownership of an RGBA32 surface.
    explicit Texture(SDL_Surface* rgba, std::string name = {});
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // A blank RGBA32 texture.
    static std::shared_ptr<Texture> create(int w, int h, Color fill = Color::clear(), std::string name = {});
    // Takes any surface and converts it to RGBA32 (frees the original); nullptr if `s` is null.
    static std::shared_ptr<Texture> fromSurface(SDL_Surface* s, std::string name = {});
    // Decodes an encoded picture (PNG, JPEG, ...) with SDL_image. Safe on any thread.
    static std::shared_ptr<Texture> decode(const void* data, size_t size, std::string name = {},
                                           std::string* error = nullptr);
    static std::shared_ptr<Texture> loadFile(const std::string& path, std::string* error = nullptr);

    // PNG encoding of the pixels.
    bool savePng(const std::string& path, std::string* error = nullptr) const;
    std::string encodePng() const;  // empty on failure

    int width() const { return surface_ ? surface_->w : 0; }
    int height() const { return surface_ ? surface_->h : 0; }
    SDL_Surface* surface() const { return surface_; }
    const std::string& name() const { return name_; }

    // Pixel access (RGBA, row-major); after writing call changed() so the GPU copy is refreshed.
    std::uint32_t* pixels() const { return surface_ ? static_cast<std::uint32_t*>(surface_->pixels) : nullptr; }
    void changed() { ++version_; }
    std::uint64_t version() const { return version_; }

    // Backend cache: an uploaded copy and how to free it.
    struct Gpu {
        void* handle = nullptr;
        void* owner = nullptr;  // the renderer that made it
        std::uint64_t version = 0;
        std::function<void(void*)> release;
    };
    mutable Gpu gpu;

private:
    SDL_Surface* surface_ = nullptr;
    std::string name_;
    std::uint64_t version_ = 1;
};

struct Sprite {
    std::shared_ptr<Texture> texture;
    Rect rect;                 // pixels within the texture
    float border[4] = {0, 0, 0, 0};  // nine-slice insets in pixels: left, bottom, right, top
    std::string name;

    static std::shared_ptr<Sprite> whole(std::shared_ptr<Texture> t) {
        auto s = std::make_shared<Sprite>();
        s->rect = {0, 0, static_cast<float>(t->width()), static_cast<float>(t->height())};
        s->name = t->name();
        s->texture = std::move(t);
        return s;
    }
    bool sliced() const { return border[0] > 0 || border[1] > 0 || border[2] > 0 || border[3] > 0; }
};

}  // namespace eng
