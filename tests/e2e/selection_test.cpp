// Home, the episode list and the level list through the real binary, for a returning player whose
// progress is at episode 3, level 4: the first frame of home shows that level; rows past the
// progress are locked; a level chosen from an earlier episode is replayed without moving the
// progress.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/store/key_value_store.h"
#include "tests/support/run_wordsight.h"

namespace {

namespace fs = std::filesystem;

class Selection : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ws_select_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        eng::KeyValueStore::open((dir / "data").string());
        auto& prefs = eng::KeyValueStore::prefs();
        prefs.setInt("privacyOK", 1);
        prefs.setInt("HelpShown", 1);
        prefs.setInt("currentEpisode_EN", 3);
        prefs.setInt("currentLevel_EN", 4);
        eng::KeyValueStore::close();
    }
    void TearDown() override { fs::remove_all(dir); }

    wstest::ProgramRun run(const std::string& script) {
        fs::path scriptFile = dir / "script.txt";
        std::ofstream(scriptFile) << script;
        return wstest::runWordsight(
            {"--headless", "--data-dir", (dir / "data").string(), "--script", scriptFile.string()}, dir / "stderr.txt",
            {"LANG=en_GB.UTF-8", "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()});
    }
    fs::path dir;
};

}  // namespace

TEST_F(Selection, HomeShowsTheSavedLevelOnItsFirstFrame) {
    wstest::ProgramRun r = run(R"(wait 1 frames
expect-top HomeScreen
expect-text Canvas/HomeScreen/Level Level 4
expect-text Canvas/HomeScreen/Episode Noon
tap Canvas/HomeScreen/Play
wait 0.7s
expect-top GameScreen
expect-text Canvas/GameScreen/Header/Title Level 4
expect-text Canvas/GameScreen/Header/Episode Noon
)");
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(Selection, RowsPastTheProgressAreLockedAndAnEarlierLevelIsReplayed) {
    wstest::ProgramRun r = run(R"(wait 0.5s
tap Canvas/HomeScreen/Episodes
wait 0.8s
expect-top EpisodeScreen
expect-inactive Canvas/EpisodeScreen/txtLoading
expect-inactive Canvas/EpisodeScreen/List/Content/episode-2/Body/imgLock
expect-inactive Canvas/EpisodeScreen/List/Content/episode-3/Body/imgLock
expect-active Canvas/EpisodeScreen/List/Content/episode-4/Body/imgLock
expect-inactive Canvas/EpisodeScreen/List/Content/episode-4/Body/imgSign
expect-text Canvas/EpisodeScreen/List/Content/episode-3/Body/txtEpisodeName Noon
tap Canvas/EpisodeScreen/List/Content/episode-3
wait 0.3s
expect-top LevelScreen
expect-inactive Canvas/LevelScreen/List/Content/Level-4/Body/imgLock
expect-active Canvas/LevelScreen/List/Content/Level-5/Body/imgLock
expect-text Canvas/LevelScreen/List/Content/Level-4/Body/txtLevel Level 4
back
wait 0.5s
expect-top EpisodeScreen
# the list shows the progress row; the earlier episodes are a page up
key PageUp
wait 2 frames
tap Canvas/EpisodeScreen/List/Content/episode-2
wait 0.3s
expect-inactive Canvas/LevelScreen/List/Content/Level-20/Body/imgLock
tap Canvas/LevelScreen/List/Content/Level-20
wait 0.7s
expect-top GameScreen
expect-inactive Canvas/EpisodeScreen
expect-inactive Canvas/LevelScreen
expect-text Canvas/GameScreen/Header/Title Level 20
expect-text Canvas/GameScreen/Header/Episode Morning
type GIFT
wait 1.4s
expect-text Canvas/LevelComplete/Card/Level Level 4
tap Canvas/LevelComplete/Card/Continue
wait 0.5s
back
wait 1s
expect-top HomeScreen
expect-text Canvas/HomeScreen/Level Level 4
)");
    EXPECT_EQ(r.code, 0) << r.err;
    eng::KeyValueStore::open((dir / "data").string());
    EXPECT_EQ(eng::KeyValueStore::prefs().getInt("currentEpisode_EN"), 3);
    EXPECT_EQ(eng::KeyValueStore::prefs().getInt("currentLevel_EN"), 4);
    eng::KeyValueStore::close();
}

// The last level of an episode says the episode is complete and goes on in the next one; the last
// level of the game says so and Continue goes home, with the episode list open to replay, instead
// of playing it again.
TEST_F(Selection, TheEndOfAnEpisodeAndOfTheGameAreNamed) {
    struct Case {
        int episode;
        const char* answer;
        const char* heading;
        const char* after;  // what the script expects once Continue is pressed
    };
    const Case cases[] = {
        {1, "SNOW", "Episode complete!",
         "expect-top GameScreen\nexpect-text Canvas/GameScreen/Header/Title Level 1\n"
         "expect-text Canvas/GameScreen/Header/Episode Morning\n"},
        {10, "UNIVERSE", "You solved every level! New puzzles are coming soon.",
         "expect-top EpisodeScreen\nback\nwait 0.5s\nexpect-top HomeScreen\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        eng::KeyValueStore::open((dir / "data").string());
        eng::KeyValueStore::prefs().setInt("currentEpisode_EN", c.episode);
        eng::KeyValueStore::prefs().setInt("currentLevel_EN", 20);
        eng::KeyValueStore::close();
        wstest::ProgramRun r = run(std::string("wait 0.5s\ntap Canvas/HomeScreen/Play\nwait 1s\ntype ") + c.answer +
                                   "\nwait 0.5s\nexpect-text Canvas/LevelComplete/Header/txtWellDone " + c.heading +
                                   "\ntap Canvas/LevelComplete/Card/Continue\nwait 1s\n" + c.after);
        EXPECT_EQ(r.code, 0) << r.err;
    }
}

// The game playing itself from episode 10's last levels past the end of the content: the episode
// list the end opens is answered too, so the run goes on (it once waited there for ever; the frame
// bound ends a run that would).
TEST_F(Selection, AutoplayPlaysOnPastTheLastLevel) {
    eng::KeyValueStore::open((dir / "data").string());
    eng::KeyValueStore::prefs().setInt("currentEpisode_EN", 10);
    eng::KeyValueStore::prefs().setInt("currentLevel_EN", 18);
    eng::KeyValueStore::close();
    wstest::ProgramRun r = wstest::runWordsight(
        {"--headless", "--data-dir", (dir / "data").string(), "--autoplay", "6", "--frames", "6000"},
        dir / "stderr.txt", {"LANG=en_GB.UTF-8", "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream in(dir / "data" / "wordsight.log");
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("autoplay: 6 levels"), std::string::npos) << log;
    eng::KeyValueStore::open((dir / "data").string());
    EXPECT_EQ(eng::KeyValueStore::prefs().getInt("allLevelsSolved_EN", 0), 1);
    eng::KeyValueStore::close();
}
