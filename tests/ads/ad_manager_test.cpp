/*
 * Drives the ad manager through simulated time and checks what it logs, holds and shows. The tests
 * set remote values and settings, let the manager start, then step the engine by frames or seconds
 * to pass the load delay, the show delay and the reward countdown. Start-up flags, settings,
 * remote config and the reward event are shared by the whole process, so the fixture resets the
 * first three and tests remove their own listeners. The last test works without the fixture and
 * reads pixels from a software-rendered surface.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coins/currency_manager.h"
#include "engine/assets/settings.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/ui.h"
#include "foundation/application.h"
#include "platform/remote_config.h"
#include "services/ad_manager.h"
#include "services/banner_control.h"

using eng::LogLevel;
namespace fb = platform::firebase;

namespace {

class Ads : public ::testing::Test {
protected:
    // The flags are static and keep their values from the test before, so without the reset a
    // manager could start at once. The half-second load delay and five-second countdown are what
    // the advance() calls below are measured against.
    void SetUp() override {
        eng::Log::setEcho(false);
        eng::KeyValueStore::close();
        eng::Settings::clearOverrides();
        eng::Settings::set("ads.loadDelaySeconds", "0.5");
        eng::Settings::set("ads.rewardedCountdownSeconds", "5");
        fb::RemoteConfig::DefaultInstance().ResetForTesting();
        GameSystems::FirebaseInitialized = false;
        GameSystems::AdsInitialized = false;
    }
    void TearDown() override {
        eng::Settings::clearOverrides();
        fb::RemoteConfig::DefaultInstance().ResetForTesting();
        GameSystems::FirebaseInitialized = false;
    }
    // Steps one frame after setting the value, so a test can rely on it in its next statement. For
    // use_test_ads it has to be called before readyAds(), because the manager reads that value as
    // it starts.
    void remote(const std::string& key, const std::string& value) {
        fb::RemoteConfig::DefaultInstance().SetDefaultsAsync({{key, value}});
        e.step(0.016);
    }
    AdManager* makeAds() { return e.createObject("AdManager")->addComponent<AdManager>(); }
    // Start-up finished, SDK initialised and the three formats loaded.
    AdManager* readyAds() {
        // One second is twice the configured load delay, which leaves room for start-up and for
        // all three loads.
        auto* ads = makeAds();
        GameSystems::FirebaseInitialized = true;
        e.advance(1.0);
        return ads;
    }
    // Matches the start of a line, so texts with a variable tail can be found, and returns the
    // first hit. A missing line fails the test but returns the line count, so the caller can go on
    // comparing.
    size_t indexOf(const std::vector<std::string>& lines, const std::string& text) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(text, 0) == 0) return i;
        ADD_FAILURE() << "missing line: " << text;
        return lines.size();
    }

    // The engine is declared before the UI system that refers to it, so it is built first and
    // destroyed last.
    eng::Engine e;
    eng::ui::UiSystem ui{e};
};

}  // namespace

TEST_F(Ads, NothingStartsBeforeTheStartUpRoutineEnds) {
    auto* ads = makeAds();
    // Three seconds is far more than the load delay, so the idle state comes from the missing
    // start-up flag and not from a load still pending.
    e.advance(3.0);
    EXPECT_FALSE(GameSystems::AdsInitialized);
    EXPECT_FALSE(ads->IsVideoRewardReady());
    EXPECT_FALSE(ads->bannerView);

    eng::LogCapture cap;
    GameSystems::FirebaseInitialized = true;
    e.step(0.016);
    EXPECT_TRUE(GameSystems::AdsInitialized);                         // at once, before the SDK answers
    EXPECT_TRUE(cap.contains("start Ads Init  use test ads: True"));  // no remote value: not exactly "false"
}

TEST_F(Ads, OnlyTheExactTextFalseSelectsLiveUnits) {
    struct Case {
        const char* value;
        bool test;
    } cases[] = {{"false", false}, {"False", true}, {"", true}, {"true", true}, {"false ", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("use_test_ads=\"") + c.value + "\"");
        // The previous case's value must go first. The frame inside remote() passes while no
        // manager is alive, so the new one starts with this case's value.
        fb::RemoteConfig::DefaultInstance().ResetForTesting();
        remote("use_test_ads", c.value);
        eng::LogCapture cap;
        auto* ads = readyAds();
        EXPECT_TRUE(cap.contains(std::string("start Ads Init  use test ads: ") + (c.test ? "True" : "False")));
        ASSERT_TRUE(ads->bannerView);
        EXPECT_EQ(ads->bannerView->adUnitId(), c.test ? ads->banner_id_Test : std::string("house-banner"));
        ASSERT_TRUE(ads->interstitial_Ad);
        EXPECT_EQ(ads->interstitial_Ad->adUnitId(), c.test ? ads->interstitial_Ad_Test : "house-interstitial");
        ASSERT_TRUE(ads->rewardedAd);
        EXPECT_EQ(ads->rewardedAd->adUnitId(), c.test ? ads->rewardedAd_Test : "house-rewarded");
        // The manager is removed and a frame stepped so that the next round does not run with two
        // of them. The start-up flag stays set, so later rounds start without waiting for it.
        e.destroy(ads->object());
        e.step(0.016);
    }
}

TEST_F(Ads, FormatsLoadInOrderAfterTheSdkStarts) {
    remote("use_test_ads", "false");
    // The capture has to exist before readyAds(), since the lines it checks are written during
    // that call.
    eng::LogCapture cap;
    auto* ads = readyAds();
    auto lines = cap.texts(LogLevel::Info);
    size_t init = indexOf(lines, "start Ads Init  use test ads: False");
    size_t create = indexOf(lines, "Creating banner view.");
    size_t created = indexOf(lines, "Banner view created.");
    size_t banner = indexOf(lines, "Loading banner ad.");
    size_t inter = indexOf(lines, "Loading interstitial ad.");
    size_t rewarded = indexOf(lines, "Loading rewarded ad.");
    EXPECT_LT(init, create);
    EXPECT_LT(create, created);
    EXPECT_LT(created, banner);
    EXPECT_LT(banner, inter);
    EXPECT_LT(inter, rewarded);
    EXPECT_TRUE(cap.contains("Banner view loaded an ad with response : { ResponseId: "));
    EXPECT_TRUE(cap.contains("Interstitial ad loaded with response : "));
    EXPECT_TRUE(cap.contains("Rewarded ad loaded with response : "));
    EXPECT_TRUE(ads->isInterstitialAvailable());
    EXPECT_TRUE(ads->IsVideoRewardReady());
}

TEST_F(Ads, BannerFollowsWhatTheScreensWant) {
    eng::LogCapture cap;
    auto* ads = readyAds();
    // Loaded while no screen wants it: hidden on the next frame.
    EXPECT_TRUE(cap.contains("Hiding banner view."));
    EXPECT_FALSE(ads->bannerView->IsShowing());
    // Emptying the log first ties the impression line below to this showing and not to the load.
    cap.clear();
    ads->ShowBanner();
    e.step(0.016);
    EXPECT_TRUE(cap.contains("Showing banner view."));
    EXPECT_TRUE(ads->bannerView->IsShowing());
    EXPECT_TRUE(cap.contains("Banner view recorded an impression."));
    ads->HideBanner();
    e.step(0.016);
    EXPECT_FALSE(ads->bannerView->IsShowing());
}

TEST_F(Ads, BannerControlWaitsForThePrivacyGate) {
    auto* ads = readyAds();
    auto* screen = e.createObject("HomeScreen");
    // The object is inactive while the component is added and its flags are set, so enabling it
    // afterwards is the first time the control acts, with its final settings.
    screen->setActive(false);
    auto* bc = screen->addComponent<BannerControl>();
    bc->doShowBannerWhenShown = true;
    screen->setActive(true);
    e.step(0.016);
    EXPECT_FALSE(ads->bannerView->IsShowing());  // privacy not accepted yet

    eng::KeyValueStore::prefs().setInt("privacyOK", 1);
    e.step(0.016);  // the control notices, asks for the banner
    e.step(0.016);  // the controller shows it
    EXPECT_TRUE(bc->puede);
    EXPECT_TRUE(ads->bannerView->IsShowing());

    // A screen that hides the banner while shown, and shows it again when hidden.
    auto* game = e.createObject("GameScreen");
    game->setActive(false);
    auto* gc = game->addComponent<BannerControl>();
    gc->doShowBannerWhenShown = false;
    gc->doShowBannerWhenHidden = true;
    game->setActive(true);
    e.step(0.016);
    // The home screen is still active and wanted the banner, yet it is hidden: the latest request
    // decides, not a count of the screens that want it.
    EXPECT_FALSE(ads->bannerView->IsShowing());
    game->setActive(false);
    e.step(0.016);
    EXPECT_TRUE(ads->bannerView->IsShowing());
}

TEST_F(Ads, InterstitialCadenceWithTheStoredCounter) {
    remote("ads_freq_interstitial", "3");
    auto* ads = readyAds();
    const std::string key = "Wordsight_levelsPlayerWithoutInterstitial";
    std::vector<int> counters;
    int shown = 0;
    for (int level = 1; level <= 7; ++level) {
        // What the level-complete screen does at each reward.
        auto& prefs = eng::KeyValueStore::prefs();
        int a = prefs.getInt(key, 0);
        // With a frequency of 3 an ad is due once the stored counter reaches 2. Levels 1 and 2
        // store 1 and 2, level 3 finds 2, shows an ad and stores 0, and level 6 repeats it, hence
        // two ads in seven levels.
        bool due = a >= ads->RequiredLevelsForInterstitial() - 1;
        prefs.setInt(key, due ? 0 : a + 1);
        counters.push_back(prefs.getInt(key));
        if (due && ads->isInterstitialAvailable()) {
            ads->ShowInterstitial();
            e.step(0.016);
            ASSERT_TRUE(platform::ads::FullScreenAdShowing()) << "level " << level;
            ++shown;
            // The ad is closed before time moves on, because closing is what starts the load of
            // the next one.
            platform::ads::CloseFullScreenAd();
        }
        e.advance(1.0);  // the next interstitial loads meanwhile
    }
    EXPECT_EQ(counters, (std::vector<int>{1, 2, 0, 1, 2, 0, 1}));
    EXPECT_EQ(shown, 2);
}

TEST_F(Ads, CadenceThatIsNotADecimalIntegerFallsBackTo4) {
    auto* ads = makeAds();
    // Surrounding spaces and a single plus sign are accepted, and zero and negative numbers come
    // back unchanged. Text, an empty value, a fraction, a doubled sign and a number too large for
    // a 32-bit int give 4 with one warning.
    struct Case {
        const char* value;
        int expected;
        bool warns;
    } cases[] = {{"4", 4, false},  {"7", 7, false},          {" 12 ", 12, false}, {"+2", 2, false},
                 {"0", 0, false},  {"-1", -1, false},        {"abc", 4, true},    {"", 4, true},
                 {"3.5", 4, true}, {"99999999999", 4, true}, {"+-3", 4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("ads_freq_interstitial=\"") + c.value + "\"");
        remote("ads_freq_interstitial", c.value);
        eng::LogCapture cap;
        EXPECT_EQ(ads->RequiredLevelsForInterstitial(), c.expected);
        EXPECT_EQ(cap.count(LogLevel::Warning), c.warns ? 1u : 0u);
    }
}

TEST_F(Ads, InterstitialClosesAndTheNextOneLoads) {
    auto* ads = readyAds();
    eng::LogCapture cap;
    ads->ShowInterstitial();
    EXPECT_TRUE(cap.contains("Showing interstitial ad."));
    e.step(0.016);
    EXPECT_TRUE(cap.contains("Interstitial ad full screen content opened."));
    EXPECT_TRUE(cap.contains("Interstitial ad recorded an impression."));
    // The player taps the close button on the panel.
    auto* close = e.findPath("HouseAds/InterstitialAd/Close");
    ASSERT_NE(close, nullptr);
    // The tap goes through the UI input instead of calling the close function, so the button's own
    // wiring is tested as well.
    EXPECT_TRUE(ui.input().tap(close));
    auto lines = cap.texts(LogLevel::Info);
    size_t closed = indexOf(lines, "Interstitial ad full screen content closed.");
    size_t destroyed = indexOf(lines, "Destroying interstitial ad.");
    size_t loading = indexOf(lines, "Loading interstitial ad.");
    // The old ad must be gone before its replacement is requested. The new one needs half a second
    // to load, so none is available right after the tap and one is a second later.
    EXPECT_LT(closed, destroyed);
    EXPECT_LT(destroyed, loading);
    EXPECT_FALSE(ads->isInterstitialAvailable());
    e.advance(1.0);
    EXPECT_TRUE(ads->isInterstitialAvailable());
    EXPECT_FALSE(platform::ads::FullScreenAdShowing());
}

TEST_F(Ads, RewardedFlowCreditsTheWalletBeforeTheDialog) {
    auto* wallet = e.createObject("Wallet")->addComponent<CurrencyManager>();
    auto* ads = readyAds();
    int seenByDialog = -1;
    // The listener reads the balance at the moment the event is raised. Seeing 150 there proves
    // that the 50 coins were added to the starting 100 before any dialog could display them.
    auto dialog = AdManager::OnRewardedFinishedEvent.add([&](bool) { seenByDialog = wallet->GetCoinBalance(); });

    eng::LogCapture cap;
    ads->ShowRewarded();
    e.advance(0.05);
    EXPECT_FALSE(platform::ads::FullScreenAdShowing());  // 0.1 s later
    e.advance(0.1);
    ASSERT_TRUE(platform::ads::FullScreenAdShowing());
    // The panel opens about 0.1 s after the request and counts for 5 s, so the reward falls near
    // 5.1 s. This step ends at 4.65 s, still short of it, and the next at 5.25 s.
    e.advance(4.5);
    EXPECT_EQ(wallet->GetCoinBalance(), 100);  // the countdown still runs
    e.advance(0.6);
    EXPECT_EQ(wallet->GetCoinBalance(), 150);
    EXPECT_EQ(seenByDialog, 150);

    auto lines = cap.texts(LogLevel::Info);
    size_t give = indexOf(lines, "Give reward to player !!");
    size_t first = indexOf(lines, "ha recompensado");
    ASSERT_LT(first + 1, lines.size());
    EXPECT_LT(give, first);
    // The line is expected twice in a row, and the spent ad is replaced straight after it, while
    // the panel is still open.
    EXPECT_EQ(lines[first + 1], "ha recompensado");
    EXPECT_EQ(lines[first + 2], "Destroying rewarded ad.");
    EXPECT_EQ(lines[first + 3], "Loading rewarded ad.");

    // Closing the panel after the reward: it still reports closing.
    cap.clear();
    ASSERT_TRUE(platform::ads::CloseFullScreenAd());
    EXPECT_TRUE(cap.contains("Rewarded ad full screen content closed."));
    // The event outlives the test and the lambda refers to local variables, so leaving it
    // registered would let a later reward write to dead memory.
    AdManager::OnRewardedFinishedEvent.remove(dialog);
    e.advance(1.0);
    EXPECT_TRUE(ads->rewardedAd);
}

TEST_F(Ads, ClosingARewardedAdEarlyGivesNothing) {
    auto* wallet = e.createObject("Wallet")->addComponent<CurrencyManager>();
    auto* ads = readyAds();
    ads->ShowRewarded();
    e.advance(2.0);
    ASSERT_TRUE(platform::ads::CloseFullScreenAd());
    // Together with the first 2 seconds this runs well past the 5-second countdown, so a timer
    // that kept going after the close would show up as extra coins.
    e.advance(6.0);
    EXPECT_EQ(wallet->GetCoinBalance(), 100);
}

TEST_F(Ads, RewardedNotReadyLogsAndRaisesNothing) {
    auto* ads = makeAds();  // never initialised: nothing held
    bool raised = false;
    auto t = AdManager::OnRewardedFinishedEvent.add([&](bool) { raised = true; });
    eng::LogCapture cap;
    ads->ShowRewarded();
    // The readiness check happens after the same 0.1 s delay as the showing: nothing is logged at
    // 0.05 s, and the message is there at 0.15 s.
    e.advance(0.05);
    EXPECT_FALSE(cap.contains("Rewarded ad not ready"));
    e.advance(0.1);
    EXPECT_TRUE(cap.contains("Rewarded ad not ready"));
    EXPECT_FALSE(raised);
    AdManager::OnRewardedFinishedEvent.remove(t);
}

TEST_F(Ads, FailedLoadsAreLoggedAndNotRetried) {
    eng::Settings::set("ads.loadFails", "true");
    eng::LogCapture cap;
    auto* ads = readyAds();
    EXPECT_TRUE(cap.contains(LogLevel::Error, "Banner view failed to load an ad with error : "));
    EXPECT_TRUE(cap.contains(LogLevel::Error, "Interstitial ad failed to load an ad with error : "));
    EXPECT_TRUE(cap.contains(LogLevel::Error, "Rewarded ad failed to load an ad with error : "));
    EXPECT_FALSE(ads->isInterstitialAvailable());
    EXPECT_TRUE(ads->IsVideoRewardReady());  // the request was made
    cap.clear();
    ads->ShowInterstitial();
    ads->ShowRewarded();
    // Two seconds cover the show delay and four load delays, so a retry would have been logged by
    // now.
    e.advance(2.0);
    EXPECT_TRUE(cap.contains("Rewarded ad not ready"));
    EXPECT_FALSE(cap.contains("Showing interstitial ad."));
    EXPECT_FALSE(cap.contains("Loading interstitial ad."));
}

TEST_F(Ads, FullScreenAdThatFailsToOpenIsReloaded) {
    auto* ads = readyAds();
    // Switched on only after the ad has loaded, so the failure strikes the opening and not the
    // load.
    eng::Settings::set("ads.showFails", "true");
    eng::LogCapture cap;
    ads->ShowInterstitial();
    e.step(0.016);
    EXPECT_TRUE(cap.contains(LogLevel::Error, "Interstitial ad failed to open full screen content with error : "));
    EXPECT_TRUE(cap.contains("Loading interstitial ad."));
    EXPECT_FALSE(platform::ads::FullScreenAdShowing());
    eng::Settings::set("ads.showFails", "false");
    e.advance(1.0);
    EXPECT_TRUE(ads->isInterstitialAvailable());
}

namespace {
// Owns a 540 x 960 drawing target. The renderer draws into the surface, so it is created after it
// and destroyed before it.
struct Surface {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    ~Surface() {
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(s);
    }
};
}  // namespace

TEST(HouseAds, PanelsAndBannerAreDrawnOverTheGame) {
    eng::Log::setEcho(false);
    eng::Settings::clearOverrides();
    eng::Settings::set("ads.loadDelaySeconds", "0");
    // Declared outside the inner block so that the renderer outlives the UI system drawing with
    // it.
    Surface target;
    {
        eng::Engine e;
        e.setScreenSize({540, 960});
        eng::ui::UiSystem ui(e, target.r);
        auto* game = e.createObject("Canvas");
        game->addComponent<eng::ui::Canvas>();
        auto* bg = e.createObject("Background", game);
        bg->rect.stretch();
        bg->addComponent<eng::ui::Image>()->setColor(eng::Color::rgba8(255, 0, 0));

        platform::ads::BannerView banner("house-banner", platform::ads::AdSize{1080, 150},
                                         platform::ads::AdPosition::Bottom);
        banner.LoadAd({});
        std::shared_ptr<platform::ads::InterstitialAd> ad;
        // The callback stores the loaded ad in the local pointer, and the two frames that follow
        // give it time to arrive at a load delay of zero.
        platform::ads::InterstitialAd::Load("house-interstitial", {}, [&](auto a, auto) { ad = a; });
        e.stepFrames(2);
        ASSERT_TRUE(ad);
        EXPECT_TRUE(banner.IsShowing());
        ui.render();
        auto px = [&](int x, int y) {
            // Indexing by width works because rows of 32-bit pixels have no padding at this size:
            // point (270, 955) is element 955 * 540 + 270 = 515970.
            std::uint32_t v = static_cast<std::uint32_t*>(target.s->pixels)[y * target.s->w + x];
            SDL_Color c;
            SDL_GetRGBA(v, target.s->format, &c.r, &c.g, &c.b, &c.a);
            return c;
        };
        EXPECT_NE(px(270, 955).r, 255);  // the strip covers the bottom
        EXPECT_EQ(px(270, 100).r, 255);
        ad->Show();
        e.step(0.016);
        ui.render();
        // The background is pure red, so a red value under 100 at a spot the banner does not reach
        // means the panel was drawn over it. Red returning to 255 after the close shows that it is
        // gone.
        EXPECT_LT(px(270, 100).r, 100);  // the panel covers everything
        EXPECT_TRUE(platform::ads::CloseFullScreenAd());
        e.step(0.016);
        ui.render();
        EXPECT_EQ(px(270, 100).r, 255);
    }
    eng::Settings::clearOverrides();
}
