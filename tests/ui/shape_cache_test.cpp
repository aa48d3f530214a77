// The first screen's painted shapes come from the start-up cache on the next start: the same
// pixels, none painted; a cache that does not match is not used and is written afresh.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/assets/startup_cache.h"
#include "engine/assets/texture.h"
#include "engine/ui/shapes.h"
#include "tests/ui/ui_fixture.h"

using namespace eng;
using namespace eng::ui;
namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeAll(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// One start of a screen of shapes: a raised tile, a pill button, an outline ring and a sliced panel.
struct Session {
    uitest::SoftwareTarget target{540, 960};
    Engine engine;
    std::unique_ptr<UiSystem> ui;

    Session() {
        engine.setScreenSize({540, 960});
        ui = std::make_unique<UiSystem>(engine, target.renderer);
        Object* canvas = engine.createObject("Canvas");
        canvas->addComponent<Canvas>();
        canvas->addComponent<CanvasScaler>();
        auto add = [&](const RoundedRectShape& shape, Vec2 pos, Vec2 size, Color c) {
            Object* o = engine.createObject("Shape", canvas);
            o->rect.anchoredPosition = pos;
            o->rect.sizeDelta = size;
            auto* img = o->addComponent<Image>(roundedRectSprite(shape));
            img->setColor(c);
            if (shape.sliced) img->setType(ImageType::Sliced);
        };
        add({.width = 960, .height = 1300, .radius = 48, .sliced = true}, {0, 0}, {960, 1300},
            Color::rgba8(40, 60, 110));
        add({.width = 130, .height = 130, .radius = 26, .lip = 10}, {-300, 500}, {130, 130},
            Color::rgba8(250, 240, 220));
        add({.width = 560, .height = 150, .radius = 75}, {0, -400}, {560, 150}, Color::rgba8(245, 166, 35));
        add({.width = 190, .height = 190, .radius = 95, .stroke = 10}, {300, 500}, {190, 190},
            Color::rgba8(255, 255, 255));
    }
    ~Session() { ui.reset(); }
    std::string frame() {
        engine.step(1.0 / 60);
        const auto* px = static_cast<const char*>(target.surface->pixels);
        return {px, px + static_cast<size_t>(target.surface->pitch) * target.surface->h};
    }
};

class ShapeCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setEcho(false);
        std::string tmpl = (fs::temp_directory_path() / "ws-shapecache-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        StartupCache::close();
        fs::remove_all(dir);
    }
    fs::path file() const { return dir / StartupCache::kFileName; }
    // A start without the cache: the pixels every later start must match.
    std::string reference() {
        Session s;
        return s.frame();
    }
    // A start with the cache open in `dir` (the shapes are made afresh: nothing else holds them).
    std::string start() {
        StartupCache::open(dir.string());
        std::string first;
        {
            Session s;
            first = s.frame();
            stats = StartupCache::stats();
        }
        StartupCache::close();
        stats.saved = StartupCache::stats().saved;
        return first;
    }

    fs::path dir;
    StartupCache::Stats stats;
};

TEST_F(ShapeCacheTest, SecondStartCopiesTheSamePixels) {
    const std::string want = reference();
    EXPECT_TRUE(start() == want);
    EXPECT_TRUE(stats.saved);
    EXPECT_EQ(stats.hits, 0u);

    EXPECT_TRUE(start() == want) << "served from the cache";
    EXPECT_EQ(stats.hits, 4u) << "every shape";
    EXPECT_EQ(stats.misses, 0u);
    EXPECT_FALSE(stats.saved) << "nothing new to write";
}

// Anything that does not match, or cannot be read whole, is thrown away: the start paints the
// shapes as always and writes a sound file that serves the next one.
TEST_F(ShapeCacheTest, AStaleSpoiltOrDamagedFileIsNotUsed) {
    const std::string want = reference();
    ASSERT_TRUE(start() == want);
    const std::string good = readAll(file());
    ASSERT_GT(good.size(), 10000u);
    const size_t stamp = good.find("rounded-rect paint");
    ASSERT_NE(stamp, std::string::npos) << "entries carry the painting's version";

    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"cut short", [&] { writeAll(file(), good.substr(0, good.size() / 2)); }},
        {"trailing bytes", [&] { writeAll(file(), good + "x"); }},
        {"painted by another version",
         [&] {
             std::string other = good;
             other[stamp] = 'X';
             writeAll(file(), other);
         }},
        // The file reads whole, but the last entry's last pixel is not what was painted.
        {"spoilt pixels",
         [&] {
             std::string bad = good;
             bad.back() = static_cast<char>(bad.back() ^ 0x40);
             writeAll(file(), bad);
         }},
    };
    for (const Case& c : cases) {
        c.spoil();
        EXPECT_TRUE(start() == want) << c.what;
        EXPECT_TRUE(stats.saved) << c.what << ": a fresh file is written";
        EXPECT_TRUE(start() == want) << c.what << ": the fresh file serves";
        EXPECT_EQ(stats.hits, 4u) << c.what;
        EXPECT_FALSE(stats.saved) << c.what;
    }
}

}  // namespace
