/*
 * Renders one small screen again and again in a single process and compares the frames byte for
 * byte, to check that the cache file can stand in for the fonts without changing a pixel. The
 * fixture gives each test a temporary folder with its own copies of the fonts. reference() draws
 * with no cache open, while start() wraps a Session between StartupCache::open and close and
 * leaves its counts in the fixture's fields for the test to read. The resource root, the fonts and
 * the cache are process-wide, so SetUp and TearDown must swap them in and out around each test.
 */
#include "engine/assets/startup_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/assets/resources.h"
#include "tests/ui/ui_fixture.h"

using namespace eng;
using namespace eng::ui;
namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the next start reads it. An existing file is truncated first.
void writeAll(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Frames compared pixel for pixel, naming the first that differs (not dumping two frames).
::testing::AssertionResult samePixels(const std::string& got, const std::string& want) {
    // The sizes have to agree first: std::mismatch is given no end for `want` and would read past
    // a shorter one.
    if (got.size() != want.size()) return ::testing::AssertionFailure() << "frames of different sizes";
    auto [a, b] = std::mismatch(got.begin(), got.end(), want.begin());
    if (a == got.end()) return ::testing::AssertionSuccess();
    // Four bytes make a pixel and 540 pixels a row, so a difference at byte 4328 is pixel 1082,
    // reported as 2,2.
    size_t pixel = static_cast<size_t>(a - got.begin()) / 4;
    return ::testing::AssertionFailure() << "pixel " << pixel % 540 << "," << pixel / 540 << " differs";
}

// One start of a small screen: plain, bold, outlined, coloured and wrapped text.
struct Session {
    // Members are destroyed in reverse order, so the target must stay first: the SDL renderer and
    // surface have to outlive the UI that draws through them.
    uitest::SoftwareTarget target{540, 960};
    Engine engine;
    std::unique_ptr<UiSystem> ui;

    Session() {
        engine.setScreenSize({540, 960});
        ui = std::make_unique<UiSystem>(engine, target.renderer);
        Object* canvas = engine.createObject("Canvas");
        canvas->addComponent<Canvas>();
        canvas->addComponent<CanvasScaler>();
        auto add = [&](const char* name, float y) {
            Object* o = engine.createObject(name, canvas);
            o->rect.anchoredPosition = {0, y};
            o->rect.sizeDelta = {1000, 300};
            return o;
        };
        auto* title = add("Title", 700)->addComponent<Label>("Wordsight");
        title->setFontSize(120);
        title->setBold(true);
        title->setOutline(Color::rgba8(20, 30, 60), 4);
        auto* body =
            add("Body", 200)
                ->addComponent<RichLabel>(
                    "Tap the <color=#F5A623>letters</color> to spell the <b>one word</b> the four pictures share.");
        body->setFontSize(56);
        body->setWrap(true);
        add("Small", -300)->addComponent<Label>("Level 12")->setColor(Color::rgba8(245, 166, 35));
    }
    ~Session() { ui.reset(); }
    std::string frame() {
        engine.step(1.0 / 60);
        const auto* px = static_cast<const char*>(target.surface->pixels);
        // Copies the surface as a range of bytes, so zero bytes in the pixels do not end the
        // string early.
        return {px, px + static_cast<size_t>(target.surface->pitch) * target.surface->h};
    }
};

class TextCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setEcho(false);
        // mkdtemp replaces the X's in place, so it needs a writable buffer, and the finished name
        // is read back from that same string.
        std::string tmpl = (fs::temp_directory_path() / "ws-textcache-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        // A content folder of our own, so a test may touch its fonts.
        oldRoot = Resources::root();
        fs::create_directories(dir / "content/Fonts");
        for (const char* f : {"Quicksand-Regular.ttf", "Quicksand-Bold.ttf"})
            fs::copy_file(fs::path(oldRoot) / "Fonts" / f, dir / "content/Fonts" / f);
        Resources::setRoot((dir / "content").string());
        Fonts::clear();
        // Probing opens a font, hence the second clear, so that the probe's font is not carried
        // into the test. After a skip TearDown still runs and puts the old root back.
        if (!Fonts::get("Quicksand", 40)) GTEST_SKIP() << "no font on this machine";
        Fonts::clear();
    }
    void TearDown() override {
        // Also covers a test that stopped while the cache was open. Everything that refers to the
        // temporary folder is let go before the folder is removed.
        StartupCache::close();
        Fonts::clear();
        Resources::setRoot(oldRoot);
        fs::remove_all(dir);
    }
    fs::path file() const { return dir / StartupCache::kFileName; }
    // A start from the fonts alone (no cache): the pixels every later start must match.
    std::string reference() {
        Session s;
        return s.frame();
    }
    // A start with the cache open in `dir`; closes it afterwards.
    std::string start(int frames = 1) {
        // Drops the fonts of earlier sessions in this process; otherwise they could serve this
        // start, and the open count would say nothing about the cache.
        Fonts::clear();
        StartupCache::open(dir.string());
        std::string first;
        {
            // The session ends with this block, before the cache closes. The font count and the
            // hit and miss counts are taken while it is still alive.
            Session s;
            first = s.frame();
            for (int i = 1; i < frames; ++i) s.frame();
            opened = Fonts::openCount();
            stats = StartupCache::stats();
        }
        StartupCache::close();
        // Whether a file was written is known only after close, so this one field is refreshed
        // while the other counts stay as copied during the session.
        stats.saved = StartupCache::stats().saved;
        return first;
    }

    fs::path dir;
    std::string oldRoot;
    // The fonts open at the end of the last start(). Zero means that all its text came from the
    // cache.
    size_t opened = 0;
    StartupCache::Stats stats;
};

