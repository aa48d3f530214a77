// The settings screen and its dialogs in the game a player starts: back on the home screen asks to
// quit and yes ends the game with everything stored; the switches act at once and outlive a
// restart; reset starts the current language again at level 1 and nothing else; the buttons open
// what they name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/store/key_value_store.h"
#include "tests/support/run_wordsight.h"

namespace {

namespace fs = std::filesystem;

class SettingsSession : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ws_e2e_settings_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }

    wstest::ProgramRun run(const std::string& name, const std::string& script, const std::string& lang = "en_GB") {
        std::ofstream(dir / (name + ".txt")) << script;
        return wstest::runWordsight(
            {"--headless", "--data-dir", (dir / "data").string(), "--script", (dir / (name + ".txt")).string()},
            dir / (name + ".err"), {"LANG=" + lang + ".UTF-8", "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()});
    }

    // Values stored before the game starts (a returning player's data folder).
    void store(const std::vector<std::pair<std::string, int>>& values) {
        eng::KeyValueStore::open((dir / "data").string());
        for (const auto& [key, value] : values) eng::KeyValueStore::prefs().setInt(key, value);
        eng::KeyValueStore::prefs().flush();
        eng::KeyValueStore::close();
    }

    fs::path dir;
};

// First run: the quit dialog comes and goes with back; the switches are turned off just before
// quitting, and yes ends the game only half a second later.
const char* kQuit = R"(wait 0.5s
tap Canvas/ForcedPrivacyPolicy/Panel/Accept
wait 0.5s
expect-top HomeScreen
expect-playing music_1
back
wait 0.4s
expect-top QuitGame
expect-active Canvas/QuitGame/Panel/Yes
back
wait 0.4s
expect-inactive Canvas/QuitGame
expect-top HomeScreen
back
wait 0.4s
tap Canvas/QuitGame/Panel/No
wait 0.4s
expect-top HomeScreen
tap Canvas/HomeScreen/Settings
expect-playing click
wait 0.4s
expect-top Settings
expect-active Canvas/Settings/Panel/Sound/txtOn
expect-inactive Canvas/Settings/Panel/Sound/txtOff
tap Canvas/Settings/Panel/Sound
expect-silent click
expect-stored isSoundEnabled 1
expect-active Canvas/Settings/Panel/Sound/txtOff
expect-inactive Canvas/Settings/Panel/Sound/txtOn
wait 0.2s
tap Canvas/Settings/Panel/Music
expect-silent music_1
expect-stored isMusicEnabled 1
wait 0.2s
tap Canvas/Settings/Panel/Music
expect-playing music_1
wait 0.2s
tap Canvas/Settings/Panel/Music
expect-silent music_1
wait 0.2s
# sound off: the close tap and the back key are silent
tap Canvas/Settings/Panel/Close
expect-silent click
wait 0.4s
expect-top HomeScreen
back
expect-silent back
wait 0.4s
expect-top QuitGame
tap Canvas/QuitGame/Panel/Yes
wait 0.4s
expect-inactive Canvas/QuitGame
expect-exit 0.2s
)";

// Second run on the same data: both switches are still off; sound on is heard again.
const char* kAfterQuit = R"(wait 0.5s
expect-top HomeScreen
expect-stored isSoundEnabled 1
expect-silent music_1
tap Canvas/HomeScreen/Settings
expect-silent click
wait 0.4s
expect-active Canvas/Settings/Panel/Sound/txtOff
expect-active Canvas/Settings/Panel/Music/txtOff
expect-active Canvas/Settings/Panel/Notifications/txtOn
tap Canvas/Settings/Panel/Sound
expect-playing click
expect-stored isSoundEnabled 0
wait 0.2s
tap Canvas/Settings/Panel/Music
expect-playing music_1
wait 0.2s
back
expect-playing back
wait 0.4s
expect-top HomeScreen
)";

TEST_F(SettingsSession, QuitEndsTheGameAndTheSwitchesOutliveTheRestart) {
    auto first = run("quit", kQuit);
    ASSERT_EQ(first.code, 0) << first.err;
    auto second = run("again", kAfterQuit);
    ASSERT_EQ(second.code, 0) << second.err;
}

