// The rate-us dialog and the store's review prompt, through the real binary. The dialog comes after
// twelve levels won in a run (solved by a script made from the content's own answers), and each
// way out of it does what it should: a good rating opens the store page, a low one thanks the
// player, Close loads the next level and asks again after another twelve, the back key only hides
// it. The review prompt counts launches across runs of one data folder and asks from the seventh.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/store/key_value_store.h"
#include "tests/support/run_wordsight.h"

namespace {

namespace fs = std::filesystem;

// The English answers in play order, episode after episode.
std::vector<std::string> englishAnswers(int episodes) {
    std::vector<std::string> out;
    for (int e = 1; e <= episodes; ++e) {
        std::ifstream in(std::string(WS_SOURCE_DIR) + "/content/Levels/Episode-" + std::to_string(e) + ".json");
        nlohmann::json doc = nlohmann::json::parse(in);
        for (const auto& level : doc["allLevels"]) {
            std::string answer = level["defaultAnswer"];
            for (const auto& a : level["localizedAnswers"])
                if (a["languageCode"] == "EN") answer = a["answer"];
            out.push_back(answer);
        }
    }
    return out;
}

const std::vector<std::string>& answers() {
    static const std::vector<std::string> all = englishAnswers(2);
    return all;
}

// Privacy, home, then level 1 through the tutorial's steps; ends on its level-complete screen.
const char* kFirstLevel = R"(wait 0.5s
tap Canvas/ForcedPrivacyPolicy/Panel/Accept
wait 0.5s
tap Canvas/HomeScreen/Play
wait 1s
type S
wait 2 frames
tap Canvas/GameScreen/PlayArea/AnswerRow/btn-char-0
wait 2 frames
type SUN
)";

// From a level-complete screen: continue and solve levels first..last (numbered from 1 across
// episodes), each continue checked to go on to the game rather than the dialog; ends on the last
// one's level-complete screen with its reward paid.
std::string solveLevels(int first, int last) {
    std::string s;
    for (int n = first; n <= last; ++n) {
        s += "wait 1.7s\ntap Canvas/LevelComplete/Card/Continue\nwait 0.5s\nexpect-top GameScreen\n";
        s += "type " + answers()[static_cast<size_t>(n - 1)] + "\nwait 2 frames\nexpect-top LevelComplete\n";
    }
    return s + "wait 1.7s\n";
}

// A first run up to the twelfth win's continue, which offers the dialog.
std::string twelveWins() {
    return std::string(kFirstLevel) + solveLevels(2, 12) +
           "tap Canvas/LevelComplete/Card/Continue\nwait 0.5s\nexpect-top RateUs\n"
           "expect-active Canvas/RateUs/Panel/text1\nexpect-inactive Canvas/RateUs/Panel/text3\n";
}

// Level n is on the game screen, waiting for its answer: its first slot empty, one slot per letter (level
// 12, the one before the dialog, has fewer letters than 13).
std::string levelSlots(int n) {
    const std::string& word = answers()[static_cast<size_t>(n - 1)];
    std::string row = "Canvas/GameScreen/PlayArea/AnswerRow/btn-char-";
    return "expect-text " + row + "0/txt \nexpect-active " + row + std::to_string(word.size() - 1) + "\n";
}
std::string levelIsOn(int n) { return "expect-top GameScreen\n" + levelSlots(n); }

