// The whole game as a player meets it: the privacy gate, the first-level tutorial and two levels,
// driven by a script through the real binary; the saved progress is then read back in this process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/store/key_value_store.h"
#include "tests/support/run_wordsight.h"

namespace {

namespace fs = std::filesystem;

using GameRun = wstest::ProgramRun;

GameRun runGame(const fs::path& dir, const std::string& script, const std::string& lang) {
    fs::path scriptFile = dir / "session.txt";
    std::ofstream(scriptFile) << script;
    // The device language decides which progress keys are written.
    return wstest::runWordsight({"--headless", "--data-dir", (dir / "data").string(), "--script", scriptFile.string()},
                                dir / "stderr.txt", {"LANG=" + lang, "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()});
}

class PlaySession : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ws_e2e_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// Privacy, then the tutorial on level 1 (SUN): tap a tile, send it back from the row, fill the word;
// then level 2 (CAT) typed on the keyboard.
const char* kSession = R"(# first run
wait 0.5s
expect-top ForcedPrivacyPolicy
tap Canvas/ForcedPrivacyPolicy/Panel/Accept
wait 0.5s
expect-top HomeScreen
tap Canvas/HomeScreen/Play
# the home screen's fake loading time, then the level
wait 1s
expect-top GameScreen
expect-active Canvas/GameScreen/HelpOverlay
type S
wait 2 frames
tap Canvas/GameScreen/PlayArea/AnswerRow/btn-char-0
wait 2 frames
type SUN
wait 0.5s
expect-active Canvas/LevelComplete
tap Canvas/LevelComplete/Card/Continue
# the overlay closes itself 3 s after its last step
wait 3s
expect-inactive Canvas/GameScreen/HelpOverlay
type CAT
wait 0.5s
expect-active Canvas/LevelComplete
tap Canvas/LevelComplete/Card/Continue
wait 0.5s
expect-text Canvas/GameScreen/Header/Title Level 3
)";

}  // namespace

TEST_F(PlaySession, TutorialAndTwoLevelsAreSavedForTheNextStart) {
    GameRun r = runGame(dir, kSession, "en_GB.UTF-8");
    ASSERT_EQ(r.code, 0) << r.err;

    eng::KeyValueStore::open((dir / "data").string());
    auto& prefs = eng::KeyValueStore::prefs();
    EXPECT_EQ(prefs.getInt("privacyOK"), 1);
    EXPECT_EQ(prefs.getInt("HelpShown"), 1);
    EXPECT_EQ(prefs.getInt("currentEpisode_EN"), 1);
    EXPECT_EQ(prefs.getInt("currentLevel_EN"), 3);
    EXPECT_FALSE(prefs.hasKey("currentLevel_DE"));
    eng::KeyValueStore::close();

    // A second start comes straight to the home screen and resumes at level 3.
    GameRun again = runGame(dir,
                            "wait 0.5s\nexpect-top HomeScreen\ntap Canvas/HomeScreen/Play\nwait 1s\n"
                            "expect-text Canvas/GameScreen/Header/Title Level 3\n",
                            "en_GB.UTF-8");
    EXPECT_EQ(again.code, 0) << again.err;
}

TEST_F(PlaySession, ProgressIsKeptPerLanguage) {
    // Level 1 in German is SONNE; solving it writes the German keys only.
    const char* script = R"(wait 0.5s
tap Canvas/ForcedPrivacyPolicy/Panel/Accept
wait 0.5s
tap Canvas/HomeScreen/Play
# the home screen's fake loading time, then the level
wait 1s
type S
wait 2 frames
tap Canvas/GameScreen/PlayArea/AnswerRow/btn-char-0
wait 2 frames
type SONNE
wait 0.5s
expect-active Canvas/LevelComplete
)";
    GameRun r = runGame(dir, script, "de_DE.UTF-8");
    ASSERT_EQ(r.code, 0) << r.err;
    eng::KeyValueStore::open((dir / "data").string());
    auto& prefs = eng::KeyValueStore::prefs();
    EXPECT_EQ(prefs.getInt("currentLevel_DE"), 2);
    EXPECT_FALSE(prefs.hasKey("currentLevel_EN"));
    eng::KeyValueStore::close();
}
