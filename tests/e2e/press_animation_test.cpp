// The press animation on the game's buttons, those of its dialogs among them, through the real
// binary: a pressed button shrinks for a moment and comes back to its full size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/store/key_value_store.h"
#include "tests/support/run_wordsight.h"

namespace {

namespace fs = std::filesystem;

class PressAnimation : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ws_e2e_press_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the script on the stored values given (over the first level's help, which is for another
    // test: it would cover the hint buttons) and settings; returns standard output.
    std::string run(const std::string& script, const std::vector<std::pair<std::string, int>>& stored = {},
                    const std::vector<std::string>& settings = {}) {
        eng::KeyValueStore::open((dir / "data").string());
        eng::KeyValueStore::prefs().setInt("HelpShown", 1);
        for (const auto& [key, value] : stored) eng::KeyValueStore::prefs().setInt(key, value);
        eng::KeyValueStore::close();
        fs::path file = dir / "script.txt", out = dir / "out.txt";
        std::ofstream(file) << script;
        std::vector<std::string> args = {"--headless", "--data-dir", (dir / "data").string(), "--script",
                                         file.string()};
        for (const std::string& s : settings) {
            args.push_back("--set");
            args.push_back(s);
        }
        auto r = wstest::runWordsight(args, dir / "stderr.txt",
                                      {"LANG=en_GB.UTF-8", "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()}, out);
        EXPECT_EQ(r.code, 0) << r.err;
        std::ifstream in(out);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string log() const {
        std::ifstream in(dir / "data" / "wordsight.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir;
};

// The scale `dump` shows on the object's own line, one entry per dump of it (1 when none is shown).
std::vector<double> scales(const std::string& out, const std::string& path) {
    std::vector<double> s;
    std::istringstream lines(out);
    const std::regex scale(" scale ([0-9.]+),([0-9.]+)");
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(path + "  ", 0) != 0) continue;
        std::smatch m;
        s.push_back(std::regex_search(line, m, scale) ? std::stod(m[1]) : 1.0);
    }
    return s;
}

}  // namespace

TEST_F(PressAnimation, PressedButtonsShrinkForAMomentAndComeBack) {
    // Accept closes the notice on its press: the press ends with it, so the home screen's button
    // comes back whole; the hint buttons stay on screen under the popup they open.
    const std::string reveal = "Canvas/GameScreen/HintBar/HintReveal";
    const std::string script =
        "wait 0.5s\n"
        "tap Canvas/ForcedPrivacyPolicy/Panel/Accept\nwait 1s\n"
        "dump Canvas/ForcedPrivacyPolicy/Panel/Accept\n"
        "tap Canvas/HomeScreen/Play\nwait 1s\n"
        "dump " +
        reveal +
        "\n"
        "tap " +
        reveal +
        "\nwait 1 frames\n"
        "dump " +
        reveal +
        "\n"
        "wait 0.25s\n"
        "dump " +
        reveal + "\n";
    std::string out = run(script);
    auto accept = scales(out, "Canvas/ForcedPrivacyPolicy/Panel/Accept");
    ASSERT_EQ(accept.size(), 1u) << out;
    EXPECT_EQ(accept[0], 1.0);
    auto s = scales(out, reveal);
    ASSERT_EQ(s.size(), 3u) << out;
    EXPECT_EQ(s[0], 1.0);
    EXPECT_LT(s[1], 1.0);  // the frame after the press
    EXPECT_GE(s[1], 0.94);
    EXPECT_EQ(s[2], 1.0);  // back after the 0.15 s clip
    EXPECT_NE(out.find(reveal + "  "), std::string::npos);
}

namespace {

// What the press does to its dialog: it stays open, closes with its animation, or is removed at once.
enum class After { Stays, Closes, Removed };

struct DialogButton {
    const char* what;
    std::string opens;  // from the home screen, privacy answered, to the dialog on screen
    std::string button;
    After after;
    std::string dialog;  // checked once the press is over (removed: the host left without it)
    std::vector<std::pair<std::string, int>> stored = {};
    std::vector<std::string> settings = {};
};

const std::string kSettings = "tap Canvas/HomeScreen/Settings\nwait 0.4s\n";

// The English answers of the first twelve levels, as a script that wins them one after the other
// from the home screen and ends on the rate-us dialog the twelfth continue offers.
std::string twelveWins() {
    std::vector<std::string> answers;
    for (int e = 1; e <= 2; ++e) {
        std::ifstream in(std::string(WS_SOURCE_DIR) + "/content/Levels/Episode-" + std::to_string(e) + ".json");
        const nlohmann::json doc = nlohmann::json::parse(in);
        for (const auto& level : doc["allLevels"]) {
            std::string answer = level["defaultAnswer"];
            for (const auto& a : level["localizedAnswers"])
                if (a["languageCode"] == "EN") answer = a["answer"];
            answers.push_back(answer);
        }
    }
    std::string s = "tap Canvas/HomeScreen/Play\nwait 1s\n";
    for (size_t n = 0; n < 12; ++n) {
        if (n > 0) s += "wait 1.7s\ntap Canvas/LevelComplete/Card/Continue\nwait 0.5s\n";
        s += "type " + answers.at(n) + "\nwait 2 frames\n";
    }
    return s + "wait 1.7s\ntap Canvas/LevelComplete/Card/Continue\nwait 0.5s\nexpect-top RateUs\n";
}

}  // namespace

// One button of each dialog through the binary: still at rest, a little smaller the frame after its
// press, whole again after the 0.15 s clip, and the press written to the log.
TEST_F(PressAnimation, DialogButtonsShrinkForAMomentAndComeBack) {
    const std::vector<DialogButton> cases = {
        {"settings switch", kSettings, "Canvas/Settings/Panel/Sound", After::Stays, "Canvas/Settings"},
        {"settings button", kSettings, "Canvas/Settings/Panel/ResetProgress", After::Stays, "Canvas/Settings"},
        {"quit question", "back\nwait 0.4s\n", "Canvas/QuitGame/Panel/No", After::Closes, "Canvas/QuitGame"},
        {"reset question", kSettings + "tap Canvas/Settings/Panel/ResetProgress\nwait 0.4s\n",
         "Canvas/ResetProgressConfirmation/Panel/Yes", After::Closes, "Canvas/ResetProgressConfirmation"},
        {"message popup",
         kSettings + "tap Canvas/Settings/Panel/Support\nwait 0.4s\nexpect-top CommonPopup\n",
         "Canvas/CommonPopup/Panel/Yes",
         After::Closes,
         "Canvas/CommonPopup",
         {},
         {"infoUrl=smb://support.example"}},
        {"language row", kSettings + "tap Canvas/Settings/Panel/Language\nwait 0.4s\n",
         "Canvas/SelectLanguage/Panel/List/Content/btn-English", After::Stays, "Canvas/SelectLanguage"},
        {"more-games row", "tap Canvas/HomeScreen/MoreGames\nwait 0.5s\n", "Canvas/MoreGames/Panel/List/Content/Game-1",
         After::Stays, "Canvas/MoreGames"},
        {"share panel", kSettings + "tap Canvas/Settings/Panel/Share\nwait 1.6s\nexpect-top SharePanel\n",
         "Canvas/SharePanel/Panel/CopyText", After::Stays, "Canvas/SharePanel"},
        {"rate-us star",
         twelveWins(),
         "Canvas/RateUs/Panel/Star3",
         After::Stays,
         "Canvas/RateUs",
         {},
         {"ads.loadFails=true"}},
        {"review prompt star",
         "wait 6.4s\n",
         "StoreReview/ReviewPanel/Card/Star4",
         After::Stays,
         "StoreReview/ReviewPanel",
         {{"TimesLaunched", 6}}},
        // The form is taken down by its own answer: the press must not outlive it.
        {"consent form",
         "wait 1s\n",
         "Consent/Form/Panel/Agree",
         After::Removed,
         "Consent",
         {},
         {"consent.required=true"}},
    };
    for (const DialogButton& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, int>> stored = c.stored;
        stored.emplace_back("privacyOK", 1);
        std::string script = "wait 0.5s\n" + c.opens + "dump " + c.button + "\ntap " + c.button + "\n";
        if (c.after == After::Removed) {
            script += "wait 1 frames\ndump " + c.dialog + "\n";
        } else {
            script += "wait 1 frames\ndump " + c.button + "\nwait 0.25s\ndump " + c.button + "\n";
            script += c.after == After::Stays ? "expect-active " + c.dialog + "\n"
                                              : "wait 0.2s\nexpect-inactive " + c.dialog + "\n";
        }
        std::string out = run(script, stored, c.settings);
        auto s = scales(out, c.button);
        if (c.after == After::Removed) {
            ASSERT_EQ(s.size(), 1u) << out;
        } else {
            ASSERT_EQ(s.size(), 3u) << out;
            EXPECT_LT(s[1], 1.0);  // the frame after the press
            EXPECT_GE(s[1], 0.94);
            EXPECT_EQ(s[2], 1.0);  // back after the clip
        }
        EXPECT_EQ(s[0], 1.0);
        const std::string name = c.button.substr(c.button.rfind('/') + 1);
        EXPECT_NE(log().find("\n" + name + " (eng::Object)\n"), std::string::npos) << "no log line for " << name;
        fs::remove_all(dir / "data");
    }
}
