// A picture drawn 1:1 or scaled goes straight into the software target's pixels: the result must be
// SDL's, pixel for pixel, for every source alpha, source value and target value.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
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

// Scaled and tinted, as SDL's blitter scales in its nearest-pixel mode. Every (alpha, source byte,
// target byte) once, through a picture stretched to twice its height, untinted (SDL has a blitter of
// its own for that), tinted and faded; then which source pixel each target pixel takes, for sizes up
// and down that divide unevenly.
TEST(BlendRows, IsSdlsScaledBlendForEveryAlphaSourceAndTargetAndEverySize) {
    constexpr int kSide = 4096;
    const SDL_Color white{255, 255, 255, 255};
    for (auto [format, tint] : {std::pair{SDL_PIXELFORMAT_ARGB8888, white},
                                {SDL_PIXELFORMAT_RGB888, white},
                                {SDL_PIXELFORMAT_ARGB8888, SDL_Color{40, 52, 90, 255}},
                                {SDL_PIXELFORMAT_RGB888, SDL_Color{200, 17, 3, 128}}}) {
        SCOPED_TRACE(testing::Message() << SDL_GetPixelFormatName(format) << " tint " << int(tint.r) << " "
                                        << int(tint.g) << " " << int(tint.b) << " " << int(tint.a));
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide / 2, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* sdl = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, format);
        ASSERT_TRUE(src && sdl);
        auto* s = static_cast<std::uint32_t*>(src->pixels);
        auto* d = static_cast<std::uint32_t*>(sdl->pixels);
        // Target row y takes source row y / 2: the source depends on (x, y / 256), the target on y % 256.
        for (std::uint32_t y = 0; y < kSide; ++y)
            for (std::uint32_t x = 0; x < kSide; ++x) {
                const std::uint32_t a = x >> 4, v = (x & 15) << 4 | y >> 8, t = y & 255,
                                    ta = (t * 7 + a * 13 + v) & 255;
                if (y % 2 == 0) s[y / 2 * kSide + x] = a << 24 | v << 16 | ((v + 85) & 255) << 8 | ((v + 170) & 255);
                d[y * kSide + x] = ta << 24 | t << 16 | ((t + 85) & 255) << 8 | ((t + 170) & 255);
            }
        std::vector<std::uint32_t> ours(d, d + std::size_t{kSide} * kSide);
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceColorMod(src, tint.r, tint.g, tint.b);
        SDL_SetSurfaceAlphaMod(src, tint.a);
        ASSERT_EQ(SDL_BlitScaled(src, nullptr, sdl, nullptr), 0) << SDL_GetError();
        const bool alpha = format == SDL_PIXELFORMAT_ARGB8888;
        blendScaledRows(static_cast<const std::uint8_t*>(src->pixels), kSide * 4, kSide, kSide / 2,
                        reinterpret_cast<std::uint8_t*>(ours.data()), kSide * 4, kSide, kSide, tint, alpha);
        size_t wrong = 0, first = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            if (ours[i] != d[i] && wrong++ == 0) first = i;
        EXPECT_EQ(wrong, 0u) << "the first at " << first << ": SDL " << std::hex << d[first] << ", here "
                             << ours[first];
        SDL_FreeSurface(src);
        SDL_FreeSurface(sdl);

        struct Size {
            int srcW, srcH, w, h;
        };
        for (Size z : {Size{370, 94, 328, 84},
                       {37, 23, 50, 31},
                       {7, 3, 2, 1},
                       {1, 1, 9, 4},
                       {128, 128, 65, 65},
                       {130, 130, 65, 65},
                       {3, 200, 301, 3},
                       {511, 257, 1023, 129}}) {
            SCOPED_TRACE(testing::Message() << z.srcW << "x" << z.srcH << " to " << z.w << "x" << z.h);
            SDL_Surface* from = SDL_CreateRGBSurfaceWithFormat(0, z.srcW, z.srcH, 32, SDL_PIXELFORMAT_ARGB8888);
            SDL_Surface* to = SDL_CreateRGBSurfaceWithFormat(0, z.w, z.h, 32, format);
            ASSERT_TRUE(from && to);
            std::mt19937 next(static_cast<unsigned>(z.w * 7919 + z.srcW));
            for (int i = 0; i < z.srcW * z.srcH; ++i) static_cast<std::uint32_t*>(from->pixels)[i] = next();
            for (int i = 0; i < z.w * z.h; ++i) static_cast<std::uint32_t*>(to->pixels)[i] = next();
            std::vector<std::uint32_t> here(static_cast<std::uint32_t*>(to->pixels),
                                            static_cast<std::uint32_t*>(to->pixels) + z.w * z.h);
            SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_BLEND);
            SDL_SetSurfaceColorMod(from, tint.r, tint.g, tint.b);
            SDL_SetSurfaceAlphaMod(from, tint.a);
            ASSERT_EQ(SDL_BlitScaled(from, nullptr, to, nullptr), 0) << SDL_GetError();
            blendScaledRows(static_cast<const std::uint8_t*>(from->pixels), static_cast<size_t>(from->pitch), z.srcW,
                            z.srcH, reinterpret_cast<std::uint8_t*>(here.data()), static_cast<size_t>(z.w) * 4, z.w,
                            z.h, tint, alpha);
            EXPECT_TRUE(std::memcmp(here.data(), to->pixels, here.size() * 4) == 0);
            SDL_FreeSurface(from);
            SDL_FreeSurface(to);
        }
        EXPECT_TRUE(blendsScaledLikeSdl(format));
    }
    EXPECT_FALSE(blendsScaledLikeSdl(SDL_PIXELFORMAT_ABGR8888));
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
        std::uint64_t directCopies = 0, directScaled = 0;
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
            // Scaled up and down (both blended here when whole on the target and within the clip), across
            // the right edge (left to SDL), and a part of the picture scaled.
            for (auto [x, y, w, h] :
                 {std::tuple{22.f, 41.f, 50.f, 31.f}, {61.f, 9.f, 25.f, 15.f}, {104.f, 60.f, 30.f, 30.f}})
                r.drawTexture(*soft, Rect{0, 0, 37, 23}, Affine{1, 0, 0, -1, 0, 100}, LocalRect{x, 100 - y - h, w, h},
                              Color::white());
            r.drawTexture(*soft, Rect{3, 2, 30, 17}, Affine{1, 0, 0, -1, 0, 100}, LocalRect{8, 60, 41, 22},
                          Color::white());
            // Tinted and faded, and an opaque picture faded (blended then, not copied).
            r.drawTexture(*soft, Rect{0, 0, 37, 23}, Affine{1, 0, 0, -1, 0, 100}, LocalRect{70, 20, 18, 12},
                          Color::rgba8(40, 52, 90, 200));
            r.drawTexture(*solid, Rect{0, 0, 20, 30}, Affine{1, 0, 0, -1, 0, 100}, LocalRect{30, 10, 33, 41},
                          Color::rgba8(255, 255, 255, 120));
            r.beginFrame();
            directCopies += r.stats.directCopies;
            directScaled += r.stats.directScaled;
            const auto* p = static_cast<const char*>(target.surface->pixels);
            return std::string(p, p + static_cast<size_t>(target.surface->pitch) * target.surface->h);
        };
        EXPECT_TRUE(frame(true) == frame(false));
        if (c.clip.w == 0 || c.region.w == 0) {
            EXPECT_GT(directCopies, 0u) << "nothing was written here";
        }
        if (c.clip.w == 0 && c.region.w == 0) {
            EXPECT_GT(directScaled, 0u) << "nothing scaled was written here";
        }
    }
}

}  // namespace
