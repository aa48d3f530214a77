/*
 * Runs banner, interstitial and rewarded ads. Start-up waits for Firebase, because a remote value
 * picks between live and test unit ids, then initialises the ad SDK, whose callback requests the
 * first ad of each format. Full-screen ads run in a cycle: a load stores the ad and hooks its
 * events, and closing it or failing to show it leads back to a new load. The banner keeps one view
 * instead, which update() hides or shows to match the visibility flag. Callbacks hold a Ref to the
 * controller and drop out when it is gone.
 */
#include "services/ad_manager.h"

#include <cctype>
#include <charconv>

#include "engine/assets/settings.h"
#include "engine/core/log.h"
#include "foundation/application.h"
#include "platform/remote_config.h"

using platform::ads::AdError;
using platform::ads::AdRequest;
using platform::ads::AdValue;

namespace {

// "banner" reads the setting adUnits.banner.live and falls back to "house-banner" when that is not
// set.
std::string liveUnit(const char* format) {
    return eng::Settings::getString(std::string("adUnits.") + format + ".live", std::string("house-") + format);
}
std::string testUnit(const char* format) {
    return eng::Settings::getString(std::string("adUnits.") + format + ".test",
                                    std::string("house-") + format + "-test");
}

// Looked up again on each call, so a caller gets the value Remote Config holds at that moment.
// Parsing is left to the callers.
std::string remoteString(const char* key) {
    return platform::firebase::RemoteConfig::DefaultInstance().GetValue(key).StringValue();
}

std::string paidText(const AdValue& v) { return std::to_string(v.Value) + " " + v.CurrencyCode; }

// A missing response gives empty text, so the log lines can append it unchecked.
std::string responseText(const std::shared_ptr<platform::ads::ResponseInfo>& r) {
    return r ? r->ToString() : std::string{};
}

}  // namespace

// Both sets of ids are read up front; the live ones stay in use unless WaitInit copies the test
// ones over them.
AdManager::AdManager()
    : banner_id(liveUnit("banner")),
      interstitial_Ad_ID(liveUnit("interstitial")),
      rewardedAd_ID(liveUnit("rewarded")),
      banner_id_Test(testUnit("banner")),
      interstitial_Ad_Test(testUnit("interstitial")),
      rewardedAd_Test(testUnit("rewarded")) {}

void AdManager::awake() {
    GameSystems::AdsInitialized = false;
    // Has to come before WaitInit, which may replace the live ids with the test ids.
    resetUnitsIfIncomplete();
    startRoutine(WaitInit(), "WaitInit");
}

void AdManager::resetUnitsIfIncomplete() {
    // One empty id is enough to read all three live ids again, so the set always comes from the
    // same source.
    if (!banner_id.empty() && !interstitial_Ad_ID.empty() && !rewardedAd_ID.empty()) return;
    banner_id = liveUnit("banner");
    interstitial_Ad_ID = liveUnit("interstitial");
    rewardedAd_ID = liveUnit("rewarded");
}

void AdManager::onDestroy() {
    // The SDK's views go with the controller; a full-screen ad on screen closes by itself.
    if (bannerView) bannerView->Destroy();
    bannerView.reset();
}

// Parses a whole decimal integer with optional sign and surrounding spaces: " +7 " gives 7 and
// "-3" gives -3, while "", "3.5" and "7x" fail. On failure out keeps its old value.
bool AdManager::ParseLevelsForInterstitial(const std::string& text, int& out) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    const char* first = text.data() + b;
    const char* last = text.data() + e;
    // from_chars accepts a minus but no plus, so the plus is skipped by hand. Without the check
    // for a following minus, "+-5" would pass as -5.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') return false;
    }
    int v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v);
    // ec reports missing digits or a number too large for int; ptr short of last means text was
    // left over, as in "3.5", where parsing stops at the point.
    if (ec != std::errc() || ptr != last || first == last) return false;
    out = v;
    return true;
}

// Zero and negative values parse too and are returned as they are; only text that is no integer
// gives the default.
int AdManager::RequiredLevelsForInterstitial() const {
    std::string text = remoteString("ads_freq_interstitial");
    int n = 0;
    if (ParseLevelsForInterstitial(text, n)) return n;
    eng::Log::warning("Remote value ads_freq_interstitial \"" + text + "\" is not a decimal integer; using " +
                      std::to_string(kDefaultLevelsForInterstitial));
    return kDefaultLevelsForInterstitial;
}

// Only the exact text "false" selects live ads. An empty value, "False" or "0" all keep the test
// ads.
bool AdManager::UseTestAds() const { return remoteString("use_test_ads") != "false"; }