class RateReview : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ws_rate_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    wstest::ProgramRun run(const std::string& script, std::vector<std::string> extra = {},
                           const std::string& lang = "en_GB.UTF-8") {
        fs::path scriptFile = dir / "script.txt";
        std::ofstream(scriptFile) << script;
        // No interstitials: they would cover the screens the script taps.
        std::vector<std::string> args = {"--headless",        "--data-dir", (dir / "data").string(), "--script",
                                         scriptFile.string(), "--set",      "ads.loadFails=true"};
        args.insert(args.end(), extra.begin(), extra.end());
        return wstest::runWordsight(args, dir / "stderr.txt",
                                    {"LANG=" + lang, "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()});
    }
    int stored(const std::string& key, int def) {
        eng::KeyValueStore::open((dir / "data").string());
        int v = eng::KeyValueStore::prefs().getInt(key, def);
        eng::KeyValueStore::close();
        return v;
    }
    void store(const std::string& key, int value) {
        eng::KeyValueStore::open((dir / "data").string());
        eng::KeyValueStore::prefs().setInt(key, value);
        eng::KeyValueStore::close();
    }
    std::string log() {
        std::ifstream in(dir / "data" / "wordsight.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    fs::path dir;
};

const std::string kReviewLine = "MOSTRANDO REVIEW" + std::string(102, '-');

}  // namespace

// --- the rate-us dialog ---

TEST_F(RateReview, FiveStarsOpenTheStorePageHalfASecondLaterAndTheNextLevelLoads) {
    std::string script = twelveWins() + R"(tap Canvas/RateUs/Panel/Star5
wait 2 frames
expect-active Canvas/RateUs/Panel/Star5/Yellow
expect-inactive Canvas/RateUs/Panel/Star5/White
# taps are refused while the rating is on its way
tap Canvas/RateUs/Panel/Close
wait 0.4s
expect-top RateUs
expect-stored rateUsViewed absent
wait 0.1s
expect-opened https://*
expect-stored rateUsViewed 1
wait 0.4s
)" + levelIsOn(13) + "type " +
                         answers()[12] + "\nwait 2 frames\nexpect-top LevelComplete\n";
    wstest::ProgramRun r = run(script);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(stored("rateUsViewed", 0), 1);
    EXPECT_EQ(count(log(), "Opening https://example.com/wordsight"), 1) << "the settings' store address, once";
}

TEST_F(RateReview, TwoStarsThankThePlayerAndLoadTheNextLevelOnePointFiveSecondsLaterWithoutTheStore) {
    std::string script = twelveWins() + R"(tap Canvas/RateUs/Panel/Star2
wait 2 frames
expect-active Canvas/RateUs/Panel/Star1/Yellow
expect-active Canvas/RateUs/Panel/Star2/Yellow
expect-inactive Canvas/RateUs/Panel/Star2/White
expect-active Canvas/RateUs/Panel/Star3/White
expect-inactive Canvas/RateUs/Panel/Star3/Yellow
expect-active Canvas/RateUs/Panel/Star5/White
expect-inactive Canvas/RateUs/Panel/text1
expect-inactive Canvas/RateUs/Panel/text2
expect-active Canvas/RateUs/Panel/text3
expect-text Canvas/RateUs/Panel/text3 Thank you for your rating! We will keep making the game better.
wait 1.4s
expect-top RateUs
expect-stored rateUsViewed absent
wait 0.1s
expect-stored rateUsViewed 1
wait 0.4s
)" + levelIsOn(13);
    wstest::ProgramRun r = run(script);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(count(log(), "Opening "), 0) << "a low rating opens nothing";
}

TEST_F(RateReview, CloseLoadsTheNextLevelAtOnceAndTheDialogComesBackAfterTwelveMoreWins) {
    // Levels 13 to 24 run into the second episode.
    std::string script = twelveWins() + "tap Canvas/RateUs/Panel/Close\nwait 2 frames\n" + levelSlots(13) +
                         "expect-stored rateUsViewed absent\nwait 0.4s\nexpect-inactive Canvas/RateUs\n" +
                         levelIsOn(13) + "type " + answers()[12] + "\nwait 2 frames\nexpect-top LevelComplete\n" +
                         solveLevels(14, 24) +
                         R"(tap Canvas/LevelComplete/Card/Continue
wait 0.5s
expect-top RateUs
# four stars: the fifth turns white, then the good path
tap Canvas/RateUs/Panel/Star4
wait 2 frames
expect-active Canvas/RateUs/Panel/Star4/Yellow
expect-active Canvas/RateUs/Panel/Star5/White
expect-inactive Canvas/RateUs/Panel/Star5/Yellow
expect-active Canvas/RateUs/Panel/text1
wait 0.5s
expect-opened https://example.com/wordsight
expect-stored rateUsViewed 1
wait 0.4s
)" + levelIsOn(25);
    wstest::ProgramRun r = run(script);
    ASSERT_EQ(r.code, 0) << r.err;
}

