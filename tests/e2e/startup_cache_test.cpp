// The start-up cache through the real binary: a cache another build of the game made is not used.
// The start draws the same first frame from the fonts and pictures, and leaves a cache of its own.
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

TEST(StartupCacheRun, ACacheAnotherBuildMadeIsReplacedAndTheFirstFrameIsTheSame) {
    const fs::path dir = fs::temp_directory_path() / ("ws_e2e_startup_cache_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path data = dir / "data", cache = data / "startup.cache";
    auto firstFrame = [&](const std::string& png) {
        std::ofstream(dir / "run.txt") << "wait 1 frame\nscreenshot " << (dir / png).string() << "\n";
        auto r = wstest::runWordsight(
            {"--headless", "--data-dir", data.string(), "--script", (dir / "run.txt").string()}, dir / "err.txt",
            {"LANG=en_GB.UTF-8", "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()});
        EXPECT_EQ(r.code, 0) << r.err;
        return readAll(dir / png);
    };
    const std::string want = firstFrame("made.png");
    const std::string made = readAll(cache);
    ASSERT_EQ(made.compare(12, 6, "build "), 0) << "the build ID follows the magic and its length";

    std::string other = made;
    other[18] ^= 1;  // one character of the build ID: a cache another build made
    std::ofstream(cache, std::ios::binary | std::ios::trunc) << other;
    EXPECT_EQ(firstFrame("other.png"), want);
    EXPECT_EQ(readAll(cache).substr(0, 64), made.substr(0, 64)) << "replaced by this build's";
    fs::remove_all(dir);
}

}  // namespace
