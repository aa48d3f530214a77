// The first screen's pictures come decoded from the start-up cache on the next start, and never
// once the picture file has changed; so do their copies at the size they are first drawn, and the
// shapes painted at the size and in the colour they are drawn.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/assets/startup_cache.h"
#include "engine/assets/texture.h"
#include "engine/core/log.h"
#include "engine/ui/renderer.h"
#include "engine/ui/shapes.h"

namespace fs = std::filesystem;

namespace {

class StartupPicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::setEcho(false);
        oldRoot = eng::Resources::root();
        std::string tmpl = (fs::temp_directory_path() / "ws-startpic-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        fs::create_directories(dir / "content/Pictures");
        fs::create_directories(dir / "data");
        eng::Resources::setRoot((dir / "content").string());
    }
    void TearDown() override {
        eng::StartupCache::close();
        eng::Resources::unloadUnused();
        eng::Resources::setRoot(oldRoot);
        fs::remove_all(dir);
    }
    // A 7 x 5 picture whose every pixel differs, starting from `seed`.
    void writePicture(int seed) {
        auto t = eng::Texture::create(7, 5);
        for (int i = 0; i < 35; ++i) {
            auto v = static_cast<Uint8>(seed + i * 7);
            t->pixels()[i] = SDL_MapRGBA(t->surface()->format, v, static_cast<Uint8>(255 - v), 40, 255);
        }
        ASSERT_TRUE(t->savePng((dir / "content/Pictures/tile.png").string()));
        want = std::vector<std::uint32_t>(t->pixels(), t->pixels() + 35);
    }
    // One start that shows the picture; its pixels as drawn.
    std::vector<std::uint32_t> start() {
        eng::StartupCache::open((dir / "data").string());
        std::vector<std::uint32_t> got;
        {
            auto t = eng::Resources::loadTexture("Pictures/tile");
            EXPECT_NE(t, nullptr);
            if (!t) return got;
            t->prefetch();  // as a frame about to draw it does
            got.assign(t->pixels(), t->pixels() + 35);
            stats = eng::StartupCache::stats();
        }
        eng::Resources::unloadUnused();
        eng::StartupCache::close();
        stats.saved = eng::StartupCache::stats().saved;
        return got;
    }

    // One start's first frame on a w x h software target, with the start-up cache or without:
    // what `draw` drew on it, and the renderer's counts.
    struct Frame {
        std::vector<std::uint32_t> pixels;
        eng::ui::RenderStats stats;
        bool painted = false;  // for `draw` to say whether the picture itself was painted
    };
    Frame frame(bool cache, int w, int h, const std::function<void(eng::ui::Renderer2D&, Frame&)>& draw) {
        if (cache) eng::StartupCache::open((dir / "data").string());
        Frame f;
        SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* sdl = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
        EXPECT_NE(sdl, nullptr);
        if (sdl) {
            eng::ui::Renderer2D renderer(sdl);
            draw(renderer, f);
            SDL_RenderPresent(sdl);
            const auto* px = static_cast<const std::uint32_t*>(target->pixels);
            f.pixels.assign(px, px + static_cast<size_t>(w) * h);
            f.stats = renderer.stats;
        }
        if (sdl) SDL_DestroyRenderer(sdl);
        if (target) SDL_FreeSurface(target);
        eng::Resources::unloadUnused();
        eng::StartupCache::close();
        return f;
    }

    fs::path dir;
    std::string oldRoot;
    std::vector<std::uint32_t> want;
    eng::StartupCache::Stats stats;
};

