// The TextureScale facade: processor scaling in place, and the graphics path through a render
// target read back.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "engine/assets/texture_scale.h"
#include "engine/core/log.h"
#include "foundation/texture_scale.h"

using com::Tarvix::Common::FilterMode;
using com::Tarvix::Common::TextureScale;

namespace {

std::shared_ptr<eng::Texture> twoColumns() {
    // Red then blue, opaque.
    auto t = eng::Texture::create(2, 1, eng::Color::rgba8(255, 0, 0), "Pictures/pair");
    std::uint8_t blue[4] = {0, 0, 255, 255};
    std::memcpy(&t->pixels()[1], blue, 4);
    return t;
}

std::array<int, 4> px(const eng::Texture& t, int x, int y) {
    std::uint8_t b[4];
    std::memcpy(b, &t.pixels()[y * (t.surface()->pitch / 4) + x], 4);
    return {b[0], b[1], b[2], b[3]};
}

}  // namespace

TEST(TextureScaleFacade, ProcessorScalingResizesInPlaceWithTheEngineSampling) {
    eng::Log::setEcho(false);
    auto t = twoColumns();
    ASSERT_TRUE(TextureScale::Bilinear(*t, 3, 2));
    EXPECT_EQ(t->width(), 3);
    EXPECT_EQ(t->height(), 2);
    EXPECT_EQ(px(*t, 0, 0), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(px(*t, 2, 1), (std::array<int, 4>{85, 0, 170, 255}));  // two thirds of the way to blue

    auto n = twoColumns();
    ASSERT_TRUE(TextureScale::Point(*n, 4, 1));
    EXPECT_EQ(px(*n, 1, 0), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(px(*n, 2, 0), (std::array<int, 4>{0, 0, 255, 255}));

    eng::LogCapture log;
    EXPECT_FALSE(TextureScale::Point(*n, 0, 4));
    EXPECT_TRUE(log.contains(eng::LogLevel::Error, "[TextureScale] 'Pictures/pair' not scaled"));
    EXPECT_EQ(n->width(), 4);

    auto c = TextureScale::ColorLerpUnclamped({0, 0, 0, 0}, {1, 0.5f, 0, 1}, 2);
    EXPECT_EQ(c, (eng::Color{2, 1, 0, 2}));
}

TEST(TextureScaleFacade, GraphicsPathDrawsIntoATargetAndReadsItBack) {
    auto t = twoColumns();
    auto big = TextureScale::scaled(*t, 8, 4, FilterMode::Point);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->width(), 8);
    EXPECT_EQ(t->width(), 2);  // the source is left as it was
    EXPECT_EQ(px(*big, 0, 0), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(px(*big, 7, 3), (std::array<int, 4>{0, 0, 255, 255}));

    // Half-transparent pixels keep their colour (copied, not blended over the clear).
    auto glass = eng::Texture::create(2, 2, eng::Color::rgba8(200, 100, 50, 128));
    ASSERT_TRUE(TextureScale::scale(*glass, 5, 5, FilterMode::Bilinear));
    EXPECT_EQ(glass->width(), 5);
    auto mid = px(*glass, 2, 2);
    EXPECT_NEAR(mid[0], 200, 1);
    EXPECT_NEAR(mid[3], 128, 1);
}
