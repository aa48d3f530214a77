// The level loop around the puzzle, through the real binary: the level-complete screen's timed
// reward and interstitial cadence, and the background music.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "coins/currency_manager.h"
#include "engine/store/key_value_store.h"
#include "tests/support/run_wordsight.h"

namespace {

namespace fs = std::filesystem;

// Plays the real binary headless by script and checks what surrounds a solved level: the delayed
// coin reward, the music and the interstitial counter. Each test writes a script, runs it against
// a data directory of its own, and takes a non-zero exit code as a failed expectation, with stderr
// as the message. Stored values are written or read in this process only between runs, through the
// same store directory the binary uses.
class LevelLoop : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id plus test name keeps tests that run at the same time out of each other's
        // files.
        dir = fs::temp_directory_path() / ("ws_loop_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The data directory outlives the call, so a second run in the same test starts from what the
    // first one stored. `extra` goes after the fixed arguments.
    wstest::ProgramRun run(const std::string& script, std::vector<std::string> extra = {}) {
        fs::path scriptFile = dir / "script.txt";
        std::ofstream(scriptFile) << script;
        std::vector<std::string> args = {"--headless", "--data-dir", (dir / "data").string(), "--script",
                                         scriptFile.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return wstest::runWordsight(args, dir / "stderr.txt",
                                    {"LANG=en_GB.UTF-8", "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()});
    }
    // Call it once the binary has exited. `def` comes back for a key that was never written, so
    // pass a value the game would not store.
    int stored(const std::string& key, int def) {
        eng::KeyValueStore::open((dir / "data").string());
        int v = eng::KeyValueStore::prefs().getInt(key, def);
        eng::KeyValueStore::close();
        return v;
    }
    fs::path dir;
};

// Privacy, home, then level 1 (SUN) through the tutorial's steps; ends the frame the word is full.
const char* kFirstLevel = R"(wait 0.5s
tap Canvas/ForcedPrivacyPolicy/Panel/Accept
wait 0.5s
tap Canvas/HomeScreen/Play
# the home screen's fake loading time, then the level
wait 1s
type S
wait 2 frames
tap Canvas/GameScreen/PlayArea/AnswerRow/btn-char-0
wait 2 frames
type SUN
)";

}  // namespace

TEST_F(LevelLoop, TenCoinsArriveAtOnePointThreeSecondsAndTheMusicPausesMeanwhile) {
    // The waits add up from the frame the word is full: the card is still hidden at 0.2 s and
    // shown at 0.35 s; the coins are absent at 1.25 s and stored at 1.35 s, which brackets 1.3 s.
    std::string script = std::string(kFirstLevel) + R"(expect-top LevelComplete
# a new install holds no balance of its own: the wallet's starting 100
expect-stored coinBalance absent
wait 0.2s
expect-silent music_1
expect-inactive Canvas/LevelComplete/Card
wait 0.15s
expect-active Canvas/LevelComplete/Card
expect-text Canvas/LevelComplete/Card/Level Level 2
expect-text Canvas/LevelComplete/Card/Episode Sunrise
expect-active Canvas/LevelComplete/Card/Word/btn-char-2
wait 0.9s
expect-stored coinBalance absent
wait 0.1s
expect-stored coinBalance 110
tap Canvas/LevelComplete/Card/Continue
wait 0.5s
expect-top GameScreen
expect-playing music_1
)";
    wstest::ProgramRun r = run(script);
    ASSERT_EQ(r.code, 0) << r.err;
    // Pins the base of the sum below: 100 to start with plus the reward of 10 gives 110.
    EXPECT_EQ(CurrencyManager().InitialCoinBalance, 100);
    EXPECT_EQ(stored(CurrencyManager::kBalanceKey, -1), 110);
}

TEST_F(LevelLoop, MusicPlaysFromTheStartAndFollowsTheStoredSwitch) {
    ASSERT_EQ(run("wait 0.5s\nexpect-playing music_1\n").code, 0);
    // A player who switched music off starts in silence.
    eng::KeyValueStore::open((dir / "data").string());
    // A stored 1 is the off state, whatever the key's name suggests: the run below expects silence
    // with it.
    eng::KeyValueStore::prefs().setInt("isMusicEnabled", 1);
    eng::KeyValueStore::close();
    wstest::ProgramRun r = run("wait 0.5s\nexpect-silent music_1\n");
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(LevelLoop, AnInterstitialShowsAtTheRemoteCadence) {
    fs::path config = dir / "remote.json";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // binary reads it.
    std::ofstream(config) << R"({"ads_freq_interstitial": "2", "use_test_ads": "1", "levels_order_change": "[]",
                                 "crosspromotion": "[]"})";
    // With a frequency of 2, solving SUN leaves the counter at 1 and shows no ad; solving CAT
    // makes it two, so the ad appears and the counter is back at 0.
    std::string script = std::string(kFirstLevel) + R"(wait 1.4s
expect-stored Wordsight_levelsPlayerWithoutInterstitial 1
expect-top LevelComplete
tap Canvas/LevelComplete/Card/Continue
wait 3s
type CAT
wait 1.4s
expect-stored Wordsight_levelsPlayerWithoutInterstitial 0
expect-active HouseAds/InterstitialAd
)";
    wstest::ProgramRun r = run(script, {"--set", "remoteConfigUrl=file://" + config.string()});
    EXPECT_EQ(r.code, 0) << r.err;
}