TEST_F(TextCacheTest, SecondStartDrawsTheSamePixelsWithoutOpeningAFont) {
    std::string want = reference();

    EXPECT_TRUE(samePixels(start(), want));
    EXPECT_TRUE(stats.saved);
    EXPECT_GT(opened, 0u);
    ASSERT_TRUE(fs::exists(file()));

    // A rewritten file would get a new time even with equal bytes, so the comparison below catches
    // a needless save.
    auto written = fs::last_write_time(file());
    EXPECT_TRUE(samePixels(start(), want)) << "served from the cache";
    EXPECT_EQ(opened, 0u);
    EXPECT_GT(stats.hits, 0u);
    EXPECT_EQ(stats.misses, 0u);
    EXPECT_FALSE(stats.saved) << "nothing new to write";
    EXPECT_EQ(fs::last_write_time(file()), written);

    // The recording ends after its frames: later text is not kept.
    EXPECT_EQ(start(StartupCache::kRecordedFrames + 5), want);
    EXPECT_FALSE(stats.saved);
}

// Anything that no longer matches, or cannot be read whole, is thrown away: the start draws what
// the fonts give and writes a sound file for the next one.
TEST_F(TextCacheTest, AStaleOrDamagedFileIsNotUsed) {
    std::string want = reference();
    ASSERT_TRUE(samePixels(start(), want));
    // The cases capture this string by reference, so each one damages the newest sound file and
    // not the first one.
    std::string good = readAll(file());
    ASSERT_GT(good.size(), 100u);
    ASSERT_NE(good.find("SDL_ttf"), std::string::npos) << "entries carry the library versions";

    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"cut short", [&] { writeAll(file(), good.substr(0, good.size() / 2)); }},
        {"one byte short", [&] { writeAll(file(), good.substr(0, good.size() - 1)); }},
        {"trailing bytes", [&] { writeAll(file(), good + "x"); }},
        {"not a cache", [&] { writeAll(file(), "PNG\r\n" + good.substr(5)); }},
        {"huge count",
         [&] {
             std::string bad = good;
             // Four 0xFF bytes read as 4294967295 when taken as an unsigned 32-bit length, far
             // beyond the end of the file.
             std::memset(bad.data() + 8, 0xFF, 4);  // the first length after the 8 bytes of magic
             writeAll(file(), bad);
         }},
        {"font file changed",
         [&] {
             writeAll(file(), good);
             // Only the font's times change, not its bytes, so the expected pixels stay the same
             // while the cache has to notice the new modification time. The copy keeps this time
             // for the cases that follow.
             struct timespec times[2] = {{1000, 0}, {1000, 0}};
             utimensat(AT_FDCWD, (dir / "content/Fonts/Quicksand-Regular.ttf").c_str(), times, 0);
         }},
        {"made by another build of the game",
         [&] {
             std::string other = good;
             ASSERT_EQ(other.compare(12, 6, "build "), 0) << "the build ID follows the magic and its length";
             // The 8 bytes of magic, 4 of length and the 6 of "build " put the first character of
             // the ID at 18. Flipping one bit keeps the length, so the file still parses and only
             // the ID differs.
             other[18] ^= 1;
             writeAll(file(), other);
         }},
        {"made by another font library",
         [&] {
             std::string other = good;
             // Renames every occurrence in place. The length stays the same, so the lengths stored
             // in the file remain right and only the version text can give it away.
             for (size_t at = other.find("SDL_ttf"); at != std::string::npos; at = other.find("SDL_ttf", at + 1))
                 other[at] = 'X';
             writeAll(file(), other);
         }},
    };
    for (const Case& c : cases) {
        // Each case takes two starts: the first must refuse the file, draw from the fonts and
        // save, and the second must live entirely on what the first one saved.
        c.spoil();
        EXPECT_TRUE(samePixels(start(), want)) << c.what;
        EXPECT_GT(opened, 0u) << c.what << ": drawn from the fonts";
        EXPECT_TRUE(stats.saved) << c.what << ": a fresh file is written";
        EXPECT_TRUE(samePixels(start(), want)) << c.what << ": the fresh file serves";
        EXPECT_EQ(opened, 0u) << c.what;
        good = readAll(file());  // sound again, and under the fonts as they are now
    }
}

}  // namespace
