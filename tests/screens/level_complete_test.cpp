// The level-complete screen from its layout file: the interstitial cadence and its stored counter,
// the progress ring, and where Continue leads.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/layout_types.h"
#include "coins/currency_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"
#include "foundation/ui_extentions.h"
#include "levels/profile_manager.h"
#include "localization/localization_manager.h"
#include "platform/remote_config.h"
#include "puzzle/input_manager.h"
#include "screens/level_complete.h"
#include "screens/progress_bar.h"
#include "screens/ui_controller.h"
#include "services/ad_manager.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Builds the screen from its layout beside the services it talks to. The preferences, the win
// count and the controller's links are shared by the whole process, so the constructor sets each
// of them and the destructor puts them back.
class LevelCompleteScreen : public ::testing::Test {
protected:
    LevelCompleteScreen() {
        eng::Log::setEcho(false);
        auto& prefs = eng::KeyValueStore::prefs();
        // Emptied before any service exists, so that they all start from a blank store with just
        // the language set.
        prefs.deleteAll();
        prefs.setString("currentLangCode", "EN");
        ProfileManager::levelsWon = 0;
        // The layout names its components by type, so the types must be known before it is
        // instantiated.
        ws::app::registerLayoutTypes();
        canvas = e.createObject("Canvas");
        canvas->addComponent<eng::ui::Canvas>();
        canvas->addComponent<eng::ui::CanvasScaler>();
        eng::Object* services = e.createObject("Services");
        services->addComponent<LocalizationManager>();
        services->addComponent<ProfileManager>();
        ui = services->addComponent<UIController>();
        services->addComponent<CurrencyManager>();
        ads = services->addComponent<AdManager>();
        ui->episodeLevelList = std::make_shared<EpisodeLevelsList>();
        ui->episodeLevelList->episodes = {{1, 20}, {2, 20}};
        screen = eng::ui::instantiateLayout("Prefabs/UIScreens/LevelComplete", canvas);
        ui->levelCompleteScreen = screen;
        // All links are dropped and loading a level only counts, so the tests see the request
        // without a level being loaded.
        UIController::links = {};
        UIController::links.gameLoadLevel = [this] { ++loads; };
        InputManager::Instance()->EnableTouch();
        e.step(kFrame);  // the controller's first run reads the play position
    }
    ~LevelCompleteScreen() override {
        // The counting link holds a pointer to this fixture and must not outlive it.
        UIController::links = UIController::DefaultLinks();
        ProfileManager::levelsWon = 0;
        eng::KeyValueStore::prefs().deleteAll();
    }
    void cadence(const std::string& levels) {
        platform::firebase::RemoteConfig::DefaultInstance().SetDefaultsAsync({{"ads_freq_interstitial", levels}});
        e.step(kFrame);
    }
    LevelComplete* complete() { return screen->getComponent<LevelComplete>(); }

    eng::Engine e;
    // Takes the engine, so it has to be declared after it: members are initialised in order of
    // declaration.
    eng::ui::UiSystem uiSystem{e};
    eng::Object* canvas = nullptr;
    eng::Object* screen = nullptr;
    UIController* ui = nullptr;
    AdManager* ads = nullptr;
    int loads = 0;
};

}  // namespace

