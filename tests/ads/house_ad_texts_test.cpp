// The house ads speak the player's language: the panels' and the banner's texts come from the game's
// string tables, the ones the ads fill themselves (the countdown, the rewarded line, the test banner)
// included, and they change at once when the language changes while an ad is on screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/resources.h"
#include "engine/assets/settings.h"
#include "engine/core/engine.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/layout_schema.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "localization/localization_layout.h"
#include "localization/localization_manager.h"
#include "platform/ads.h"

namespace ads = platform::ads;

namespace {

// Runs real house ads against the game's string tables, with no load delay and a three-second
// countdown. The rewards counter is raised by the ads' callbacks, so a test can tell how many
// countdowns ran to the end.
class HouseAdTexts : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::setEcho(false);
        eng::KeyValueStore::close();
        eng::Settings::clearOverrides();
        eng::Settings::set("ads.loadDelaySeconds", "0");
        eng::Settings::set("ads.rewardedCountdownSeconds", "3");
        // The stored language is written after the wipe and before the localization component
        // exists, so each test begins in English whatever the previous one left behind.
        eng::KeyValueStore::prefs().deleteAll();
        eng::KeyValueStore::prefs().setString(LocalizationManager::kLangKey, "EN");
        // Listeners on this static event could belong to objects of an earlier test's engine, so
        // they are dropped before the new component is made.
        LocalizationManager::OnLanguageChangedEvent.clear();
        // Panels read before the game's tag support was there would keep English texts.
        RegisterLocalizationLayoutTypes();
        eng::Resources::clearTemplates();
        loc = e.createObject("Localization")->addComponent<LocalizationManager>();
    }
    void TearDown() override {
        // An ad left open by a test is closed while the engine is still alive, and one frame lets
        // the closing take effect before the shared state is reset.
        ads::CloseFullScreenAd();
        e.step(0.016);
        eng::Settings::clearOverrides();
        LocalizationManager::OnLanguageChangedEvent.clear();
        eng::KeyValueStore::prefs().deleteAll();
    }

    // A missing object or label yields a text naming the path, so a failed comparison tells which
    // part was absent instead of crashing on a null pointer.
    std::string text(const std::string& path) {
        eng::Object* o = e.findPath(path);
        if (!o) return "<no " + path + ">";
        auto* l = o->getComponent<eng::ui::Label>();
        return l ? l->text() : "<no label on " + path + ">";
    }

    // A rewarded ad of `unit` on screen, `seconds` into its countdown.
    std::shared_ptr<ads::RewardedAd> showRewarded(double seconds, const std::string& unit = "house-rewarded-test") {
        std::shared_ptr<ads::RewardedAd> ad;
        ads::RewardedAd::Load(unit, {}, [&](auto a, auto) { ad = a; });
        // Even with a zero delay the ad arrives through the callback on a later frame. Null is
        // returned when it did not, after the failure has been recorded.
        e.stepFrames(2);
        EXPECT_TRUE(ad);
        if (!ad) return nullptr;
        // The callback refers to the fixture, which is why TearDown closes the ad before the
        // fixture goes away.
        ad->Show([this](const ads::Reward&) { ++rewards; });
        e.advance(seconds);
        return ad;
    }

    eng::Engine e;
    eng::ui::UiSystem ui{e};
    LocalizationManager* loc = nullptr;
    int rewards = 0;
};

// What each panel and the banner show, language by language.
struct Texts {
    const char* lang;
    const char* rewardIn3;
    const char* rewardIn1;
    const char* earned;
    const char* watchLine;
    const char* interstitialLine;
    const char* close;
    const char* testAd;
    const char* banner;
    const char* testBanner;
};

