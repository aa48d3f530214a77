// Processor texture scaling against the sampling rules written out plainly (colours as floats 0..1,
// one pixel at a time), on small fixtures, with one thread and with several.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/texture.h"
#include "engine/assets/texture_scale.h"

namespace {

using eng::texscale::Filter;

struct RGBA {
    float c[4];
};

RGBA toColor(std::uint32_t p) {
    std::uint8_t b[4];
    std::memcpy(b, &p, 4);
    return {{b[0] / 255.f, b[1] / 255.f, b[2] / 255.f, b[3] / 255.f}};
}
std::uint32_t fromColor(const RGBA& c) {
    std::uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(std::nearbyint(std::clamp(c.c[i], 0.f, 1.f) * 255.f));
    std::uint32_t p;
    std::memcpy(&p, b, 4);
    return p;
}
RGBA lerpUnclamped(const RGBA& a, const RGBA& b, float t) {
    RGBA r;
    for (int i = 0; i < 4; ++i) r.c[i] = a.c[i] + (b.c[i] - a.c[i]) * t;
    return r;
}

// The rules as given: nearest takes floor(rowStart + ratioX * x); bilinear blends rows Y0 and Y0 + 1
// (the second sample held at the last column / row for a source 1 pixel wide or high).
std::vector<std::uint32_t> reference(const std::vector<std::uint32_t>& src, int w, int h, int w2, int h2, Filter f) {
    std::vector<RGBA> tex;
    for (auto p : src) tex.push_back(toColor(p));
    std::vector<std::uint32_t> out(static_cast<size_t>(w2) * h2);
    if (f == Filter::Nearest) {
        float ratioX = static_cast<float>(w) / w2, ratioY = static_cast<float>(h) / h2;
        for (int y = 0; y < h2; ++y) {
            int thisY = static_cast<int>(ratioY * y) * w;
            for (int x = 0; x < w2; ++x)
                out[y * w2 + x] = fromColor(tex[static_cast<int>(static_cast<float>(thisY) + ratioX * x)]);
        }
        return out;
    }
    float ratioX = 1.f / (static_cast<float>(w2) / (w - 1));
    float ratioY = 1.f / (static_cast<float>(h2) / (h - 1));
    for (int y = 0; y < h2; ++y) {
        int yFloor = static_cast<int>(std::floor(y * ratioY));
        int y1 = yFloor * w, y2 = std::min(yFloor + 1, h - 1) * w;
        for (int x = 0; x < w2; ++x) {
            int xFloor = static_cast<int>(std::floor(x * ratioX));
            float xLerp = x * ratioX - xFloor;
            int x1 = std::min(xFloor + 1, w - 1);
            RGBA top = lerpUnclamped(tex[y1 + xFloor], tex[y1 + x1], xLerp);
            RGBA bottom = lerpUnclamped(tex[y2 + xFloor], tex[y2 + x1], xLerp);
            out[y * w2 + x] = fromColor(lerpUnclamped(top, bottom, y * ratioY - yFloor));
        }
    }
    return out;
}

std::vector<std::uint32_t> fixture(int w, int h, unsigned seed) {
    std::vector<std::uint32_t> px(static_cast<size_t>(w) * h);
    unsigned s = seed;
    for (auto& p : px) {
        s = s * 1103515245u + 12345u;
        p = s ^ (s >> 13);
    }
    return px;
}
// Every row the same (a vertically flat picture): columns half way between two samples then land on
// exact halves, the cases where fast blends must give way to the exact arithmetic.
std::vector<std::uint32_t> stripes(int w, int h, unsigned seed) {
    auto px = fixture(w, 1, seed);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < h; ++y) out.insert(out.end(), px.begin(), px.end());
    return out;
}

using eng::texscale::Simd;
const Simd kSimds[] = {Simd::Best, Simd::Avx2, Simd::Sse2};
const char* simdName(Simd s) { return s == Simd::Best ? "best" : s == Simd::Avx2 ? "avx2" : "sse2"; }

struct Case {
    int w, h, w2, h2;
};