TEST_F(LevelCompleteScreen, InterstitialCadenceCountsEveryRewardAndStoresTheCounter) {
    struct Case {
        const char* levels;
        std::vector<bool> due;
        std::vector<int> stored;
    };
    // With "3" the counter stores 1, then 2; the third reward is due and stores 0, and the round
    // begins again. Both "1" and "0" make every reward due and leave 0 stored.
    const Case cases[] = {
        {"3", {false, false, true, false, false, true}, {1, 2, 0, 1, 2, 0}},
        {"2", {false, true, false, true}, {1, 0, 1, 0}},
        {"1", {true, true, true}, {0, 0, 0}},
        {"0", {true, true}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("ads_freq_interstitial ") + c.levels);
        // Each case counts from nothing, not from where the one before stopped.
        eng::KeyValueStore::prefs().deleteKey(LevelComplete::InterstitialKey());
        cadence(c.levels);
        for (size_t i = 0; i < c.due.size(); ++i) {
            // Asking is also counting: every call stands for one reward and moves the stored
            // counter, so it is made exactly once per round.
            EXPECT_EQ(complete()->HasInterstitial(), c.due[i]) << "reward " << i + 1;
            // The fallback of -1 tells a counter that was not written from one stored as 0.
            EXPECT_EQ(eng::KeyValueStore::prefs().getInt(LevelComplete::InterstitialKey(), -1), c.stored[i]);
        }
    }
    // The key is spelled out because counters already saved are found under this exact name.
    EXPECT_EQ(LevelComplete::InterstitialKey(), "Wordsight_levelsPlayerWithoutInterstitial");
}

TEST_F(LevelCompleteScreen, RingFillsFromThePreviousLevelToTheReachedOneAndNamesBoth) {
    // Level 8 has been reached, so the ring starts at 7/20 = 0.35 and has to stop at 8/20 = 0.4.
    ui->currentProgressEpisode = 1;
    ui->currentProgressLevel = 8;
    ui->currentEpisode = 1;
    UIExtentions::Activate(screen);
    auto* ring = screen->getComponentInChildren<ProgressBar>(true);
    ASSERT_NE(ring, nullptr);
    e.advance(1.0);  // the content is up and the refresh event raised
    e.step(0.02);
    // One fixed step has been added to 0.35. As 17 steps cover 0.05, a step is about 0.003, and
    // the tolerance is a little more than that.
    EXPECT_NEAR(ring->imgProgress->fillAmount(), 7.f / 20 + ring->_barSpeed, 0.004f);
    EXPECT_EQ(ring->txtLevelProgress->plainText(), "Reach level 20 to unlock the next episode! You are on level 8.");
    e.advance(1.0);  // 17 fixed steps make up one level of 20
    EXPECT_FLOAT_EQ(ring->imgProgress->fillAmount(), 8.f / 20);
    EXPECT_EQ(CurrencyManager::Instance()->GetCoinBalance(), 110);
    // Showing the screen counts one win, starting from the 0 set by the fixture.
    EXPECT_EQ(ProfileManager::levelsWon, 1);
}

TEST_F(LevelCompleteScreen, ContinueOffersRateUsAfterTwelveWinsUnlessSwitchedOff) {
    eng::Object* rateUs = e.createObject("RateUs", canvas);
    rateUs->setActive(false);
    ui->rateUsScreen = rateUs;
    struct Case {
        int won;
        bool switchedOff;
        bool rateUsShown;
    };
    // Eleven wins are one short, so the next level loads. Twelve show the dialog instead and set
    // the count back to 0. Switched off, twelve load the level and the count stays at 12.
    for (Case c : {Case{11, false, false}, Case{12, false, true}, Case{12, true, false}}) {
        SCOPED_TRACE(c.won);
        rateUs->setActive(false);
        // The second case opens the dialog, and the third must not start with it still open for
        // the controller.
        ui->Pop("RateUs");
        loads = 0;
        UIExtentions::Activate(screen);
        e.advance(0.4);
        // Set after the screen is activated, since showing it adds a win of its own.
        ProfileManager::levelsWon = c.won;
        complete()->desactivarRate = c.switchedOff;
        complete()->OnContinueButtonPressed();
        e.step(kFrame);
        EXPECT_EQ(rateUs->activeSelf(), c.rateUsShown);
        EXPECT_EQ(loads, c.rateUsShown ? 0 : 1);
        EXPECT_EQ(ProfileManager::levelsWon, c.rateUsShown ? 0 : c.won);
        EXPECT_FALSE(screen->activeSelf());
        e.advance(2.0);  // pending steps of this showing finish
    }
}
