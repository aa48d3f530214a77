// Coins as a new player meets them, through the real binary: 100 on both screens, the ad banner, the tutorial
// played on the keyboard (which cannot skip its steps), a reveal for 50, a remove that is 50 short and
// opens the offer, a rewarded video that pays 50 and brings the remove dialog back, the remove for
// 100; the spends are read back from the analytics file and the balance from the store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/store/key_value_store.h"
#include "tests/support/run_wordsight.h"

namespace {

namespace fs = std::filesystem;

const char* kCoins = R"(wait 0.5s
tap Canvas/ForcedPrivacyPolicy/Panel/Accept
wait 0.5s
expect-text Canvas/HomeScreen/CoinBalance/txtCoinBalance 100
tap Canvas/HomeScreen/Play
wait 1.2s
expect-text Canvas/GameScreen/Header/CoinSlot/txtCoinBalance 100
# the tutorial by keys: step 1 takes only the first tile, step 2 only the slot
type US
wait 2 frames
expect-text Canvas/GameScreen/PlayArea/AnswerRow/btn-char-0/txt S
type UN
wait 2 frames
expect-text Canvas/GameScreen/PlayArea/AnswerRow/btn-char-1/txt 
key Backspace
wait 2 frames
expect-stored HelpShown 1
wait 3.2s
expect-inactive Canvas/GameScreen/HelpOverlay
# the ad banner along the bottom of the game screen, privacy accepted
expect-active HouseAds/Banner
# a reveal for 50
tap Canvas/GameScreen/HintBar/HintReveal
wait 0.4s
expect-top RevealCharacterPopup
expect-text Canvas/RevealCharacterPopup/Panel/txtMessage You want to reveal a correct letter for <color=#EEDC33>50 coins</color>?
tap Canvas/RevealCharacterPopup/Panel/Yes
wait 0.6s
expect-top GameScreen
expect-text Canvas/GameScreen/Header/CoinSlot/txtCoinBalance 50
# a remove costs 100: the offer opens instead
tap Canvas/GameScreen/HintBar/HintRemove
wait 0.4s
tap Canvas/RemoveLettersPopup/Panel/Yes
wait 0.4s
expect-top GetMoreCoins
expect-text Canvas/GameScreen/Header/CoinSlot/txtCoinBalance 50
tap Canvas/GetMoreCoins/Panel/Watch
wait 1.5s
expect-active HouseAds/RewardedAd
expect-top RemoveLettersPopup
tap HouseAds/RewardedAd/Close
wait 1s
expect-text Canvas/GameScreen/Header/CoinSlot/txtCoinBalance 100
tap Canvas/RemoveLettersPopup/Panel/Yes
wait 0.6s
expect-top GameScreen
expect-text Canvas/GameScreen/Header/CoinSlot/txtCoinBalance 0
expect-stored coinBalance 0
)";

std::vector<std::string> spendLines(const fs::path& analytics) {
    std::vector<std::string> out;
    std::ifstream in(analytics);
    for (std::string line; std::getline(in, line);)
        if (line.find("\"spend_virtual_currency\"") != std::string::npos) out.push_back(line);
    return out;
}

}  // namespace

TEST(CoinsSession, HintsArePaidForAndAVideoEarnsTheMissingCoins) {
    fs::path dir = fs::temp_directory_path() / ("ws_e2e_coins_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "coins.txt") << kCoins;
    auto r =
        wstest::runWordsight({"--headless", "--data-dir", (dir / "data").string(), "--set", "ads.loadDelaySeconds=0.1",
                              "--set", "ads.rewardedCountdownSeconds=1", "--script", (dir / "coins.txt").string()},
                             dir / "stderr.txt", {"LANG=en_GB.UTF-8", "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()});
    ASSERT_EQ(r.code, 0) << r.err;

    auto spends = spendLines(dir / "data" / "analytics.jsonl");
    ASSERT_EQ(spends.size(), 2u);
    EXPECT_NE(spends[0].find(R"([["item_name","Reveal"],["virtual_currency_name","COINS"],["value",50]])"),
              std::string::npos)
        << spends[0];
    EXPECT_NE(spends[1].find(R"([["item_name","Remove"],["virtual_currency_name","COINS"],["value",100]])"),
              std::string::npos)
        << spends[1];

    eng::KeyValueStore::open((dir / "data").string());
    EXPECT_EQ(eng::KeyValueStore::prefs().getInt("coinBalance", -1), 0);
    eng::KeyValueStore::close();
    fs::remove_all(dir);
}