TEST(TextureScale, BothFiltersGiveThePixelsOfTheRulesOnSmallAndOddSizes) {
    const Case cases[] = {
        {2, 2, 3, 3},       {2, 2, 4, 4},       {2, 2, 1, 1},       {2, 2, 5, 2},  // 2 x 2
        {3, 1, 7, 1},       {3, 1, 2, 3},       {3, 1, 9, 4},                      // 3 x 1
        {1, 3, 1, 7},       {1, 3, 3, 2},       {1, 3, 4, 9},                      // 1 x 3
        {5, 3, 7, 4},       {7, 5, 3, 2},       {9, 7, 13, 11},     {13, 11, 5, 3},    {1, 1, 3, 5}, {31, 17, 47, 29},
        {64, 64, 128, 128}, {256, 24, 512, 48}, {1024, 20, 300, 6}, {203, 77, 97, 31},  // vector kernels
        {1023, 9, 300, 3},  {600, 7, 61, 2},    {500, 6, 29, 2},    {41, 9, 36, 4},  // shrinking: 3.4x, 10x, 17x, 1.1x
        {100, 5, 299, 4},   {1024, 3, 203, 3},                                       // shrinking only down
    };
    for (const auto& c : cases)
        for (Filter f : {Filter::Nearest, Filter::Bilinear})
            for (int threads : {1, 3, 8})
                for (Simd simd : kSimds)
                    for (bool flat : {false, true}) {
                        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " -> " + std::to_string(c.w2) +
                                     "x" + std::to_string(c.h2) + (f == Filter::Nearest ? " nearest" : " bilinear") +
                                     ", " + std::to_string(threads) + " threads, " + simdName(simd) +
                                     (flat ? ", rows alike" : ""));
                        auto src = flat ? stripes(c.w, c.h, c.w * 31 + c.h) : fixture(c.w, c.h, c.w * 31 + c.h);
                        std::string err;
                        auto got = eng::texscale::scale({src.data(), c.w, c.h}, c.w2, c.h2, f,
                                                        {.threads = threads, .simd = simd}, &err);
                        ASSERT_TRUE(err.empty()) << err;
                        EXPECT_EQ(got, reference(src, c.w, c.h, c.w2, c.h2, f));
                    }
}

// Every byte value beside its neighbours at weights that stress the rounding: the kernels' b / 255
// must be the division's own float for all 256 bytes.
TEST(TextureScale, BilinearIsExactForEveryPairOfByteValues) {
    const int w = 256, h = 256;
    std::vector<std::uint32_t> src(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t b[4] = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                 static_cast<std::uint8_t>(x ^ y), static_cast<std::uint8_t>((x * 7 + y * 13) & 255)};
            std::memcpy(&src[static_cast<size_t>(y) * w + x], b, 4);
        }
    // 510 and 102: weights exactly 0 and 1/2, enlarging and shrinking (a byte's fraction one unit off
    // in the last place turns many of those halves the other way).
    for (auto [w2, h2] : {std::pair{510, 510}, std::pair{102, 102}, std::pair{766, 255}, std::pair{75, 75}})
        for (Simd simd : kSimds) {
            SCOPED_TRACE(std::to_string(w2) + "x" + std::to_string(h2) + " " + simdName(simd));
            auto got = eng::texscale::scale({src.data(), w, h}, w2, h2, Filter::Bilinear, {.threads = 1, .simd = simd});
            EXPECT_EQ(got, reference(src, w, h, w2, h2, Filter::Bilinear));
        }
}

TEST(TextureScale, BilinearFromTwoColumnsToThreeSamplesAtThirds) {
    // Channel values 0 and 255: columns 0, 1/3 and 2/3 of the way.
    std::vector<std::uint32_t> src = {0x00000000u, 0xffffffffu, 0x00000000u, 0xffffffffu};
    auto got = eng::texscale::scale({src.data(), 2, 2}, 3, 1, Filter::Bilinear);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], 0x00000000u);
    EXPECT_EQ(got[1], 0x55555555u);  // 85
    EXPECT_EQ(got[2], 0xaaaaaaaau);  // 170
}