// The comparison is exact, so the no-break spaces before the French punctuation matter. In each
// row the test banner is the test label, a spaced hyphen and the normal banner text, so a change
// to either part has to be made twice.
const Texts kTexts[] = {
    {"EN", "Reward in 3 s", "Reward in 1 s", "Reward earned!", "Watch to the end for your coins",
     "New picture puzzles every week", "Close", "Test Ad", "Wordsight: a new puzzle every day",
     "Test Ad - Wordsight: a new puzzle every day"},
    {"DE", "Belohnung in 3 s", "Belohnung in 1 s", "Belohnung erhalten!",
     "Sieh bis zum Ende zu, dann bekommst du deine Münzen", "Jede Woche neue Bilderrätsel", "Schließen", "Testanzeige",
     "Wordsight: jeden Tag ein neues Rätsel", "Testanzeige - Wordsight: jeden Tag ein neues Rätsel"},
    {"FR", "Récompense dans 3 s", "Récompense dans 1 s", "Récompense obtenue\u00a0!",
     "Regarde jusqu’au bout pour gagner tes pièces", "De nouvelles énigmes en images chaque semaine", "Fermer",
     "Annonce test", "Wordsight\u00a0: une nouvelle énigme chaque jour",
     "Annonce test - Wordsight\u00a0: une nouvelle énigme chaque jour"},
    {"SV", "Belöning om 3 s", "Belöning om 1 s", "Du har fått belöningen!", "Titta till slutet för att få dina mynt",
     "Nya bildgåtor varje vecka", "Stäng", "Testannons", "Wordsight: en ny gåta varje dag",
     "Testannons - Wordsight: en ny gåta varje dag"},
};

}  // namespace

TEST_F(HouseAdTexts, PanelsAndBannerShowTheCurrentLanguage) {
    for (const Texts& t : kTexts) {
        SCOPED_TRACE(t.lang);
        loc->SetLanguage(t.lang);

        auto rewarded = showRewarded(0.1);
        ASSERT_TRUE(ads::FullScreenAdShowing());
        // Seconds are rounded up: 0.1 s into a 3 s countdown leaves 2.9 and shows 3. After 2 more
        // seconds 0.9 is left and shows 1, and one second later the countdown is over.
        EXPECT_EQ(text("HouseAds/RewardedAd/Countdown"), t.rewardIn3);
        EXPECT_EQ(text("HouseAds/RewardedAd/Body/Line"), t.watchLine);
        EXPECT_EQ(text("HouseAds/RewardedAd/Close/Text"), t.close);
        EXPECT_EQ(text("HouseAds/RewardedAd/TestAd"), t.testAd);
        // The game's name is the same in every language, so it is compared with a fixed text and
        // not with the table.
        EXPECT_EQ(text("HouseAds/RewardedAd/Body/Title"), "Wordsight");
        e.advance(2.0);
        EXPECT_EQ(text("HouseAds/RewardedAd/Countdown"), t.rewardIn1);
        e.advance(1.0);
        EXPECT_EQ(text("HouseAds/RewardedAd/Countdown"), t.earned);
        // The rewarded panel has to be closed and a frame stepped before the interstitial can take
        // the screen.
        ads::CloseFullScreenAd();
        e.step(0.016);

        std::shared_ptr<ads::InterstitialAd> interstitial;
        ads::InterstitialAd::Load("house-interstitial", {}, [&](auto a, auto) { interstitial = a; });
        e.stepFrames(2);
        ASSERT_TRUE(interstitial);
        interstitial->Show();
        e.advance(0.1);
        EXPECT_EQ(text("HouseAds/InterstitialAd/Body/Line"), t.interstitialLine);
        // The interstitial has no reward to count down to, yet its panel contains the countdown
        // object; it is merely switched off, so the lookup still finds it.
        EXPECT_FALSE(e.findPath("HouseAds/InterstitialAd/Countdown")->activeSelf());
        ads::CloseFullScreenAd();
        e.step(0.016);

        for (bool test : {false, true}) {
            // The banner lives for one round of the loop, so it is destroyed before the next one
            // is looked up under the same path.
            ads::BannerView banner(test ? "house-banner-test" : "house-banner", ads::AdSize{1080, 150},
                                   ads::AdPosition::Bottom);
            banner.LoadAd({});
            e.advance(0.1);
            ASSERT_TRUE(banner.IsShowing());
            EXPECT_EQ(text("HouseAds/Banner/Text"), test ? t.testBanner : t.banner);
        }
        e.step(0.016);
    }
    // Each language ran one rewarded ad to its end, and the interstitials and banners add nothing,
    // so four rows give four rewards.
    EXPECT_EQ(rewards, static_cast<int>(std::size(kTexts)));
}

