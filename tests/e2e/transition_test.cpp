// Home -> game through the real binary: while the home screen's short loading time runs, the game
// screen is drawn ahead with the level's four pictures, so their copies at the drawn size exist
// before the level shows; with checking on, every frame of the way drawn in part equals a whole
// redraw.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "tests/support/run_wordsight.h"

namespace {

namespace fs = std::filesystem;

class HomeToGame : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ws_home_game_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The log of a headless run of `script` with dirty rectangles checked.
    std::string play(const std::string& script) {
        std::ofstream(dir / "script.txt") << script;
        auto r = wstest::runWordsight({"--headless", "--data-dir", (dir / "data").string(), "--script",
                                       (dir / "script.txt").string(), "--set", "render.verifyDirtyRectangles=true"},
                                      dir / "stderr.txt",
                                      {"LANG=en_GB.UTF-8", "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()});
        EXPECT_EQ(r.code, 0) << r.err;
        std::ifstream log(dir / "data" / "wordsight.log");
        return std::string(std::istreambuf_iterator<char>(log), {});
    }
    fs::path dir;
};

TEST_F(HomeToGame, TheGameScreenIsDrawnAheadWithTheLevelsPictures) {
    std::string log = play(R"(wait 0.5s
tap Canvas/ForcedPrivacyPolicy/Panel/Accept
wait 0.5s
tap Canvas/HomeScreen/Play
wait 0.3s
expect-top HomeScreen
wait 0.9s
expect-top GameScreen
expect-on-screen Canvas/GameScreen/PictureGrid/Cell3/Frame3
)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(log, m, std::regex(R"(drawn ahead: GameScreen, (\d+) pictures scaled)"))) << log;
    EXPECT_GE(std::stoi(m[1]), 4) << "at least the level's four pictures";
    EXPECT_EQ(log.find("drawn ahead:"), log.rfind("drawn ahead:")) << "once for one Play";
    EXPECT_EQ(log.find("differs from a whole redraw"), std::string::npos) << log;
    ASSERT_TRUE(std::regex_search(log, m, std::regex(R"(checked against whole redraws, (\d+) differed)"))) << log;
    EXPECT_EQ(m[1], "0");
}

}  // namespace
