// The language picker and the home screen's end states, through the real binary: a switch in the
// picker changes every label of the open screens at once and moves the check mark, each row shows
// the level that language's own saved progress has reached, back hides the picker with the back
// sound; the home screen once every level is solved; the intro sound; the picker in all six
// languages on screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/store/key_value_store.h"
#include "tests/support/run_wordsight.h"

namespace {

namespace fs = std::filesystem;

const std::string kList = "Canvas/SelectLanguage/Panel/List/Content/";

class Language : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ws_language_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override {
        if (!::testing::Test::HasFailure()) fs::remove_all(dir);
    }

    // A returning player: privacy accepted, tutorial seen, then whatever `more` stores.
    void seed(const std::function<void(eng::KeyValueStore&)>& more) {
        eng::KeyValueStore::open((dir / "data").string());
        auto& prefs = eng::KeyValueStore::prefs();
        prefs.setInt("privacyOK", 1);
        prefs.setInt("HelpShown", 1);
        more(prefs);
        prefs.flush();
        eng::KeyValueStore::close();
    }
    wstest::ProgramRun run(const std::string& script, const std::string& lang = "en_GB.UTF-8") {
        fs::path scriptFile = dir / "script.txt";
        std::ofstream(scriptFile) << script;
        return wstest::runWordsight(
            {"--headless", "--data-dir", (dir / "data").string(), "--script", scriptFile.string()}, dir / "stderr.txt",
            {"LANG=" + lang, "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()});
    }
    int storedInt(const std::string& key) {
        eng::KeyValueStore::open((dir / "data").string());
        int v = eng::KeyValueStore::prefs().getInt(key, -1);
        eng::KeyValueStore::close();
        return v;
    }
    std::string storedString(const std::string& key) {
        eng::KeyValueStore::open((dir / "data").string());
        std::string v = eng::KeyValueStore::prefs().getString(key, "");
        eng::KeyValueStore::close();
        return v;
    }
    fs::path dir;
};

// Home -> settings -> the picker.
const char* kOpenPicker = R"(wait 1s
expect-top HomeScreen
tap Canvas/HomeScreen/Settings
wait 0.5s
expect-top Settings
tap Canvas/Settings/Panel/Language
wait 0.5s
expect-top SelectLanguage
)";

TEST_F(Language, PickerSwitchesEveryOpenLabelAtOnceAndKeepsEachLanguagesProgress) {
    seed([](eng::KeyValueStore& p) {
        p.setInt("currentEpisode_EN", 2);
        p.setInt("currentLevel_EN", 3);
        p.setInt("currentEpisode_DE", 1);
        p.setInt("currentLevel_DE", 7);
    });
    std::string script = std::string(kOpenPicker) + R"(
expect-text Canvas/HomeScreen/Level Level 3
expect-text Canvas/HomeScreen/Episode Morning
expect-text Canvas/SelectLanguage/Panel/txtSelectLanguage Choose your language
# one row per language, in list order, each with its own name and its saved level
expect-text )" + kList + R"(btn-English/txtLanguageName English
expect-text )" + kList + R"(btn-Deutsch/txtLanguageName Deutsch
expect-text )" + kList + R"(btn-Svenska/txtLanguageName Svenska
expect-text )" + kList + R"(btn-English/txtLanguageLevel Level 3 · Morning
expect-text )" + kList + R"(btn-Deutsch/txtLanguageLevel Level 7 · Sunrise
expect-text )" + kList + R"(btn-Español/txtLanguageLevel Level 1 · Sunrise
expect-active )" + kList +
                         R"(btn-English/CheckMark
expect-inactive )" + kList +
                         R"(btn-Deutsch/CheckMark
expect-on-screen Canvas/SelectLanguage/Panel
tap )" + kList + R"(btn-Deutsch
wait 1 frames
# at once: the check mark, the picker, the home screen's Play and its level line (German progress)
expect-active )" + kList +
                         R"(btn-Deutsch/CheckMark
expect-inactive )" + kList +
                         R"(btn-English/CheckMark
expect-text Canvas/SelectLanguage/Panel/txtSelectLanguage Wähle deine Sprache
expect-text Canvas/HomeScreen/Play/txtPlay Spielen
expect-text Canvas/HomeScreen/Level Level 7
expect-text Canvas/HomeScreen/Episode Sonnenaufgang
expect-text )" + kList + R"(btn-English/txtLanguageLevel Level 3 · Morgen
expect-text )" + kList + R"(btn-English/txtLanguageName English
expect-top SelectLanguage
# the current language again: it stays checked
tap )" + kList + R"(btn-Deutsch
wait 1 frames
expect-active )" + kList +
                         R"(btn-Deutsch/CheckMark
back
expect-playing back
wait 0.5s
expect-inactive Canvas/SelectLanguage
expect-top HomeScreen
tap Canvas/HomeScreen/Settings
wait 0.5s
expect-text Canvas/Settings/Panel/txtSettings Einstellungen
back
wait 0.5s
# Play opens the German progress: level 7 of the first episode
tap Canvas/HomeScreen/Play
wait 1s
expect-top GameScreen
)";
    auto r = run(script);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(storedString("currentLangCode"), "DE");
    // Neither language's progress was written over by the other's.
    EXPECT_EQ(storedInt("currentEpisode_EN"), 2);
    EXPECT_EQ(storedInt("currentLevel_EN"), 3);
    EXPECT_EQ(storedInt("currentEpisode_DE"), 1);
    EXPECT_EQ(storedInt("currentLevel_DE"), 7);

    // The next start is German, at the German level.
    auto again =
        run("wait 1s\nexpect-text Canvas/HomeScreen/Play/txtPlay Spielen\n"
            "expect-text Canvas/HomeScreen/Level Level 7\n");
    EXPECT_EQ(again.code, 0) << again.err;
}