eng::Routine AdManager::WaitInit() {
    while (!GameSystems::FirebaseInitialized) co_await eng::next_frame();
    _bannerReady = false;
    _videoRewardReady = false;
    _interstitialReady = false;
    // Read only after the wait above, since the answer comes from Remote Config.
    bool test = UseTestAds();
    if (test) {
        // The ids are swapped before Initialize because the loads started from its callback use
        // these three members.
        banner_id = banner_id_Test;
        interstitial_Ad_ID = interstitial_Ad_Test;
        rewardedAd_ID = rewardedAd_Test;
    }
    eng::Log::info(std::string("start Ads Init  use test ads: ") + (test ? "True" : "False"));
    eng::Ref<AdManager> self(this);
    platform::ads::MobileAds::Initialize([self](const platform::ads::InitializationStatus&) {
        if (!self) return;
        self->LoadBanner();
        self->LoadInterstitialAd();
        self->LoadAdRewardVideo();
    });
    // Set once Initialize has been called, without waiting for its callback, so it does not say
    // that an ad has loaded.
    GameSystems::AdsInitialized = true;
}

// --- banner ---

void AdManager::LoadBanner() {
    _bannerReady = false;
    _bannerShowing = false;
    // An existing view is used again, which also keeps its event handlers from being added twice.
    if (!bannerView) CreateBannerView();
    eng::Log::info("Loading banner ad.");
    bannerView->LoadAd(AdRequest{});
    // Counts the banner as shown from here on; if _bannerVisible is false, the next update() sees
    // the difference and hides it.
    _bannerShowing = true;
    _bannerReady = true;
}

void AdManager::CreateBannerView() {
    eng::Log::info("Creating banner view.");
    if (bannerView) RemoveBanner();
    auto size = platform::ads::AdSize::GetCurrentOrientationAnchoredAdaptiveBannerAdSizeWithWidth(
        platform::ads::AdSize::FullWidth);
    // The view takes its unit id here, so a later change of banner_id needs a new view.
    bannerView = std::make_shared<platform::ads::BannerView>(banner_id, size, platform::ads::AdPosition::Bottom);
    // Hooked up before LoadBanner sends the request, so the result of the first load is logged
    // too.
    ListenToBannerEvents();
    eng::Log::info("Banner view created.");
}

void AdManager::RemoveBanner() {
    if (!bannerView) return;
    eng::Log::info("Destroying banner view.");
    bannerView->Destroy();
    bannerView.reset();
}

void AdManager::ListenToBannerEvents() {
    // A raw pointer, because the handlers are stored in the view's own events: a captured
    // shared_ptr would make the view keep itself alive.
    auto* view = bannerView.get();
    view->OnBannerAdLoaded.add([view] {
        auto info = view->GetResponseInfo();
        eng::Log::info("Banner view loaded an ad with response : " + responseText(info));
    });
    view->OnBannerAdLoadFailed.add(
        [](const AdError& e) { eng::Log::error("Banner view failed to load an ad with error : " + e.ToString()); });
    view->OnAdPaid.add([](AdValue v) { eng::Log::info("Banner view paid " + paidText(v) + "."); });
    view->OnAdImpressionRecorded.add([] { eng::Log::info("Banner view recorded an impression."); });
    view->OnAdClicked.add([] { eng::Log::info("Banner view was clicked."); });
    view->OnAdFullScreenContentOpened.add([] { eng::Log::info("Banner view full screen content opened."); });
    view->OnAdFullScreenContentClosed.add([] { eng::Log::info("Banner view full screen content closed."); });
}

// _bannerVisible is the wanted state and _bannerShowing the state last applied. Each branch brings
// the second in line with the first, so Hide and Show run once per change and not every frame.
void AdManager::update() {
    if (_bannerShowing && !_bannerVisible && bannerView) {
        eng::Log::info("Hiding banner view.");
        bannerView->Hide();
        _bannerShowing = false;
    } else if (!_bannerShowing && _bannerReady && _bannerVisible && bannerView) {
        eng::Log::info("Showing banner view.");
        bannerView->Show();
        _bannerShowing = true;
    }
}

// --- interstitial ---

void AdManager::LoadInterstitialAd() {
    _interstitialReady = false;
    // The previous ad is let go before the request, so interstitial_Ad stays null until a load
    // succeeds and ShowInterstitial does nothing meanwhile.
    if (interstitial_Ad) DestroyAdInsterstitial();
    eng::Log::info("Loading interstitial ad.");
    eng::Ref<AdManager> self(this);
    platform::ads::InterstitialAd::Load(
        interstitial_Ad_ID, AdRequest{},
        [self](std::shared_ptr<platform::ads::InterstitialAd> ad, std::shared_ptr<AdError> error) {
            if (!self) return;
            if (error) {
                eng::Log::error("Interstitial ad failed to load an ad with error : " + error->ToString());
                return;
            }
            if (!ad) {
                eng::Log::error("Unexpected error: Interstitial load event fired with null ad and null error.");
                return;
            }
            eng::Log::info("Interstitial ad loaded with response : " + responseText(ad->GetResponseInfo()));
            // Storing the pointer keeps the ad alive after this callback returns.
            self->interstitial_Ad = ad;
            self->_interstitialReady = true;
            self->RegisterEventHandlers(ad);
        });
}

void AdManager::DestroyAdInsterstitial() {
    if (!interstitial_Ad) return;
    eng::Log::info("Destroying interstitial ad.");
    interstitial_Ad->Destroy();
    interstitial_Ad.reset();
}

