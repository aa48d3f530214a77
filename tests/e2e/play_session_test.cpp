// The whole game as a player meets it: the privacy gate, the first-level tutorial and two levels,
// driven by a script through the real binary; the saved progress is then read back in this process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/store/key_value_store.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct GameRun {
    int exitCode = -1;
    std::string errors;
};

GameRun runGame(const fs::path& dir, const std::string& script, const std::string& lang) {
    fs::path scriptFile = dir / "session.txt";
    std::ofstream(scriptFile) << script;
    fs::path errFile = dir / "stderr.txt";
    std::string bin = WS_TEST_BINARY_DIR "/wordsight";
    std::vector<std::string> args = {bin, "--headless", "--data-dir", (dir / "data").string(), "--script",
                                      scriptFile.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The device language decides which progress keys are written.
    std::vector<std::string> env = {"LANG=" + lang, "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    GameRun r;
    if (posix_spawn(&pid, bin.c_str(), &fa, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&fa);
    std::ifstream in(errFile);
    r.errors.assign(std::istreambuf_iterator<char>(in), {});
    return r;
}

class PlaySession : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("ws_e2e_" + std::to_string(::getpid()) + "_" +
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
wait 0.5s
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
    ASSERT_EQ(r.exitCode, 0) << r.errors;

    eng::KeyValueStore::open((dir / "data").string());
    auto& prefs = eng::KeyValueStore::prefs();
    EXPECT_EQ(prefs.getInt("privacyOK"), 1);
    EXPECT_EQ(prefs.getInt("HelpShown"), 1);
    EXPECT_EQ(prefs.getInt("currentEpisode_EN"), 1);
    EXPECT_EQ(prefs.getInt("currentLevel_EN"), 3);
    EXPECT_FALSE(prefs.hasKey("currentLevel_DE"));
    eng::KeyValueStore::close();

    // A second start comes straight to the home screen and resumes at level 3.
    GameRun again = runGame(dir, "wait 0.5s\nexpect-top HomeScreen\ntap Canvas/HomeScreen/Play\nwait 0.5s\n"
                             "expect-text Canvas/GameScreen/Header/Title Level 3\n",
                        "en_GB.UTF-8");
    EXPECT_EQ(again.exitCode, 0) << again.errors;
}

TEST_F(PlaySession, ProgressIsKeptPerLanguage) {
    // Level 1 in German is SONNE; solving it writes the German keys only.
    const char* script = R"(wait 0.5s
tap Canvas/ForcedPrivacyPolicy/Panel/Accept
wait 0.5s
tap Canvas/HomeScreen/Play
wait 0.5s
type S
wait 2 frames
tap Canvas/GameScreen/PlayArea/AnswerRow/btn-char-0
wait 2 frames
type SONNE
wait 0.5s
expect-active Canvas/LevelComplete
)";
    GameRun r = runGame(dir, script, "de_DE.UTF-8");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    eng::KeyValueStore::open((dir / "data").string());
    auto& prefs = eng::KeyValueStore::prefs();
    EXPECT_EQ(prefs.getInt("currentLevel_DE"), 2);
    EXPECT_FALSE(prefs.hasKey("currentLevel_EN"));
    eng::KeyValueStore::close();
}