TEST(TextureScale, SourceOnePixelWideOrHighRepeatsItsPixels) {
    // A 1 x 1 source with a sentinel after it in memory: nothing outside the picture is read.
    std::vector<std::uint32_t> mem = {0x11223344u, 0xdeadbeefu};
    auto got = eng::texscale::scale({mem.data(), 1, 1}, 4, 3, Filter::Bilinear);
    EXPECT_EQ(got, std::vector<std::uint32_t>(12, 0x11223344u));
    std::vector<std::uint32_t> column = {0x000000ffu, 0x0000ffffu, 0xdeadbeefu};
    got = eng::texscale::scale({column.data(), 1, 2}, 2, 2, Filter::Bilinear);
    // Row 0 is the first pixel, row 1 half way down: (255, 127.5 -> 128, 0, 0) in byte order.
    EXPECT_EQ(got, (std::vector<std::uint32_t>{0x000000ffu, 0x000000ffu, 0x000080ffu, 0x000080ffu}));
}

TEST(TextureScale, RowsAreCutIntoEqualWorkerSlicesAndTheRestForTheCaller) {
    using S = eng::texscale::RowSlice;
    EXPECT_EQ(eng::texscale::rowSlices(10, 4), (std::vector<S>{{0, 2}, {2, 4}, {4, 6}, {6, 10}}));
    EXPECT_EQ(eng::texscale::rowSlices(1, 8), (std::vector<S>{{0, 1}}));  // one slice on the caller
    EXPECT_EQ(eng::texscale::rowSlices(3, 8), (std::vector<S>{{0, 1}, {1, 2}, {2, 3}}));
    EXPECT_EQ(eng::texscale::rowSlices(5, 1), (std::vector<S>{{0, 5}}));
    EXPECT_TRUE(eng::texscale::rowSlices(0, 4).empty());
}

// The slices a scaling hands out cover every row once, in order, each half a share of what is left
// (long first, short last), none under ~8 K pixels unless the picture is, and no scrap at the end.
TEST(TextureScale, WorkSlicesCoverTheRowsOnceShrinkingTowardsTheEnd) {
    struct C {
        int w, h, threads;
    };
    for (C c : {C{1024, 1024, 8}, C{1024, 1024, 1}, C{300, 300, 15}, C{4096, 7, 4}, C{3, 5000, 2}, C{1024, 1, 8},
                C{100000, 3, 8}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + ", " + std::to_string(c.threads) + " threads");
        auto s = eng::texscale::workSlices(c.w, c.h, c.threads);
        ASSERT_FALSE(s.empty());
        const int minRows = std::max(1, 8192 / c.w);
        int y = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            ASSERT_EQ(s[i].start, y);
            const int rows = s[i].end - s[i].start, left = c.h - y;
            ASSERT_GT(rows, 0);
            int want = std::max(minRows, (left + 2 * c.threads - 1) / (2 * c.threads));
            if (left - want < minRows) want = left;
            EXPECT_EQ(rows, want);
            if (i > 0 && i + 1 < s.size()) {
                EXPECT_LE(rows, s[i - 1].end - s[i - 1].start);
            }
            y = s[i].end;
        }
        EXPECT_EQ(y, c.h);
    }
    // 1024 rows for 8 threads: 64 first, 8 to 15 (about one 8 K-pixel slice) last.
    auto s = eng::texscale::workSlices(1024, 1024, 8);
    EXPECT_EQ(s.front(), (eng::texscale::RowSlice{0, 64}));
    EXPECT_GE(s.back().end - s.back().start, 8);
    EXPECT_LT(s.back().end - s.back().start, 16);
    EXPECT_TRUE(eng::texscale::workSlices(10, 0, 4).empty());
}

