// Frames that redraw only what changed, through the real binary across a scripted level (the
// tutorial, tile taps, a wrong word, a zoomed picture, two completed levels): with checking on,
// every frame drawn in part is drawn again whole and the two compared pixel for pixel. (Two runs
// cannot be compared with each other: the letter pool is dealt at random.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/run_wordsight.h"

namespace {

namespace fs = std::filesystem;

const char* kLevel = R"(wait 0.5s
tap Canvas/ForcedPrivacyPolicy/Panel/Accept
wait 0.5s
tap Canvas/HomeScreen/Play
wait 1s
type S
wait 2 frames
tap Canvas/GameScreen/PlayArea/AnswerRow/btn-char-0
wait 0.5s
type SUN
wait 0.4s
wait 1.1s
expect-active Canvas/LevelComplete
tap Canvas/LevelComplete/Card/Continue
wait 3s
type TAC
wait 0.3s
wait 1s
tap Canvas/GameScreen/PlayArea/AnswerRow/btn-char-2
wait 2 frames
tap Canvas/GameScreen/PlayArea/AnswerRow/btn-char-1
wait 2 frames
tap Canvas/GameScreen/PlayArea/AnswerRow/btn-char-0
wait 0.3s
tap Canvas/GameScreen/PictureGrid/Cell1/Frame1
wait 0.1s
wait 0.3s
tap Canvas/GameScreen/PictureGrid/Cell1/Frame1
wait 0.4s
type CAT
wait 1.5s
expect-active Canvas/LevelComplete
tap Canvas/LevelComplete/Card/Continue
wait 1s
)";

class DirtyRectSession : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ws_dirty_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the level in its own data folder; returns the log the run wrote.
    std::string play(const std::string& name, std::vector<std::string> settings, const char* script = kLevel) {
        fs::path out = dir / name;
        fs::create_directories(out);
        std::ofstream(out / "level.txt") << script;
        std::vector<std::string> args = {"--headless", "--data-dir", (out / "data").string(), "--script",
                                         (out / "level.txt").string()};
        for (auto& s : settings) args.insert(args.end(), {"--set", s});
        auto r = wstest::runWordsight(args, out / "stderr.txt",
                                      {"LANG=en_GB.UTF-8", "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()});
        EXPECT_EQ(r.code, 0) << r.err;
        std::ifstream log(out / "data" / "wordsight.log");
        return std::string(std::istreambuf_iterator<char>(log), {});
    }
    fs::path dir;
};

TEST_F(DirtyRectSession, EveryFrameDrawnInPartEqualsAWholeRedraw) {
    std::string log = play("checked", {"render.verifyDirtyRectangles=true"});
    EXPECT_EQ(log.find("differs from a whole redraw"), std::string::npos) << log;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        log, m,
        std::regex(
            R"(dirty rectangles: (\d+) frames drawn in part were checked against whole redraws, (\d+) differed)")))
        << log;
    EXPECT_GT(std::stoi(m[1]), 100);  // the ring, the taps, the shake and the zoom all drew in part
    EXPECT_EQ(m[2], "0");
}

// The keyboard focus ring appearing, moving (across a row, down a list that scrolls, onto a dialog
// and back) and going away at a tap: each frame drawn in part equals a whole redraw.
const char* kFocus = R"(wait 0.5s
key Tab
key Tab
key Enter
wait 0.5s
key Tab
key Tab
key Right
key Left
key Down
wait 0.2s
back
wait 0.5s
key Tab
key Tab
key Escape
wait 0.5s
tap Canvas/HomeScreen/Episodes
wait 0.8s
key Tab
key Tab
key Tab
key Tab
key Shift+Tab
wait 0.3s
key Down
key Down
wait 0.3s
back
wait 0.5s
tap Canvas/HomeScreen/Play
wait 1.2s
expect-top GameScreen
key Tab
key Tab
key Tab
key Tab
key Space
wait 0.3s
type S
wait 0.5s
key Tab
wait 0.2s
)";

TEST_F(DirtyRectSession, FocusRingMovesRedrawInPartExactly) {
    std::string log = play("focus", {"render.verifyDirtyRectangles=true"}, kFocus);
    EXPECT_EQ(log.find("differs from a whole redraw"), std::string::npos) << log;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        log, m,
        std::regex(
            R"(dirty rectangles: (\d+) frames drawn in part were checked against whole redraws, (\d+) differed)")))
        << log;
    EXPECT_GT(std::stoi(m[1]), 20);
    EXPECT_EQ(m[2], "0");
}

}  // namespace
