#pragma once
// The advertising controller: starts the ads SDK once the start-up routine has finished, picks live
// or test units by the remote "use_test_ads", keeps one banner, one interstitial and one rewarded
// video loaded, and announces earned video rewards through OnRewardedFinishedEvent.
#include <memory>
#include <string>

#include "engine/core/notification.h"
#include "engine/core/routine.h"
#include "foundation/singleton.h"
#include "platform/ads.h"

class AdManager : public Singleton<AdManager> {
public:
    std::shared_ptr<platform::ads::BannerView> bannerView;
    std::shared_ptr<platform::ads::InterstitialAd> interstitial_Ad;
    std::shared_ptr<platform::ads::RewardedAd> rewardedAd;

    // Raised with true when the player has earned a video reward; listeners run in the order added.
    static inline eng::Notification<bool> OnRewardedFinishedEvent;

    // Unit identifiers: live ones from the settings, test ones published for testing.
    std::string banner_id;
    std::string interstitial_Ad_ID;
    std::string rewardedAd_ID;
    std::string banner_id_Test;
    std::string interstitial_Ad_Test;
    std::string rewardedAd_Test;

    bool _bannerReady = false;        // a banner load has been requested
    bool _videoRewardReady = false;   // a rewarded load has been requested
    bool _interstitialReady = false;  // an interstitial has loaded and not been replaced
    bool _bannerVisible = false;      // the screens want the banner
    bool _bannerShowing = false;      // the banner view is shown

    AdManager();

    // Default cadence when the remote value is unusable.
    static constexpr int kDefaultLevelsForInterstitial = 4;
    // Levels between interstitials, from the remote "ads_freq_interstitial" on every read.
    int RequiredLevelsForInterstitial() const;
    // True unless the remote "use_test_ads" is exactly "false".
    bool UseTestAds() const;

    void ShowBanner() { _bannerVisible = true; }
    void HideBanner() { _bannerVisible = false; }
    void ShowInterstitial();
    bool isInterstitialAvailable() const { return _interstitialReady; }
    // Shows a rewarded video 0.1 s later, if one is ready then.
    void ShowRewarded();
    bool IsVideoRewardReady() const { return _videoRewardReady; }
    bool isRewardedAvailable() const { return _videoRewardReady; }
    static void OnRewardedFinished(bool isCompleted);

    // Own creation step (the base's registration does not run).
    void awake() override;
    void update() override;
    void onDestroy() override;

    eng::Routine WaitInit();
    void LoadBanner();
    void CreateBannerView();
    void RemoveBanner();
    void ListenToBannerEvents();
    void LoadInterstitialAd();
    void DestroyAdInsterstitial();
    void RegisterEventHandlers(const std::shared_ptr<platform::ads::InterstitialAd>& ad);
    void LoadAdRewardVideo();
    void DestroyAdRewardVideo();
    void RewardedAdEvents(const std::shared_ptr<platform::ads::RewardedAd>& ad);
    void StartRewardedWithDelay();
    void RecompensaDeVideo();

    // Parses a cadence as a decimal integer (blanks around it and a sign allowed); false for anything else.
    static bool ParseLevelsForInterstitial(const std::string& text, int& out);

private:
    void resetUnitsIfIncomplete();
};
