// The start-up cache through the real binary: a cache another build of the game made is not used.
// The start draws the same first frame from the fonts and pictures, and leaves a cache of its own.
// A returning player's first frame (the home screen and its four pictures) is the same with the
// cache and without it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/run_wordsight.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A folder of its own for the runs, and a run of a script through the binary on its data folder.
class StartupCacheRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("ws_e2e_startup_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void run(const std::string& script) {
        std::ofstream(dir / "run.txt") << script;
        auto r = wstest::runWordsight(
            {"--headless", "--data-dir", data().string(), "--script", (dir / "run.txt").string()}, dir / "err.txt",
            {"LANG=en_GB.UTF-8", "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()});
        EXPECT_EQ(r.code, 0) << r.err;
    }
    // The first frame's picture; `check` is script lines run on that frame before it is taken.
    std::string firstFrame(const std::string& png, const std::string& check = "") {
        run("wait 1 frame\n" + check + "screenshot " + (dir / png).string() + "\n");
        return readAll(dir / png);
    }
    fs::path data() const { return dir / "data"; }
    fs::path cache() const { return data() / "startup.cache"; }
    fs::path dir;
};

TEST_F(StartupCacheRun, ACacheAnotherBuildMadeIsReplacedAndTheFirstFrameIsTheSame) {
    const fs::path cache = this->cache();
    const std::string want = firstFrame("made.png");
    const std::string made = readAll(cache);
    ASSERT_EQ(made.compare(12, 6, "build "), 0) << "the build ID follows the magic and its length";

    std::string other = made;
    other[18] ^= 1;  // one character of the build ID: a cache another build made
    std::ofstream(cache, std::ios::binary | std::ios::trunc) << other;
    EXPECT_EQ(firstFrame("other.png"), want);
    EXPECT_EQ(readAll(cache).substr(0, 64), made.substr(0, 64)) << "replaced by this build's";
}

TEST_F(StartupCacheRun, AReturningPlayersFirstFrameIsTheSameWithAndWithoutTheCache) {
    const fs::path cache = this->cache();
    const std::string home = "expect-active Canvas/HomeScreen\n";
    run("wait 1 frame\ntap Canvas/ForcedPrivacyPolicy/Panel/Accept\nwait 1 frame\n");
    ASSERT_TRUE(fs::exists(cache));
    const std::string cached = firstFrame("cached.png", home);
    // The home screen's pictures were kept at the size its first frame draws them.
    const std::string kept = readAll(cache);
    size_t copies = 0;
    for (size_t at = kept.find(".png 0 0 512 512 "); at != std::string::npos;
         at = kept.find(".png 0 0 512 512 ", at + 1))
        ++copies;
    EXPECT_GE(copies, 4u);

    fs::remove(cache);
    EXPECT_EQ(firstFrame("uncached.png", home), cached);
}

}  // namespace
