// A deferred texture is painted once, the first time its pixels are needed, and not before.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/assets/texture.h"
#include "engine/core/log.h"
#include "engine/ui/renderer.h"

namespace {

// Makes deferred textures whose painter counts its runs. The painter holds a pointer to this
// object, so the object must outlive any texture not yet painted; the tests declare it first for
// that reason.
struct Counted {
    int paints = 0;
    std::shared_ptr<eng::Texture> make(int w = 3, int h = 2) {
        return eng::Texture::deferred(
            w, h,
            [this](SDL_Surface* s) {
                ++paints;
                auto* px = static_cast<std::uint32_t*>(s->pixels);
                // Just the first pixel is set, so the others show what the surface held before
                // painting.
                px[0] = SDL_MapRGBA(s->format, 1, 2, 3, 4);
            },
            "painted");
    }
};

TEST(DeferredTextureTest, PaintsOnceOnFirstNeed) {
    using Need = void (*)(const eng::Texture&);
    struct Case {
        const char* what;
        Need need;
    };
    // Three different calls that cannot be answered without pixels; each must set off the painting
    // by itself.
    const Case cases[] = {
        {"surface", [](const eng::Texture& t) { EXPECT_NE(t.surface(), nullptr); }},
        {"pixels", [](const eng::Texture& t) { EXPECT_NE(t.pixels(), nullptr); }},
        {"encodePng", [](const eng::Texture& t) { EXPECT_FALSE(t.encodePng().empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Counted counted;
        auto t = counted.make();
        ASSERT_NE(t, nullptr);
        // Size and name come without painting.
        EXPECT_EQ(t->width(), 3);
        EXPECT_EQ(t->height(), 2);
        EXPECT_EQ(t->name(), "painted");
        EXPECT_FALSE(t->painted());
        EXPECT_EQ(counted.paints, 0);
        c.need(*t);
        // The second call must find the finished picture, so the count stays at 1.
        c.need(*t);
        EXPECT_TRUE(t->painted());
        EXPECT_EQ(counted.paints, 1);
        // Painted into a cleared RGBA32 surface.
        SDL_Surface* s = t->surface();
        EXPECT_EQ(s->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32));
        Uint8 r, g, b, a;
        // Reading the colour through the surface's own format keeps the check independent of the
        // machine's byte order.
        SDL_GetRGBA(t->pixels()[0], s->format, &r, &g, &b, &a);
        EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{1, 2, 3, 4}));
        // The painter never touched this pixel, so it must still be fully transparent.
        EXPECT_EQ(t->pixels()[1], 0u);
    }
}

TEST(DeferredTextureTest, DrawingPaintsIt) {
    // A software renderer drawing into a surface in memory needs no window or display.
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(sdl, nullptr);
    {
        // Lives in an inner block so that it and the texture are gone before the SDL renderer they
        // were used with is destroyed.
        eng::ui::Renderer2D r(sdl);
        Counted counted;
        auto t = counted.make();
        EXPECT_NE(r.upload(*t), nullptr);
        EXPECT_EQ(counted.paints, 1);
        // Repeated uploads of one texture must return the same pointer.
        EXPECT_EQ(r.upload(*t), r.upload(*t));  // uploaded once, too
        EXPECT_EQ(counted.paints, 1);
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(target);
}

TEST(DeferredTextureTest, PrefetchedOnWorkersStillPaintedOnce) {
    // Many at once, taken while workers are at them, some dropped before anyone needs them.
    std::atomic<int> paints{0};
    std::vector<std::shared_ptr<eng::Texture>> textures;
    for (int i = 0; i < 64; ++i) {
        textures.push_back(eng::Texture::deferred(16, 16, [&paints, i](SDL_Surface* s) {
            ++paints;
            static_cast<std::uint32_t*>(s->pixels)[0] = static_cast<std::uint32_t>(i);
        }));
        textures.back()->prefetch();
        textures.back()->prefetch();  // twice is once
    }
    // Drops every fourth texture, 16 of the 64, and leaves 48 that must be painted. A dropped one
    // may or may not have been painted already, so the total can lie anywhere from 48 to 64.
    for (int i = 0; i < 64; i += 4) textures[i].reset();
    for (int i = 0; i < 64; ++i) {
        if (!textures[i]) continue;
        ASSERT_NE(textures[i]->pixels(), nullptr);
        // Each painter writes its own index, so a picture that landed in the wrong texture would
        // show.
        EXPECT_EQ(textures[i]->pixels()[0], static_cast<std::uint32_t>(i));
    }
    EXPECT_LE(paints.load(), 64);
    EXPECT_GE(paints.load(), 48);
    // Prefetching a texture that is not deferred does nothing.
    auto plain = eng::Texture::create(2, 2);
    plain->prefetch();
    EXPECT_TRUE(plain->painted());
}

TEST(DeferredTextureTest, RefusesABadSizeOrNoPainter) {
    // A zero width, a negative height and a missing painter each give null at once, not a failure
    // at the first use.
    EXPECT_EQ(eng::Texture::deferred(0, 4, [](SDL_Surface*) {}), nullptr);
    EXPECT_EQ(eng::Texture::deferred(4, -1, [](SDL_Surface*) {}), nullptr);
    EXPECT_EQ(eng::Texture::deferred(4, 4, nullptr), nullptr);
}

}  // namespace

// Pictures from the content folder: the size from the header at load, the pixels at first use; a
// file that goes bad in between gives a transparent picture and one warning.
TEST(DeferredTextureTest, ContentPicturesDecodeOnFirstUse) {
    namespace fs = std::filesystem;
    eng::Log::setEcho(false);
    std::string old = eng::Resources::root();
    std::string tmpl = (fs::temp_directory_path() / "ws-pic-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    fs::path root = tmpl;
    fs::create_directories(root / "Pictures");
    // Width and height differ so that swapping them would be noticed.
    auto src = eng::Texture::create(5, 3, eng::Color::rgba8(10, 20, 30, 255));
    ASSERT_TRUE(src->savePng((root / "Pictures/good.png").string()));
    ASSERT_TRUE(src->savePng((root / "Pictures/spoilt.png").string()));
    eng::Resources::setRoot(root.string());

    auto good = eng::Resources::loadTexture("Pictures/good");
    auto spoilt = eng::Resources::loadTexture("Pictures/spoilt");
    ASSERT_TRUE(good && spoilt);
    EXPECT_EQ(good->width(), 5);
    EXPECT_EQ(good->height(), 3);
    EXPECT_FALSE(good->painted());
    // The encoded bytes serve twice: making them forces the decode, and half of them become the
    // damaged file below. The cut falls after the PNG's header, which comes first, so the size
    // stays readable while picture data is missing.
    std::string bytes = good->encodePng();  // needs the pixels
    EXPECT_TRUE(good->painted());
    EXPECT_EQ(good->pixels()[0], src->pixels()[0]);

    {
        // The inner block closes the stream, so the shortened file is complete on disk before
        // decoding starts.
        std::ofstream cut(root / "Pictures/spoilt.png", std::ios::binary | std::ios::trunc);
        cut << bytes.substr(0, bytes.size() / 2);
    }
    eng::LogCapture log;
    // The worker and the call to `pixels()` below both want the picture, yet the failed decode
    // must be reported once. The texture still gives a usable pointer, to transparent pixels.
    spoilt->prefetch();  // on a worker
    ASSERT_NE(spoilt->pixels(), nullptr);
    EXPECT_EQ(spoilt->pixels()[0], 0u);
    EXPECT_EQ(log.count(eng::LogLevel::Warning), 1u);
    EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "could not be decoded"));

    good.reset();
    spoilt.reset();
    eng::Resources::setRoot(old);
    fs::remove_all(root);
    eng::Log::setEcho(true);
}
