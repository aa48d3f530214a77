// The game by keyboard and by wheel and drag, through the real binary: a new player gets from the
// privacy notice to a solved level with keys alone; a dialog keeps Tab to itself and Escape closes
// it with the focus back where it was; the episode list scrolls by wheel, drag and keys, and a
// focused row scrolls into view.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/store/key_value_store.h"
#include "tests/support/run_wordsight.h"

namespace {

namespace fs = std::filesystem;

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ws_keys_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A returning player whose progress is at the start of the last episode: every episode open.
    void returningPlayer() {
        eng::KeyValueStore::open((dir / "data").string());
        auto& prefs = eng::KeyValueStore::prefs();
        prefs.setInt("privacyOK", 1);
        prefs.setInt("HelpShown", 1);
        prefs.setInt("currentEpisode_EN", 10);
        prefs.setInt("currentLevel_EN", 1);
        eng::KeyValueStore::close();
    }
    wstest::ProgramRun run(const std::string& script, std::vector<std::string> settings = {}) {
        fs::path scriptFile = dir / "script.txt";
        std::ofstream(scriptFile) << script;
        std::vector<std::string> args = {"--headless", "--data-dir", (dir / "data").string(), "--script",
                                         scriptFile.string()};
        for (auto& s : settings) args.insert(args.end(), {"--set", s});
        return wstest::runWordsight(args, dir / "stderr.txt",
                                    {"LANG=en_GB.UTF-8", "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()});
    }
    fs::path dir;
};

}  // namespace

TEST_F(Keyboard, FromThePrivacyNoticeToASolvedLevelWithKeysAlone) {
    wstest::ProgramRun r = run(R"(wait 0.5s
expect-focused none
# Accept is the one before the last (No) on the notice
key Shift+Tab
key Shift+Tab
expect-focused Canvas/ForcedPrivacyPolicy/Panel/Accept
key Enter
wait 0.5s
expect-top HomeScreen
# the focus went on to the home screen by itself: the settings button, then Play
expect-focused Canvas/HomeScreen/Settings
key Tab
expect-focused Canvas/HomeScreen/Play
key Enter
wait 1.2s
expect-top GameScreen
# level 1 (SUN) and its tutorial by typing: a tile, back from the row, then the word
type S
wait 2 frames
key Backspace
wait 2 frames
expect-stored HelpShown 1
wait 3.2s
type SUN
wait 1.5s
expect-active Canvas/LevelComplete
# the focus came along onto the first of the answer's letters; Continue is below them
expect-focused Canvas/LevelComplete/Card/Word/btn-char-0
key Down
expect-focused Canvas/LevelComplete/Card/Continue
key Enter
wait 1.5s
expect-top GameScreen
expect-text Canvas/GameScreen/Header/Title Level 2
)");
    EXPECT_EQ(r.code, 0) << r.err;
    // The ring's colours come from the theme (a missing one is drawn magenta, with a warning).
    std::ifstream logFile(dir / "data" / "wordsight.log");
    std::string log((std::istreambuf_iterator<char>(logFile)), {});
    EXPECT_EQ(log.find("no palette colour 'focusRing"), std::string::npos) << log;
}

TEST_F(Keyboard, ADialogKeepsTabToItselfAndEscapeClosesIt) {
    returningPlayer();
    // No ad banner: drawn above everything, it would join the order once it has loaded.
    wstest::ProgramRun r = run(R"(wait 1.5s
key Tab
key Tab
expect-focused Canvas/HomeScreen/Play
back
wait 0.5s
expect-top QuitGame
# the dialog's buttons in reading order, then round again: nothing of the home screen under it
expect-focused Canvas/QuitGame/Panel/Close
key Tab
expect-focused Canvas/QuitGame/Panel/No
key Tab
expect-focused Canvas/QuitGame/Panel/Yes
key Tab
expect-focused Canvas/QuitGame/Panel/Close
key Shift+Tab
expect-focused Canvas/QuitGame/Panel/Yes
key Left
expect-focused Canvas/QuitGame/Panel/No
key Escape
wait 0.5s
expect-top HomeScreen
expect-inactive Canvas/QuitGame
# back where it was before the dialog
expect-focused Canvas/HomeScreen/Play
# a pointer press hides the ring
tap Canvas/HomeScreen/Title
expect-focused none
)",
                               {"ads.loadFails=true"});
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(Keyboard, TheEpisodeListScrollsByWheelDragAndKeys) {
    returningPlayer();
    // {top} and {bottom}: which end of the list is in view (rows far out of view hide their body).
    const std::string first = "Canvas/EpisodeScreen/List/Content/episode-1";
    const std::string last = "Canvas/EpisodeScreen/List/Content/episode-10";
    const std::string top = "expect-active " + first + "/Body\nexpect-inactive " + last + "/Body\n";
    const std::string bottom = "expect-active " + last + "/Body\nexpect-inactive " + first + "/Body\n";
    std::string script = R"(wait 0.5s
tap Canvas/HomeScreen/Episodes
wait 0.8s
expect-top EpisodeScreen
# opened at the progress row, the last
{bottom}
wheel Canvas/EpisodeScreen/List 20
wait 2 frames
{top}
wheel Canvas/EpisodeScreen/List -20
wait 2 frames
{bottom}
# a finger pulling the list down, and the fling after it; then up
drag Canvas/EpisodeScreen/List 0 500 0.3
wait 1.5s
{top}
drag Canvas/EpisodeScreen/List 0 -500 0.3
wait 1.5s
{bottom}
key Home
wait 2 frames
{top}
key End
wait 2 frames
{bottom}
key Home
key PageDown
key PageDown
wait 2 frames
{bottom}
key Home
wait 2 frames
{top}
# Tab: the header's close button, then the rows; the last row scrolls into view with the focus
key Tab
expect-focused Canvas/EpisodeScreen/Header/Close
key Tab
expect-focused {first}
key Tab
key Tab
key Tab
key Tab
key Tab
key Tab
key Tab
key Tab
key Tab
expect-focused {last}
wait 2 frames
{bottom}
key Enter
wait 0.5s
expect-top LevelScreen
)";
    auto put = [&](const std::string& key, const std::string& text) {
        for (size_t at; (at = script.find(key)) != std::string::npos;) script.replace(at, key.size(), text);
    };
    put("{top}\n", top);
    put("{bottom}\n", bottom);
    put("{first}", first);
    put("{last}", last);
    wstest::ProgramRun r = run(script);
    EXPECT_EQ(r.code, 0) << r.err;
}