TEST_F(HouseAdTexts, ALanguageChangeRetextsTheAdsOnScreenAtOnce) {
    ads::BannerView banner("house-banner-test", ads::AdSize{1080, 150}, ads::AdPosition::Bottom);
    banner.LoadAd({});
    // Half a second in, 2.5 s are left, which rounds up to 3.
    auto rewarded = showRewarded(0.5);
    ASSERT_EQ(text("HouseAds/RewardedAd/Countdown"), "Reward in 3 s");

    // Mid-countdown: the number stays, the words change, before the next second ticks.
    loc->SetLanguage("DE");
    EXPECT_EQ(text("HouseAds/RewardedAd/Countdown"), "Belohnung in 3 s");
    EXPECT_EQ(text("HouseAds/RewardedAd/Body/Line"), "Sieh bis zum Ende zu, dann bekommst du deine Münzen");
    EXPECT_EQ(text("HouseAds/Banner/Text"), "Testanzeige - Wordsight: jeden Tag ein neues Rätsel");
    // This makes 1.5 s elapsed and 1.5 s left, shown as 2, so the countdown kept its pace through
    // the language change.
    e.advance(1.0);
    EXPECT_EQ(text("HouseAds/RewardedAd/Countdown"), "Belohnung in 2 s");

    e.advance(2.0);
    ASSERT_EQ(rewards, 1);
    // The language changes again after the reward was given. The finished text must be translated
    // too, and the reward count checked at the end shows that refilling it does not pay a second
    // time.
    loc->SetLanguage("ES");
    EXPECT_EQ(text("HouseAds/RewardedAd/Countdown"), "¡Recompensa conseguida!");
    EXPECT_EQ(text("HouseAds/RewardedAd/Close/Text"), "Cerrar");
    EXPECT_EQ(text("HouseAds/Banner/Text"), "Anuncio de prueba - Wordsight: un acertijo nuevo cada día");
    // A later frame's refresh keeps the filled text (the seconds are not lost to the bare template).
    e.advance(0.5);
    EXPECT_EQ(text("HouseAds/RewardedAd/Countdown"), "¡Recompensa conseguida!");
    EXPECT_EQ(rewards, 1);
}

TEST_F(HouseAdTexts, AProgramWithoutTheGamesLocalizationShowsEnglish) {
    // The tag support belongs to a registry shared by the whole process, so it is saved here and
    // put back at the end for the tests that follow.
    const eng::ui::TagSupport saved = eng::ui::LayoutRegistry::instance().tags;
    eng::ui::LayoutRegistry::instance().tags = {};
    // Templates already read with tag support would still be translated, so they are dropped and
    // the panels are read again without it. German is selected next to show that the language no
    // longer has an effect.
    eng::Resources::clearTemplates();
    loc->SetLanguage("DE");
    auto rewarded = showRewarded(1.5);
    // The countdown logic itself is unchanged: 1.5 s of 3 are left and shown as 2, and the reward
    // still arrives once the full time has passed.
    EXPECT_EQ(text("HouseAds/RewardedAd/Countdown"), "Reward in 2 s");
    EXPECT_EQ(text("HouseAds/RewardedAd/Body/Line"), "Watch to the end for your coins");
    e.advance(2.0);
    EXPECT_EQ(text("HouseAds/RewardedAd/Countdown"), "Reward earned!");
    EXPECT_EQ(rewards, 1);
    eng::ui::LayoutRegistry::instance().tags = saved;
    // The templates read during this test lack the tags, so they must not stay cached for later
    // tests.
    eng::Resources::clearTemplates();
}