// A returning player at level 5 in English, with German progress and coins of their own.
const char* kReset = R"(wait 0.5s
expect-top HomeScreen
expect-text Canvas/HomeScreen/Level Level 5
tap Canvas/HomeScreen/Settings
wait 0.4s
tap Canvas/Settings/Panel/ResetProgress
wait 0.4s
expect-top ResetProgressConfirmation
expect-active Canvas/Settings
tap Canvas/ResetProgressConfirmation/Panel/No
wait 0.4s
expect-top Settings
expect-stored currentLevel_EN 5
tap Canvas/Settings/Panel/ResetProgress
wait 0.4s
tap Canvas/ResetProgressConfirmation/Panel/Close
wait 0.4s
expect-top Settings
expect-stored currentLevel_EN 5
tap Canvas/Settings/Panel/ResetProgress
wait 0.4s
tap Canvas/ResetProgressConfirmation/Panel/Yes
wait 0.4s
expect-top Settings
expect-text Canvas/HomeScreen/Level Level 1
expect-stored currentLevel_EN absent
expect-stored currentEpisode_EN absent
expect-stored HelpShown absent
expect-stored currentEpisode_DE 2
expect-stored currentLevel_DE 3
expect-stored coinBalance 250
tap Canvas/Settings/Panel/Close
wait 0.4s
expect-top HomeScreen
tap Canvas/HomeScreen/Play
wait 1.5s
expect-top GameScreen
expect-active Canvas/GameScreen/HelpOverlay
)";

TEST_F(SettingsSession, ResetStartsThisLanguageAgainAndKeepsCoinsAndOtherLanguages) {
    store({{"privacyOK", 1},
           {"currentEpisode_EN", 1},
           {"currentLevel_EN", 5},
           {"currentEpisode_DE", 2},
           {"currentLevel_DE", 3},
           {"HelpShown", 1},
           {"coinBalance", 250}});
    auto r = run("reset", kReset);
    ASSERT_EQ(r.code, 0) << r.err;
}

// The version line, support (the remote "info_url", by default a mail to support), the privacy
// policy and the language picker, which take the settings' place; back hides the settings with its sound.
const char* kButtons = R"(wait 0.5s
expect-top HomeScreen
tap Canvas/HomeScreen/Settings
wait 0.4s
expect-text Canvas/Settings/Panel/txtAppVersion v 1.0.0
expect-on-screen Canvas/Settings/Panel
tap Canvas/Settings/Panel/Support
wait 2 frames
expect-opened mailto:support@wordsight.example
expect-top Settings
wait 0.2s
back
expect-playing back
wait 0.4s
expect-top HomeScreen
expect-inactive Canvas/Settings
tap Canvas/HomeScreen/Settings
wait 0.4s
tap Canvas/Settings/Panel/PrivacyPolicy
wait 0.4s
expect-top PrivacyPolicy
expect-inactive Canvas/Settings
back
wait 0.4s
expect-top HomeScreen
tap Canvas/HomeScreen/Settings
wait 0.4s
tap Canvas/Settings/Panel/Language
wait 0.4s
expect-top SelectLanguage
expect-inactive Canvas/Settings
)";

TEST_F(SettingsSession, ButtonsOpenWhatTheyName) {
    store({{"privacyOK", 1}});
    auto r = run("buttons", kButtons);
    ASSERT_EQ(r.code, 0) << r.err;
}

// A support address the game may not open (or no mail program) leaves the player the address in the
// message popup, which back closes like its buttons.
TEST_F(SettingsSession, SupportThatCannotOpenShowsTheAddressInTheMessagePopup) {
    store({{"privacyOK", 1}});
    std::ofstream(dir / "support.txt") << R"(wait 0.5s
tap Canvas/HomeScreen/Settings
wait 0.4s
tap Canvas/Settings/Panel/Support
wait 0.4s
expect-top CommonPopup
expect-text Canvas/CommonPopup/Panel/txtTitle Contact us
expect-text Canvas/CommonPopup/Panel/txtMessage We could not open your e-mail program. Write to us at support@wordsight.example.
back
wait 0.4s
expect-top Settings
expect-inactive Canvas/CommonPopup
)";
    auto r = wstest::runWordsight({"--headless", "--data-dir", (dir / "data").string(), "--set",
                                   "infoUrl=smb://support.example", "--script", (dir / "support.txt").string()},
                                  dir / "support.err",
                                  {"LANG=en_GB.UTF-8", "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()});
    ASSERT_EQ(r.code, 0) << r.err;
}

}  // namespace
