#pragma once
// Resizing textures in place, on the processor (nearest-pixel or bilinear, rows split across worker
// threads; see engine/assets/texture_scale.h for the sampling) or through the graphics path (drawn
// into a render target of the new size and read back). Processor scalings keep their state per
// call, so several may run at once on any threads. The graphics path uses an SDL renderer and must
// run on the thread that owns it (the main thread).
#include <SDL.h>

#include <memory>
#include <string>

#include "engine/assets/texture.h"
#include "engine/core/math.h"

namespace com::Tarvix::Common {

// Sampling of the graphics path.
enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };

class TextureScale {
public:
    // Destination rows [start, end) of one slice.
    struct ThreadData {
        int start, end;
        ThreadData(int s, int e) : start(s), end(e) {}
    };

    static bool Point(eng::Texture& tex, int newWidth, int newHeight);
    static bool Bilinear(eng::Texture& tex, int newWidth, int newHeight);
    // False (texture unchanged, an error logged) for a size below 1 x 1 or a texture without pixels.
    static bool ThreadedScale(eng::Texture& tex, int newWidth, int newHeight, bool useBilinear);

    // Graphics path into a new texture; nullptr (logged) on failure. `renderer`: the one to draw
    // with; none: the UI's renderer, else a software renderer made for the call.
    static std::shared_ptr<eng::Texture> scaled(const eng::Texture& src, int width, int height,
                                                FilterMode mode = FilterMode::Trilinear,
                                                SDL_Renderer* renderer = nullptr);
    // Graphics path in place.
    static bool scale(eng::Texture& tex, int width, int height, FilterMode mode = FilterMode::Trilinear,
                      SDL_Renderer* renderer = nullptr);

    // c1 + (c2 - c1) * value per channel, `value` not clamped.
    static eng::Color ColorLerpUnclamped(const eng::Color& c1, const eng::Color& c2, float value) {
        return {c1.r + (c2.r - c1.r) * value, c1.g + (c2.g - c1.g) * value, c1.b + (c2.b - c1.b) * value,
                c1.a + (c2.a - c1.a) * value};
    }

private:
    static SDL_Surface* gpuScale(const eng::Texture& src, int width, int height, FilterMode mode,
                                 SDL_Renderer* renderer, std::string& error);
};

}  // namespace com::Tarvix::Common