TEST_F(StartupPicturesTest, AreServedDecodedUntilTheFileChanges) {
    writePicture(0);
    EXPECT_EQ(start(), want);
    EXPECT_TRUE(stats.saved);

    EXPECT_EQ(start(), want);
    EXPECT_GE(stats.hits, 1u) << "decoded from the cache";
    EXPECT_FALSE(stats.saved);

    // A new picture under the old name: decoded from the file, never the stale pixels.
    writePicture(100);
    struct timespec later[2] = {{2000000000, 0}, {2000000000, 0}};  // a clock that ticks coarsely must not hide it
    utimensat(AT_FDCWD, (dir / "content/Pictures/tile.png").c_str(), later, 0);
    EXPECT_EQ(start(), want);
    EXPECT_EQ(stats.hits, 0u);
    EXPECT_TRUE(stats.saved);
    EXPECT_EQ(start(), want);
    EXPECT_GE(stats.hits, 1u);
}

// Served from the cache, a picture is uploaded from the cached rows: the texture's own pixels are
// never painted, and the upload shows the picture's pixels.
TEST_F(StartupPicturesTest, AreUploadedFromTheCacheWithoutPaintingThePicture) {
    writePicture(0);
    start();
    eng::StartupCache::open((dir / "data").string());
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 7, 5, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(sdl, nullptr);
    {
        eng::ui::Renderer2D renderer(sdl);
        auto t = eng::Resources::loadTexture("Pictures/tile");
        ASSERT_NE(t, nullptr);
        SDL_Texture* gpu = renderer.upload(*t);
        ASSERT_NE(gpu, nullptr);
        EXPECT_FALSE(t->painted());
        SDL_SetTextureBlendMode(gpu, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(sdl, gpu, nullptr, nullptr);
        SDL_RenderPresent(sdl);
        for (int i = 0; i < 35; ++i) {
            Uint8 r, g, b, a, wr, wg, wb, wa;
            SDL_GetRGBA(static_cast<const std::uint32_t*>(target->pixels)[i], target->format, &r, &g, &b, &a);
            SDL_PixelFormat* rgba = SDL_AllocFormat(SDL_PIXELFORMAT_RGBA32);
            SDL_GetRGBA(want[i], rgba, &wr, &wg, &wb, &wa);
            SDL_FreeFormat(rgba);
            EXPECT_EQ(std::tie(r, g, b, a), std::tie(wr, wg, wb, wa)) << "pixel " << i;
        }
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(target);
}

// A picture drawn smaller than it is, the first time it is drawn: drawn from a copy at that size,
// which the next start takes from the cache without painting, unpacking or uploading the picture.
// Its first frame has the same pixels either way, and the same as a copy made ahead of the frame
// (premultiplied as a whole, where a first draw scales an opaque picture straight from its rows).
TEST_F(StartupPicturesTest, ACopyAtTheFirstDrawnSizeComesFromTheCacheWithTheSamePixels) {
    struct Case {
        const char* what;
        bool opaque;
    };
    for (const Case c : {Case{"opaque", true}, Case{"with transparent pixels", false}}) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "data" / eng::StartupCache::kFileName);
        constexpr int kW = 64, kH = 48, kDrawnW = 27, kDrawnH = 20;
        {
            auto t = eng::Texture::create(kW, kH);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    t->pixels()[y * kW + x] =
                        SDL_MapRGBA(t->surface()->format, static_cast<Uint8>(x * 4), static_cast<Uint8>(y * 5),
                                    static_cast<Uint8>(x * y), c.opaque ? 255 : static_cast<Uint8>(x * 3 + y));
            ASSERT_TRUE(t->savePng((dir / "content/Pictures/photo.png").string()));
        }
        // One frame that draws the picture at the drawn size, started as the program does (or not).
        auto picture = [&](bool cache, bool ahead) {
            return frame(cache, 40, 30, [&](eng::ui::Renderer2D& renderer, Frame& f) {
                auto t = eng::Resources::loadTexture("Pictures/photo");
                ASSERT_NE(t, nullptr);
                const eng::Rect whole{0, 0, kW, kH};
                const eng::ui::LocalRect at{3, 2, kDrawnW, kDrawnH};
                const eng::ui::Affine yDown{1, 0, 0, -1, 0, 30};  // local space is y up
                if (ahead) {
                    renderer.beginPrepare();
                    renderer.drawTexture(*t, whole, yDown, at, eng::Color::white());
                    renderer.endPrepare();
                }
                renderer.beginFrame();
                renderer.clear(eng::Color{0.2f, 0.4f, 0.6f, 1});
                renderer.drawTexture(*t, whole, yDown, at, eng::Color::white());
                SDL_RenderFlush(renderer.sdl());  // drawn while the picture is still loaded
                f.painted = t->painted();
            });
        };
        const Frame made = picture(true, false);
        ASSERT_EQ(made.pixels.size(), 40u * 30u);
        EXPECT_NE(made.pixels[10 * 40 + 15], made.pixels[0]) << "the picture is in the frame";
        EXPECT_EQ(made.stats.scaledCopies, 1u);
        EXPECT_EQ(made.stats.scaledQuads, 0u) << "drawn 1:1 from its first frame";
        EXPECT_EQ(made.stats.uploads, 0u);
        EXPECT_EQ(made.stats.copiesCached, 0u);

        const Frame served = picture(true, false);
        EXPECT_EQ(served.stats.copiesCached, 1u);
        EXPECT_FALSE(served.painted) << "the picture itself is never needed";
        EXPECT_EQ(served.stats.uploads, 0u);
        EXPECT_EQ(served.pixels, made.pixels);

        EXPECT_EQ(picture(false, false).pixels, made.pixels) << "without the cache";
        const Frame ahead = picture(false, true);
        EXPECT_EQ(ahead.stats.copiesAhead, 1u);
        EXPECT_EQ(ahead.pixels, made.pixels) << "made ahead";
    }
}

