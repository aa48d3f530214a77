// A sliced shape's flat middle is filled rather than stretched: the pixels must be exactly those of
// the stretched picture, whatever the tint, outline or drawn size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/assets/texture.h"
#include "engine/ui/shapes.h"
#include "tests/ui/ui_fixture.h"

using namespace eng;
using namespace eng::ui;

namespace {

class SlicedFillTest : public uitest::UiTest {
protected:
    std::string frame() {
        engine->step(1.0 / 60);
        const auto* px = static_cast<const char*>(target.surface->pixels);
        return {px, px + static_cast<size_t>(target.surface->pitch) * target.surface->h};
    }
};

TEST_F(SlicedFillTest, DrawsWhatTheStretchedMiddleWould) {
    struct Case {
        const char* what;
        int radius, stroke;
        Color tint;
        Vec2 size;    // design units; the canvas draws at half size
        bool filled;  // the middle is filled (or left out) rather than stretched
    };
    const Case cases[] = {
        {"opaque panel", 40, 0, Color::rgba8(40, 60, 110), {900, 1100}, true},
        {"opaque panel at an odd size", 24, 0, Color::rgba8(250, 170, 30), {333, 517}, true},
        {"half-transparent panel", 40, 0, Color::rgba8(40, 60, 110, 128), {900, 1100}, false},
        {"outline (clear middle)", 30, 6, Color::rgba8(255, 255, 255), {700, 400}, true},
    };
    auto* root = canvas();
    // A background with a gradient, so that blending over it shows any difference.
    auto bg = Texture::create(64, 64);
    for (int i = 0; i < 64 * 64; ++i)
        bg->pixels()[i] =
            SDL_MapRGBA(bg->surface()->format, static_cast<Uint8>(i % 64 * 4), static_cast<Uint8>(i / 64 * 4), 90, 255);
    auto* back = box(root, "Back", {0, 0}, {1080, 1920});
    back->addComponent<Image>(Sprite::whole(bg));
    for (const Case& c : cases) {
        // The sliced shape, whose middle is a few pixels (filled), against the same corners around
        // a middle too large to be looked at (stretched as a picture).
        RoundedRectShape shape{.width = 200, .height = 200, .radius = c.radius, .stroke = c.stroke, .sliced = true};
        auto small = roundedRectSprite(shape);
        const int border = c.radius + c.stroke;
        ASSERT_EQ(small->texture->width(), 2 * border + 4) << c.what;
        auto large = roundedRectSprite(
            {.width = 2 * border + 40, .height = 2 * border + 40, .radius = c.radius, .stroke = c.stroke});
        for (float& b : large->border) b = static_cast<float>(border);

        auto* o = box(root, "Shape", {13, -7}, c.size);
        auto* img = o->addComponent<Image>(small);
        img->setType(ImageType::Sliced);
        img->setColor(c.tint);
        RenderStats& stats = ui->renderer()->stats;
        const std::uint64_t before = stats.scaledQuads;
        const std::string filled = frame();
        const std::uint64_t smallQuads = stats.scaledQuads - before;
        img->setSprite(large);
        const std::string stretched = frame();
        const std::uint64_t largeQuads = stats.scaledQuads - before - smallQuads;
        EXPECT_TRUE(filled == stretched) << c.what;
        EXPECT_EQ(smallQuads < largeQuads, c.filled) << c.what;
        engine->destroy(o);
    }
}

}  // namespace