void AdManager::RegisterEventHandlers(const std::shared_ptr<platform::ads::InterstitialAd>& ad) {
    eng::Ref<AdManager> self(this);
    ad->OnAdPaid.add([](AdValue v) { eng::Log::info("Interstitial ad paid " + paidText(v) + "."); });
    ad->OnAdImpressionRecorded.add([] { eng::Log::info("Interstitial ad recorded an impression."); });
    ad->OnAdClicked.add([] { eng::Log::info("Interstitial ad was clicked."); });
    ad->OnAdFullScreenContentOpened.add([] { eng::Log::info("Interstitial ad full screen content opened."); });
    // Closing the ad starts the load of the next one, so another can be ready for a later
    // ShowInterstitial.
    ad->OnAdFullScreenContentClosed.add([self] {
        eng::Log::info("Interstitial ad full screen content closed.");
        if (self) self->LoadInterstitialAd();
    });
    ad->OnAdFullScreenContentFailed.add([self](const AdError& e) {
        eng::Log::error("Interstitial ad failed to open full screen content with error : " + e.ToString());
        if (self) self->LoadInterstitialAd();
    });
}

// Does nothing when no ad can be shown, and the caller is not told.
void AdManager::ShowInterstitial() {
    if (interstitial_Ad && interstitial_Ad->CanShowAd()) {
        eng::Log::info("Showing interstitial ad.");
        interstitial_Ad->Show();
    }
}

// --- rewarded ---

void AdManager::LoadAdRewardVideo() {
    if (rewardedAd) DestroyAdRewardVideo();
    eng::Log::info("Loading rewarded ad.");
    eng::Ref<AdManager> self(this);
    platform::ads::RewardedAd::Load(
        rewardedAd_ID, AdRequest{},
        [self](std::shared_ptr<platform::ads::RewardedAd> ad, std::shared_ptr<AdError> error) {
            if (!self) return;
            if (error) {
                eng::Log::error("Rewarded ad failed to load an ad with error : " + error->ToString());
                return;
            }
            if (!ad) {
                eng::Log::error("Unexpected error: Rewarded load event fired with null ad and null error.");
                return;
            }
            eng::Log::info("Rewarded ad loaded with response : " + responseText(ad->GetResponseInfo()));
            self->rewardedAd = ad;
            self->RewardedAdEvents(ad);
        });
    _videoRewardReady = true;
}

void AdManager::DestroyAdRewardVideo() {
    if (!rewardedAd) return;
    eng::Log::info("Destroying rewarded ad.");
    rewardedAd->Destroy();
    rewardedAd.reset();
}

void AdManager::RewardedAdEvents(const std::shared_ptr<platform::ads::RewardedAd>& ad) {
    eng::Ref<AdManager> self(this);
    ad->OnAdPaid.add([](AdValue v) { eng::Log::info("Rewarded ad paid " + paidText(v) + "."); });
    ad->OnAdImpressionRecorded.add([] { eng::Log::info("Rewarded ad recorded an impression."); });
    ad->OnAdClicked.add([] { eng::Log::info("Rewarded ad was clicked."); });
    ad->OnAdFullScreenContentOpened.add([] { eng::Log::info("Rewarded ad full screen content opened."); });
    ad->OnAdFullScreenContentClosed.add([self] {
        eng::Log::info("Rewarded ad full screen content closed.");
        // The reward callback starts a load of its own, which clears rewardedAd. If that load has
        // not delivered yet, the null check keeps the close from starting a second one.
        if (self && self->rewardedAd) self->LoadAdRewardVideo();
    });
    ad->OnAdFullScreenContentFailed.add([self](const AdError& e) {
        eng::Log::error("Rewarded ad failed to open full screen content with error : " + e.ToString());
        if (self && self->rewardedAd) self->LoadAdRewardVideo();
    });
}

// Returns at once; whether an ad can be shown is decided 0.1 s later, in StartRewardedWithDelay.
void AdManager::ShowRewarded() {
    invoke("StartRewardedWithDelay", 0.1f, [this] { StartRewardedWithDelay(); });
}

void AdManager::StartRewardedWithDelay() {
    if (_videoRewardReady && rewardedAd && rewardedAd->CanShowAd()) {
        eng::Ref<AdManager> self(this);
        // Runs when the reward is earned, not when the ad closes. Listeners are told before the
        // next load begins.
        rewardedAd->Show([self](const platform::ads::Reward&) {
            if (!self) return;
            eng::Log::info("Give reward to player !!");
            self->RecompensaDeVideo();
            OnRewardedFinished(true);
            eng::Log::info("ha recompensado");
            self->LoadAdRewardVideo();
        });
        return;
    }
    // Only logged: OnRewardedFinishedEvent is not raised when there is no ad to show.
    eng::Log::info("Rewarded ad not ready");
}

void AdManager::RecompensaDeVideo() {
    eng::Log::info("ha recompensado");
    _videoRewardReady = true;
}

// The reward callback calls this without an object, so it has to stay static and cannot use
// instance members.
void AdManager::OnRewardedFinished(bool isCompleted) {
    if (!OnRewardedFinishedEvent.empty()) OnRewardedFinishedEvent.raise(isCompleted);
}
