// The house ads in the player's language, through the real binary: a player short of coins watches
// a rewarded video (its countdown, its line, its buttons) and sees the banner, in the language the
// device speaks; a switch in the language picker retexts the banner at once. The ads start once
// the start-up's remote configuration has been read, which comes on the wall clock: the scripts
// wait for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/store/key_value_store.h"
#include "tests/support/run_wordsight.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a data folder of its own, seeded with a returning player who has no coins, and
// runs the game on it as a child process. A script drives the game and checks the texts on screen,
// so a test itself only looks at the exit code. The device's language reaches the game through
// LANG, and the seeded store has to be closed again before the game starts.
class HouseAdsLanguage : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ws_house_ads_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        seed();
    }
    // A returning player without coins: a hint opens the video offer.
    void seed() {
        // Starts from an empty store each time: coins earned in one language's run would otherwise
        // still be there in the next, and both the video offer and the final balance check count
        // on starting from 0.
        fs::remove_all(dir / "data");
        fs::create_directories(dir / "data");
        eng::KeyValueStore::open((dir / "data").string());
        auto& prefs = eng::KeyValueStore::prefs();
        prefs.setInt("privacyOK", 1);
        prefs.setInt("HelpShown", 1);
        prefs.setInt("coinBalance", 0);
        prefs.flush();
        // The store is opened in the test's own process, so it is let go here before the game
        // opens the same folder.
        eng::KeyValueStore::close();
    }
    void TearDown() override {
        // After a failure the folder stays, with the script and the saved data. In the test that
        // loops over languages these are from the last language run, since each round overwrites
        // them.
        if (!::testing::Test::HasFailure()) fs::remove_all(dir);
    }
    wstest::ProgramRun run(const std::string& script, const std::string& lang) {
        fs::path scriptFile = dir / "script.txt";
        // The temporary stream closes at the end of this statement, so the script is completely on
        // disk before the game reads it.
        std::ofstream(scriptFile) << script;
        // The three-second countdown set here is what the rewardIn3 and rewardIn2 texts and the
        // script's waits are built on; change them together.
        return wstest::runWordsight(
            {"--headless", "--data-dir", (dir / "data").string(), "--set", "ads.loadDelaySeconds=0.1", "--set",
             "ads.rewardedCountdownSeconds=3", "--script", scriptFile.string()},
            dir / "stderr.txt", {"LANG=" + lang, "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()});
    }
    fs::path dir;
};

struct Case {
    const char* lang;
    const char* banner;  // the test unit's banner (no remote configuration: test ads)
    const char* rewardIn3;
    const char* rewardIn2;
    const char* earned;
    const char* line;
    const char* close;
    const char* testAd;
};

const Case kCases[] = {
    {"en_GB.UTF-8", "Test Ad - Wordsight: a new puzzle every day", "Reward in 3 s", "Reward in 2 s", "Reward earned!",
     "Watch to the end for your coins", "Close", "Test Ad"},
    {"es_ES.UTF-8", "Anuncio de prueba - Wordsight: un acertijo nuevo cada día", "Recompensa en 3 s",
     "Recompensa en 2 s", "¡Recompensa conseguida!", "Míralo hasta el final para conseguir tus monedas", "Cerrar",
     "Anuncio de prueba"},
    {"fr_FR.UTF-8", "Annonce test - Wordsight\u00a0: une nouvelle énigme chaque jour", "Récompense dans 3 s",
     "Récompense dans 2 s", "Récompense obtenue\u00a0!", "Regarde jusqu’au bout pour gagner tes pièces", "Fermer",
     "Annonce test"},
    {"it_IT.UTF-8", "Annuncio di prova - Wordsight: un nuovo enigma ogni giorno", "Premio tra 3 s", "Premio tra 2 s",
     "Premio ottenuto!", "Guarda fino alla fine per ricevere le tue monete", "Chiudi", "Annuncio di prova"},
    {"de_DE.UTF-8", "Testanzeige - Wordsight: jeden Tag ein neues Rätsel", "Belohnung in 3 s", "Belohnung in 2 s",
     "Belohnung erhalten!", "Sieh bis zum Ende zu, dann bekommst du deine Münzen", "Schließen", "Testanzeige"},
    {"sv_SE.UTF-8", "Testannons - Wordsight: en ny gåta varje dag", "Belöning om 3 s", "Belöning om 2 s",
     "Du har fått belöningen!", "Titta till slutet för att få dina mynt", "Stäng", "Testannons"},
};

}  // namespace

