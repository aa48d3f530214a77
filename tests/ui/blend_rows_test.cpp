// A picture drawn 1:1 goes straight into the software target's pixels: the result must be SDL's,
// pixel for pixel, for every source alpha, source value and target value.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/assets/texture.h"
#include "engine/ui/blend_rows.h"
#include "engine/ui/renderer.h"
#include "tests/ui/ui_fixture.h"

using namespace eng;
using namespace eng::ui;

namespace {

// Every (alpha, source byte, target byte) once in the red channel, and the other channels and the
// target's alpha shifted so that they run through all values too.
TEST(BlendRows, IsSdlsBlendForEveryAlphaSourceAndTarget) {
    constexpr int kSide = 4096;
    for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
        SCOPED_TRACE(SDL_GetPixelFormatName(format));
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* sdl = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, format);
        ASSERT_TRUE(src && sdl);
        auto* s = static_cast<std::uint32_t*>(src->pixels);
        auto* d = static_cast<std::uint32_t*>(sdl->pixels);
        for (std::uint32_t i = 0; i < std::uint32_t{kSide} * kSide; ++i) {
            const std::uint32_t a = i >> 16, v = (i >> 8) & 255, t = i & 255, ta = (t * 7 + a * 13 + v) & 255;
            s[i] = a << 24 | v << 16 | ((v + 85) & 255) << 8 | ((v + 170) & 255);
            d[i] = ta << 24 | t << 16 | ((t + 85) & 255) << 8 | ((t + 170) & 255);
        }
        std::vector<std::uint32_t> ours(d, d + std::size_t{kSide} * kSide);
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
        ASSERT_EQ(SDL_BlitSurface(src, nullptr, sdl, nullptr), 0) << SDL_GetError();
        // In two column bands, so that rows end between the four-pixel steps too.
        const size_t pitch = kSide * 4;
        auto* out = reinterpret_cast<std::uint8_t*>(ours.data());
        const auto* in = static_cast<const std::uint8_t*>(src->pixels);
        blendRows(in, pitch, out, pitch, kSide - 3, kSide);
        blendRows(in + (kSide - 3) * 4, pitch, out + (kSide - 3) * 4, pitch, 3, kSide);
        size_t wrong = 0, first = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            if (ours[i] != d[i] && wrong++ == 0) first = i;
        EXPECT_EQ(wrong, 0u) << "the first of source " << std::hex << s[first] << ": SDL " << d[first] << ", here "
                             << ours[first];
        EXPECT_TRUE(blendsLikeSdl(format));
        SDL_FreeSurface(src);
        SDL_FreeSurface(sdl);
    }
    EXPECT_TRUE(copiesLikeSdl(SDL_PIXELFORMAT_ARGB8888));
    EXPECT_FALSE(copiesLikeSdl(SDL_PIXELFORMAT_RGB888));  // left to SDL
    EXPECT_FALSE(blendsLikeSdl(SDL_PIXELFORMAT_ABGR8888));
}

// Through the renderer: the same frame written straight into the target (drawInto) and drawn by
// SDL (no target given), with a clip, a redrawn region and pictures partly off the target.
TEST(BlendRows, TheRendererDrawsWhatSdlDraws) {
    auto gradient = [](int w, int h, bool opaque) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                auto* p = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
                p[0] = static_cast<std::uint8_t>(x * 37 + y * 11);
                p[1] = static_cast<std::uint8_t>(200 - x * 5);
                p[2] = static_cast<std::uint8_t>(y * 9);
                p[3] = opaque ? 255 : static_cast<std::uint8_t>((x * 13 + y * 29) % 256);
            }
        return Texture::fromSurface(s);
    };
    auto soft = gradient(37, 23, false), solid = gradient(20, 30, true);
    struct Case {
        const char* what;
        Rect clip;        // none when empty
        SDL_Rect region;  // the whole frame when empty
    };
    const std::vector<Case> cases = {
        {"the whole frame", {}, {}},
        {"within a clip", {10, 12, 50, 40}, {}},
        {"within a redrawn region", {}, {30, 5, 60, 70}},
        {"a clip and a region that do not meet", {0, 0, 20, 20}, {80, 80, 20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint64_t directCopies = 0;
        auto frame = [&](bool direct) {
            uitest::SoftwareTarget target(120, 100);
            Renderer2D r(target.renderer);
            if (direct) r.drawInto(target.surface);
            r.beginFrame();
            r.clear(Color::rgba8(27, 35, 64));
            r.fillScreenRect(Rect{40, 30, 60, 50}, Color::rgba8(250, 170, 30));
            r.beginFrame(c.region.w > 0 ? &c.region : nullptr);
            if (c.clip.w > 0) r.pushClip(c.clip);
            // Drawn 1:1 at whole pixels: on the target, across its right and bottom edges, and left
            // of and above it.
            for (auto [x, y] : {std::pair{5.f, 8.f}, {100.f, 85.f}, {-10.f, -7.f}, {45.f, 40.f}}) {
                r.drawTexture(*soft, Rect{0, 0, 37, 23}, Affine{1, 0, 0, -1, 0, 100},
                              LocalRect{x, 100 - y - 23, 37, 23}, Color::white());
                r.drawTexture(*solid, Rect{0, 0, 20, 30}, Affine{1, 0, 0, -1, 0, 100},
                              LocalRect{x + 15, 100 - y - 30, 20, 30}, Color::white());
            }
            // A part of the picture only.
            r.drawTexture(*soft, Rect{7, 4, 20, 10}, Affine{1, 0, 0, -1, 0, 100}, LocalRect{60, 50, 20, 10},
                          Color::white());
            r.beginFrame();
            directCopies += r.stats.directCopies;
            const auto* p = static_cast<const char*>(target.surface->pixels);
            return std::string(p, p + static_cast<size_t>(target.surface->pitch) * target.surface->h);
        };
        EXPECT_TRUE(frame(true) == frame(false));
        if (c.clip.w == 0 || c.region.w == 0) {
            EXPECT_GT(directCopies, 0u) << "nothing was written here";
        }
    }
}

}  // namespace