// A button's pill, painted at its drawn size in its colour: the next start draws the kept copy, the
// same pixels, and a pill in another colour is painted anew.
TEST_F(StartupPicturesTest, APaintedShapeComesFromTheCacheInItsColourWithTheSamePixels) {
    const auto pill = eng::ui::roundedRectSprite({.width = 560, .height = 150, .radius = 75});
    auto frame = [&](bool cache, eng::Color tint) {
        return StartupPicturesTest::frame(cache, 280, 100, [&](eng::ui::Renderer2D& renderer, Frame&) {
            const eng::Texture& t = *pill->texture;
            renderer.beginFrame();
            renderer.clear(eng::Color{0.1f, 0.15f, 0.3f, 1});
            renderer.drawTexture(t, eng::Rect{0, 0, static_cast<float>(t.width()), static_cast<float>(t.height())},
                                 eng::ui::Affine{1, 0, 0, -1, 0, 100}, eng::ui::LocalRect{10, 10, 260, 80}, tint);
        });
    };
    const eng::Color orange = eng::Color::rgba8(250, 170, 30), blue = eng::Color::rgba8(60, 120, 230);
    const Frame made = frame(true, orange);
    ASSERT_EQ(made.pixels.size(), 280u * 100u);
    EXPECT_NE(made.pixels[50 * 280 + 140], made.pixels[0]) << "the pill is in the frame";
    EXPECT_EQ(made.stats.paintedCopies, 1u);
    EXPECT_EQ(made.stats.paintedCached, 0u);
    const Frame served = frame(true, orange);
    EXPECT_EQ(served.stats.paintedCached, 1u);
    EXPECT_EQ(served.pixels, made.pixels);
    const Frame plain = frame(false, orange);
    EXPECT_EQ(plain.stats.paintedCached, 0u);
    EXPECT_EQ(plain.pixels, made.pixels);
    const Frame other = frame(true, blue);
    EXPECT_EQ(other.stats.paintedCopies, 1u);
    EXPECT_EQ(other.stats.paintedCached, 0u) << "kept for another colour";
    EXPECT_NE(other.pixels, made.pixels);
}

}  // namespace