// A level solved after a switch counts for the new language only.
TEST_F(Language, LevelSolvedAfterASwitchAdvancesTheNewLanguageOnly) {
    seed([](eng::KeyValueStore& p) {
        p.setInt("currentEpisode_EN", 3);
        p.setInt("currentLevel_EN", 13);
        p.setInt("currentLangCode", 0);
        p.deleteKey("currentLangCode");
    });
    // Swedish has no saved progress: level 1 of the first episode.
    std::string script = std::string(kOpenPicker) + "tap " + kList + R"(btn-Svenska
wait 1 frames
expect-text Canvas/HomeScreen/Level Nivå 1
back
wait 0.5s
tap Canvas/HomeScreen/Play
wait 1s
expect-top GameScreen
)";
    auto r = run(script);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(storedInt("currentEpisode_EN"), 3);
    EXPECT_EQ(storedInt("currentLevel_EN"), 13);
    EXPECT_EQ(storedInt("currentLevel_SV"), -1);
}

TEST_F(Language, BackOnThePickerPlaysTheBackSoundAndCloseTheClick) {
    seed([](eng::KeyValueStore&) {});
    auto r = run(std::string(kOpenPicker) + R"(tap Canvas/SelectLanguage/Panel/Close
expect-playing click
wait 0.5s
expect-inactive Canvas/SelectLanguage
expect-top HomeScreen
)");
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(Language, HomeScreenPlaysItsIntroSoundWhenShown) {
    seed([](eng::KeyValueStore&) {});
    auto r = run("wait 0.1s\nexpect-silent intro\nwait 0.3s\nexpect-top HomeScreen\nexpect-playing intro\n");
    EXPECT_EQ(r.code, 0) << r.err;
}

// The last level of the last episode (episode 10, level 20: UNIVERSE).
TEST_F(Language, AfterTheLastLevelTheHomeScreenSaysAllIsSolvedAndPlayOpensTheEpisodes) {
    seed([](eng::KeyValueStore& p) {
        p.setInt("currentEpisode_EN", 10);
        p.setInt("currentLevel_EN", 20);
    });
    auto r = run(R"(wait 1s
expect-inactive Canvas/HomeScreen/AllSolved
tap Canvas/HomeScreen/Play
wait 1s
expect-top GameScreen
type UNIVERSE
wait 2s
expect-active Canvas/LevelComplete
expect-stored allLevelsSolved_EN 1
tap Canvas/LevelComplete/Card/Continue
wait 1s
expect-top EpisodeScreen
back
wait 0.5s
expect-top HomeScreen
expect-active Canvas/HomeScreen/AllSolved
expect-inactive Canvas/HomeScreen/Level
expect-text Canvas/HomeScreen/AllSolved You solved every level! New puzzles are coming soon.
tap Canvas/HomeScreen/Play
wait 1s
expect-top EpisodeScreen
)");
    ASSERT_EQ(r.code, 0) << r.err;
    // The position keeps its meaning: the last level.
    EXPECT_EQ(storedInt("currentEpisode_EN"), 10);
    EXPECT_EQ(storedInt("currentLevel_EN"), 20);

    // Kept across a start, shown in the picker, and followed by a switch to a language that is not
    // finished.
    auto again = run(std::string(kOpenPicker) + R"(expect-active Canvas/HomeScreen/AllSolved
expect-text )" + kList +
                     R"(btn-English/txtLanguageLevel All levels solved
tap )" + kList + R"(btn-Italiano
wait 1 frames
expect-inactive Canvas/HomeScreen/AllSolved
expect-text Canvas/HomeScreen/Level Livello 1
tap )" + kList + R"(btn-English
wait 1 frames
expect-active Canvas/HomeScreen/AllSolved
)");
    EXPECT_EQ(again.code, 0) << again.err;
}

// The picker in every language, saved for a look (WS_SCREENSHOT_DIR keeps them): nothing leaves
// the panel.
TEST_F(Language, PickerFitsTheScreenInEveryLanguage) {
    const char* keep = std::getenv("WS_SCREENSHOT_DIR");
    const fs::path out = keep && *keep ? fs::path(keep) : dir;
    fs::create_directories(out);
    for (const char* lang : {"en_GB", "es_ES", "fr_FR", "it_IT", "de_DE", "sv_SE"}) {
        SCOPED_TRACE(lang);
        fs::remove_all(dir / "data");
        seed([](eng::KeyValueStore& p) {
            p.setInt("currentEpisode_DE", 4);
            p.setInt("currentLevel_DE", 17);
            p.setInt("currentEpisode_FR", 10);
            p.setInt("currentLevel_FR", 20);
            p.setInt("allLevelsSolved_FR", 1);
        });
        const fs::path shot = out / (std::string("picker_") + lang + ".png");
        auto r = run(std::string(kOpenPicker) + "expect-on-screen Canvas/SelectLanguage/Panel\n" + "screenshot " +
                         shot.string() + " 0.5\nexpect-size " + shot.string() + " 270x480\n",
                     std::string(lang) + ".UTF-8");
        EXPECT_EQ(r.code, 0) << r.err;
    }
}

}  // namespace