TEST_F(HouseAdsLanguage, RewardedVideoAndBannerSpeakTheDevicesLanguage) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.lang);
        seed();
        // Each raw piece ends in the space after a path and the next begins with a line break, so
        // the pasted text completes its expect-text line. The countdown is read about 0.5 s, 1.5 s
        // and 3.5 s after Watch is tapped: with 2.5 s left it shows 3, with 1.5 s left it shows 2,
        // and past 3 s the reward is earned.
        std::string script = std::string(R"(wait 0.5s
wait-downloads
wait 0.5s
expect-top HomeScreen
expect-active HouseAds/Banner
expect-text HouseAds/Banner/Text )") +
                             c.banner + R"(
tap Canvas/HomeScreen/Play
wait 1.2s
expect-top GameScreen
expect-text HouseAds/Banner/Text )" +
                             c.banner + R"(
tap Canvas/GameScreen/HintBar/HintReveal
wait 0.4s
tap Canvas/RevealCharacterPopup/Panel/Yes
wait 0.4s
expect-top GetMoreCoins
tap Canvas/GetMoreCoins/Panel/Watch
wait 0.5s
expect-active HouseAds/RewardedAd
expect-text HouseAds/RewardedAd/Countdown )" +
                             c.rewardIn3 + R"(
expect-text HouseAds/RewardedAd/Body/Line )" +
                             c.line + R"(
expect-text HouseAds/RewardedAd/Body/Title Wordsight
expect-text HouseAds/RewardedAd/Close/Text )" +
                             c.close + R"(
expect-text HouseAds/RewardedAd/TestAd )" +
                             c.testAd + R"(
wait 1s
expect-text HouseAds/RewardedAd/Countdown )" +
                             c.rewardIn2 + R"(
wait 2s
expect-text HouseAds/RewardedAd/Countdown )" +
                             c.earned + R"(
tap HouseAds/RewardedAd/Close
wait 0.5s
expect-stored coinBalance 50
)";
        wstest::ProgramRun r = run(script, c.lang);
        // Not an ASSERT, so the remaining languages still run after one fails; the trace names the
        // language.
        EXPECT_EQ(r.code, 0) << r.err;
    }
}

TEST_F(HouseAdsLanguage, APickedLanguageRetextsTheBannerAtOnce) {
    wstest::ProgramRun r = run(R"(wait 0.5s
wait-downloads
wait 0.5s
expect-top HomeScreen
expect-text HouseAds/Banner/Text Test Ad - Wordsight: a new puzzle every day
tap Canvas/HomeScreen/Settings
wait 0.5s
tap Canvas/Settings/Panel/Language
wait 0.5s
expect-top SelectLanguage
tap Canvas/SelectLanguage/Panel/List/Content/btn-Deutsch
wait 1 frames
expect-text Canvas/SelectLanguage/Panel/txtSelectLanguage Wähle deine Sprache
expect-text HouseAds/Banner/Text Testanzeige - Wordsight: jeden Tag ein neues Rätsel
tap Canvas/SelectLanguage/Panel/List/Content/btn-Français
wait 1 frames
expect-text HouseAds/Banner/Text Annonce test - Wordsight)"
                               "\u00a0"
                               R"(: une nouvelle énigme chaque jour
)",
                               "en_GB.UTF-8");
    EXPECT_EQ(r.code, 0) << r.err;
}