TEST(TextureScale, TwoScalingsAtOnceEachGetTheirOwnPixels) {
    auto a = fixture(64, 48, 1), b = fixture(37, 91, 2);
    auto wantA = eng::texscale::scale({a.data(), 64, 48}, 200, 150, Filter::Bilinear, {.threads = 1});
    auto wantB = eng::texscale::scale({b.data(), 37, 91}, 120, 60, Filter::Nearest, {.threads = 1});
    for (int round = 0; round < 20; ++round) {
        std::vector<std::uint32_t> gotA, gotB;
        std::thread t1([&] {
            gotA = eng::texscale::scale({a.data(), 64, 48}, 200, 150, Filter::Bilinear, {.threads = 4});
        });
        std::thread t2([&] {
            gotB = eng::texscale::scale({b.data(), 37, 91}, 120, 60, Filter::Nearest, {.threads = 4});
        });
        t1.join();
        t2.join();
        ASSERT_EQ(gotA, wantA);
        ASSERT_EQ(gotB, wantB);
    }
}

// More callers than processors, each asking for more threads than there are: the workers are shared,
// so batches queue behind each other and callers finish their own when no worker is free.
TEST(TextureScale, ManyScalingsAtOnceShareTheWorkersAndEachGetTheirOwnPixels) {
    struct Case {
        int w, h, w2, h2;
        Filter f;
    };
    const std::vector<Case> cases = {{64, 48, 200, 150, Filter::Bilinear}, {37, 91, 120, 60, Filter::Nearest},
                                     {90, 90, 31, 29, Filter::Bilinear},   {5, 300, 17, 700, Filter::Bilinear},
                                     {128, 64, 64, 256, Filter::Nearest},  {3, 3, 400, 9, Filter::Bilinear}};
    const int callers = static_cast<int>(std::thread::hardware_concurrency()) + 2;
    std::vector<std::vector<std::uint32_t>> src, want;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        src.push_back(fixture(c.w, c.h, static_cast<int>(i) + 3));
        want.push_back(eng::texscale::scale({src[i].data(), c.w, c.h}, c.w2, c.h2, c.f, {.threads = 1}));
    }
    for (int round = 0; round < 5; ++round) {
        std::vector<std::vector<std::uint32_t>> got(callers);
        std::vector<std::thread> ts;
        for (int k = 0; k < callers; ++k)
            ts.emplace_back([&, k] {
                const Case& c = cases[k % cases.size()];
                got[k] =
                    eng::texscale::scale({src[k % cases.size()].data(), c.w, c.h}, c.w2, c.h2, c.f, {.threads = 16});
            });
        for (auto& t : ts) t.join();
        for (int k = 0; k < callers; ++k) ASSERT_EQ(got[k], want[k % cases.size()]) << "caller " << k;
    }
}

TEST(TextureScale, BadSizesAreRefusedWithAReason) {
    std::vector<std::uint32_t> px(4);
    std::string err;
    EXPECT_TRUE(eng::texscale::scale({px.data(), 2, 2}, 0, 3, Filter::Bilinear, {}, &err).empty());
    EXPECT_NE(err.find("at least 1 x 1"), std::string::npos);
    err.clear();
    EXPECT_TRUE(eng::texscale::scale({nullptr, 2, 2}, 3, 3, Filter::Nearest, {}, &err).empty());
    EXPECT_NE(err.find("no pixels"), std::string::npos);
}

TEST(TextureScale, TextureIsResizedInPlaceAndItsDrawnCopyRefreshed) {
    auto tex = eng::Texture::create(4, 2, eng::Color::rgba8(10, 20, 30, 255), "Pictures/x");
    auto before = tex->version();
    ASSERT_TRUE(eng::texscale::scaleInPlace(*tex, 9, 5, Filter::Bilinear));
    EXPECT_EQ(tex->width(), 9);
    EXPECT_EQ(tex->height(), 5);
    EXPECT_GT(tex->version(), before);
    std::uint8_t b[4];
    std::memcpy(b, &tex->pixels()[9 * 5 - 1], 4);
    EXPECT_EQ(b[0], 10);
    EXPECT_EQ(b[2], 30);

    std::string err;
    EXPECT_FALSE(eng::texscale::scaleInPlace(*tex, -1, 5, Filter::Nearest, {}, &err));
    EXPECT_EQ(tex->width(), 9);  // unchanged

    auto copy = eng::texscale::scaled(*tex, 3, 3, Filter::Nearest);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->width(), 3);
    EXPECT_EQ(copy->name(), "Pictures/x");
    EXPECT_EQ(tex->width(), 9);
}

}  // namespace
