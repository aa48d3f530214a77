// A content folder with a broken level (episode 1, level 2 has no pictures): the game passes over
// it to level 3 with a notice, nothing of the level before stays on the board, and the saved
// progress moves on once level 3 is solved, so the next start is not stuck on the broken level.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/store/key_value_store.h"
#include "tests/support/run_wordsight.h"

namespace {

namespace fs = std::filesystem;

// Builds a content folder that differs from the shipped one in a single file, and a data folder
// whose player is about to open the broken level.
class BrokenLevel : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name is part of the folder as well as the process id, so tests of this fixture
        // never share content or saved progress.
        dir = fs::temp_directory_path() / ("ws_broken_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        content = dir / "content";
        fs::create_directories(content / "Levels");
        // Everything is linked and not copied, except that Levels is a real folder so that one
        // file in it can differ. Episode-1.json must not be linked: writing through the link would
        // change the shipped file.
        const fs::path shipped = fs::path(WS_SOURCE_DIR) / "content";
        for (const auto& entry : fs::directory_iterator(shipped))
            if (entry.path().filename() != "Levels")
                fs::create_directory_symlink(entry.path(), content / entry.path().filename());
        for (const auto& entry : fs::directory_iterator(shipped / "Levels"))
            if (entry.path().filename() != "Episode-1.json")
                fs::create_symlink(entry.path(), content / "Levels" / entry.path().filename());
        nlohmann::json episode = nlohmann::json::parse(std::ifstream(shipped / "Levels" / "Episode-1.json"));
        // The array counts from 0, so index 1 is level 2. The level stays in the list with no
        // pictures, and the levels after it keep their numbers.
        episode["allLevels"][1]["allPictures"] = nlohmann::json::array();
        std::ofstream(content / "Levels" / "Episode-1.json") << episode.dump();

        eng::KeyValueStore::open((dir / "data").string());
        // The privacy notice and the tutorial are marked as done so that the script starts on the
        // home screen, with level 2 next. The store is closed again before the program opens the
        // same folder.
        auto& prefs = eng::KeyValueStore::prefs();
        prefs.setInt("privacyOK", 1);
        prefs.setInt("HelpShown", 1);
        prefs.setInt("currentLevel_EN", 2);
        eng::KeyValueStore::close();
    }
    // remove_all deletes the links themselves and does not follow them, so the shipped content
    // stays untouched.
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir, content;
};

}  // namespace

TEST_F(BrokenLevel, IsPassedOverWithANoticeAndTheNextLevelPlays) {
    fs::path script = dir / "script.txt";
    std::ofstream(script) << R"(wait 0.5s
expect-text Canvas/HomeScreen/Level Level 2
tap Canvas/HomeScreen/Play
wait 1s
expect-top GameScreen
expect-active Canvas/GameScreen/SkipNotice
expect-text Canvas/GameScreen/SkipNotice/txtLevelSkipped Level 2 could not be opened, so here is the next one.
expect-text Canvas/GameScreen/Header/Title Level 3
expect-active Canvas/GameScreen/PlayArea/AnswerRow/btn-char-2
type DOG
wait 0.5s
expect-top LevelComplete
expect-text Canvas/LevelComplete/Card/Level Level 4
wait 4s
expect-inactive Canvas/GameScreen/SkipNotice
)";
    // HOME points into the test's folder and the sound goes to SDL's dummy driver, so the run
    // needs neither the user's files nor an audio device.
    wstest::ProgramRun r =
        wstest::runWordsight({"--headless", "--content", content.string(), "--data-dir", (dir / "data").string(),
                              "--script", script.string()},
                             dir / "stderr.txt", {"LANG=en_GB.UTF-8", "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    // The notice tells the player; the error output must also name the level and its file.
    EXPECT_NE(r.err.find("level 2 of Levels/Episode-1"), std::string::npos) << r.err;
    eng::KeyValueStore::open((dir / "data").string());
    // Saved progress goes from 2 to 4: level 2 was passed over and level 3 solved.
    EXPECT_EQ(eng::KeyValueStore::prefs().getInt("currentLevel_EN"), 4);
    eng::KeyValueStore::close();
}
