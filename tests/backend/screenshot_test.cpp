// Screenshots of headless frames at any scale, and the shrink filter behind them.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "engine/backend/headless_backend.h"
#include "engine/ui/ui.h"

namespace {

namespace fs = std::filesystem;

// The fields stand in the byte order of SDL_PIXELFORMAT_RGBA32, so pixelAt can fill them straight
// from memory.
struct Pixel {
    Uint8 r, g, b, a;
};

// Reads one pixel by converting the whole surface to a known layout first, so the format of the
// loaded PNG does not matter. The surface stays the caller's and only the converted copy is freed.
// x and y must lie inside the surface.
Pixel pixelAt(SDL_Surface* s, int x, int y) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    // Rows are pitch bytes apart, which can be more than width * 4 when rows are padded.
    const Uint8* p = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
    Pixel px{p[0], p[1], p[2], p[3]};
    SDL_FreeSurface(rgba);
    return px;
}

class Screenshot : public ::testing::Test {
protected:
    Screenshot() : app(e, eng::BackendConfig::offscreen(100, 60)), ui(e, app.backend().renderer()) {}
    void SetUp() override {
        ASSERT_TRUE(app.ok()) << app.error();
        // The process id keeps test processes that run side by side out of each other's folder.
        dir = fs::temp_directory_path() / ("ws_shot_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // Left half red, right half blue, on a canvas at one pixel per unit.
        eng::Object* canvas = e.createObject("Canvas");
        canvas->addComponent<eng::ui::Canvas>();
        eng::Object* left = e.createObject("Left", canvas);
        // With a zero sizeDelta the rect is just its anchor range: 0 to 0.5 of 100 units, so x
        // runs from 0 to 50.
        eng::ui::setAnchors(*left, {0, 0}, {0.5f, 1});
        left->rect.sizeDelta = {0, 0};
        left->addComponent<eng::ui::Image>()->setColor(eng::Color::rgba8(255, 0, 0));
        eng::Object* right = e.createObject("Right", canvas);
        eng::ui::setAnchors(*right, {0.5f, 0}, {1, 1});
        right->rect.sizeDelta = {0, 0};
        right->addComponent<eng::ui::Image>()->setColor(eng::Color::rgba8(0, 0, 255));
        // One frame has to be drawn before a screenshot has anything to show.
        app.backend().step(1.0 / 60);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Members are built in this order: the app needs the engine, and the UI system needs the
    // renderer of the app's backend.
    eng::Engine e;
    eng::App app;
    eng::ui::UiSystem ui;
    fs::path dir;
};

TEST_F(Screenshot, SizeFollowsScale) {
    struct Case {
        float scale;
        int w, h;
    } cases[] = {{1, 100, 60}, {0.5f, 50, 30}, {0.25f, 25, 15}, {2, 200, 120}, {0.001f, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        std::string path = (dir / "shot.png").string();
        ASSERT_TRUE(eng::screenshot(path, c.scale));
        SDL_Surface* s = IMG_Load(path.c_str());
        ASSERT_NE(s, nullptr) << IMG_GetError();
        EXPECT_EQ(s->w, c.w);
        EXPECT_EQ(s->h, c.h);
        SDL_FreeSurface(s);
    }
}

TEST_F(Screenshot, HalfSizeKeepsWhatWasDrawn) {
    std::string path = (dir / "half.png").string();
    ASSERT_TRUE(eng::screenshot(path, 0.5f));
    SDL_Surface* s = IMG_Load(path.c_str());
    ASSERT_NE(s, nullptr);
    // The half-size image is 50 wide with the colour seam at x = 25. Both samples lie well away
    // from it, so the shrink filter cannot have mixed red and blue there.
    Pixel l = pixelAt(s, 10, 15), r = pixelAt(s, 40, 15);
    EXPECT_EQ(l.r, 255);
    EXPECT_EQ(l.b, 0);
    EXPECT_EQ(r.r, 0);
    EXPECT_EQ(r.b, 255);
    SDL_FreeSurface(s);
}

TEST_F(Screenshot, RefusesBadScaleAndUnwritablePath) {
    eng::LogCapture log;
    // The errors are expected, so they are kept off the console; the echo is a global setting and
    // is switched back on below.
    eng::Log::setEcho(false);
    EXPECT_FALSE(eng::screenshot((dir / "a.png").string(), 0));
    EXPECT_FALSE(eng::screenshot((dir / "a.png").string(), -1));
    EXPECT_FALSE(eng::screenshot((dir / "no/such/folder/a.png").string(), 1));
    eng::Log::setEcho(true);
    // Each refused call logs exactly one error.
    EXPECT_EQ(log.count(eng::LogLevel::Error), 3u);
    EXPECT_FALSE(fs::exists(dir / "a.png"));
}

TEST(ScaleSurface, ShrinkAveragesCoveredPixels) {
    // A 2x2 of black and white becomes one mid-grey pixel, not one of the four.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 32, SDL_PIXELFORMAT_RGBA32);
    auto* p = static_cast<Uint8*>(s->pixels);
    // In row order this is a chequerboard, 0 255 over 255 0. The mean is 127.5, so the check
    // accepts a rounding either way, while picking a single source pixel would give 0 or 255.
    const Uint8 v[4] = {0, 255, 255, 0};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            Uint8* q = p + i * s->pitch + j * 4;
            q[0] = q[1] = q[2] = v[i * 2 + j];
            q[3] = 255;
        }
    SDL_Surface* out = eng::scaleSurface(s, 0.5f);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->w, 1);
    Pixel px = pixelAt(out, 0, 0);
    EXPECT_NEAR(px.r, 128, 1);
    EXPECT_EQ(px.a, 255);
    // The scaled surface is a separate one that the caller frees, as it does the source.
    SDL_FreeSurface(out);
    SDL_FreeSurface(s);
}

}  // namespace