TEST_F(RateReview, BackOnlyHidesTheDialogAndItOpensAgainWithAllStarsLitAndTheQuestion) {
    // Back while a low rating waits: the dialog is hidden, nothing is rated and no level loads; the
    // game screen still holds the solved word, and the way home goes on to the next level.
    std::string script = twelveWins() + R"(tap Canvas/RateUs/Panel/Star2
wait 2 frames
expect-active Canvas/RateUs/Panel/text3
back
wait 0.5s
expect-inactive Canvas/RateUs
expect-top GameScreen
expect-text Canvas/GameScreen/PlayArea/AnswerRow/btn-char-0/txt E
wait 1.5s
expect-top GameScreen
expect-stored rateUsViewed absent
tap Canvas/GameScreen/Header/Back
wait 0.5s
expect-top HomeScreen
tap Canvas/HomeScreen/Play
wait 1s
)" + levelIsOn(13) + "type " +
                         answers()[12] + "\nwait 2 frames\nexpect-top LevelComplete\n" + solveLevels(14, 24) +
                         R"(tap Canvas/LevelComplete/Card/Continue
wait 0.5s
expect-top RateUs
expect-active Canvas/RateUs/Panel/text1
expect-active Canvas/RateUs/Panel/text2
expect-inactive Canvas/RateUs/Panel/text3
expect-active Canvas/RateUs/Panel/Star3/Yellow
expect-active Canvas/RateUs/Panel/Star5/Yellow
expect-inactive Canvas/RateUs/Panel/Star5/White
)";
    wstest::ProgramRun r = run(script);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(stored("rateUsViewed", 0), 0);
}

// --- the review prompt ---

TEST_F(RateReview, TheReviewPanelAppearsOnTheSeventhLaunchAndNotAfterACompletedFlow) {
    for (int launch = 1; launch <= 6; ++launch) {
        std::string script = "wait 4.9s\nexpect-stored TimesLaunched " + std::to_string(launch - 1) +
                             "\nexpect-stored YaValorado 0\nwait 0.2s\nexpect-stored TimesLaunched " +
                             std::to_string(launch) + "\nwait 2s\n";
        wstest::ProgramRun r = run(script);
        ASSERT_EQ(r.code, 0) << "launch " << launch << ": " << r.err;
    }
    EXPECT_EQ(count(log(), kReviewLine), 0);
    // The seventh: asked 5 s after start, the flow requested a second later, the panel on screen.
    wstest::ProgramRun r = run(R"(wait 5.1s
expect-stored TimesLaunched 7
wait 1.3s
expect-active StoreReview/ReviewPanel
expect-text StoreReview/ReviewPanel/Card/Title Rate Wordsight
expect-stored YaValorado 0
tap StoreReview/ReviewPanel/Card/Star4
wait 2 frames
expect-active StoreReview/ReviewPanel/Card/Star4/On
expect-inactive StoreReview/ReviewPanel/Card/Star5/On
expect-active StoreReview/ReviewPanel/Card/Thanks
wait 1.1s
expect-stored YaValorado 1
expect-stored TimesLaunched 0
)");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(count(log(), kReviewLine), 1);
    // After a completed flow no launch asks again.
    r = run("wait 8s\nexpect-stored TimesLaunched 1\nexpect-stored YaValorado 1\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(count(log(), kReviewLine), 1);
}

TEST_F(RateReview, AFailingFlowLogsItsErrorAndTheNextLaunchAsksAgain) {
    ASSERT_EQ(run("wait 0.1s\n").code, 0);
    store("TimesLaunched", 6);
    wstest::ProgramRun r = run("wait 7s\nexpect-stored TimesLaunched 7\nexpect-stored YaValorado 0\n",
                               {"--set", "review.completes=false"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(count(log(), kReviewLine), 1);
    EXPECT_NE(log().find("RequestFailed"), std::string::npos) << log();
    // Next launch: asked again; closing the panel without a star finishes the flow too.
    r = run(R"(wait 6.4s
expect-active StoreReview/ReviewPanel
tap StoreReview/ReviewPanel/Card/NotNow
wait 2 frames
expect-stored YaValorado 1
expect-stored TimesLaunched 0
)");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(count(log(), kReviewLine), 2);
}

// The game playing itself says later to the offer, so a long run does not stop at the twelfth win
// (the frame bound ends a run that would).
TEST_F(RateReview, AutoplayGoesOnPastTheOffer) {
    std::vector<std::string> args = {"--headless", "--data-dir", (dir / "data").string(), "--autoplay", "13",
                                     "--frames",   "6000"};
    wstest::ProgramRun r = wstest::runWordsight(args, dir / "stderr.txt",
                                                {"LANG=en_GB.UTF-8", "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(log().find("autoplay: 13 levels"), std::string::npos) << log();
    EXPECT_EQ(stored("rateUsViewed", 0), 0);
}
