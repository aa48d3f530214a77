#pragma once
// Stand-in for a mobile ads SDK, serving the game's own house ads: a banner strip at the bottom of
// the screen and full-screen interstitial and rewarded panels drawn by the engine's UI, each with a
// close button; the rewarded one counts down before it grants the reward. Their texts are string-table
// tags and follow the game's language (English in a program without the game's localization).
//
// Behaviour comes from the settings, so every failure path of the game can be played:
//   ads.loadFails (bool)               every load delivers an error instead of an ad
//   ads.loadDelaySeconds (number)      time from a load request to its result (real seconds)
//   ads.showFails (bool)               showing a full-screen ad fails with an error
//   ads.rewardedCountdownSeconds       how long a rewarded ad runs before the reward
//
// Every callback and event reaches the game on the main thread at the start of a frame, never
// inside the call that caused it. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/notification.h"

namespace platform::ads {

struct AdError {
    int code = 0;
    std::string message;
    std::string GetMessage() const { return message; }
    std::string ToString() const;
};

struct ResponseInfo {
    std::string responseId;
    std::string adUnitId;
    std::string ToString() const;
};

// What an impression earned. House ads earn nothing.
struct AdValue {
    std::int64_t Value = 0;
    std::string CurrencyCode = "USD";
};

struct Reward {
    std::string Type = "reward";
    double Amount = 1;
};

struct AdRequest {};

struct InitializationStatus {
    bool ready = true;
};

enum class AdPosition { Top, Bottom };

struct AdSize {
    static constexpr int FullWidth = -1;
    int Width = 0;  // design units
    int Height = 0;
    // A strip as wide as asked (FullWidth: the whole screen) and high enough for it.
    static AdSize GetCurrentOrientationAnchoredAdaptiveBannerAdSizeWithWidth(int width);
};

// The fake SDK's behaviour, read from the settings on each use.
struct Behaviour {
    bool loadFails = false;
    double loadDelaySeconds = 0.5;
    bool showFails = false;
    double rewardedCountdownSeconds = 5;
    static Behaviour fromSettings();
};

class MobileAds {
public:
    // Completes on a later frame.
    static void Initialize(std::function<void(const InitializationStatus&)> onComplete);
    static bool IsInitialized();
};

namespace detail {
struct BannerState;
struct FullScreenState;
}  // namespace detail

class BannerView {
public:
    BannerView(std::string adUnitId, AdSize size, AdPosition position);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    // Loads an ad into the view; the strip appears when it arrives unless the view is hidden.
    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    void Destroy();

    // Nothing until an ad has loaded.
    std::shared_ptr<ResponseInfo> GetResponseInfo() const;
    // Whether the strip is on screen.
    bool IsShowing() const;
    const std::string& adUnitId() const;

    eng::Notification<> OnBannerAdLoaded;
    eng::Notification<const AdError&> OnBannerAdLoadFailed;
    eng::Notification<AdValue> OnAdPaid;
    eng::Notification<> OnAdImpressionRecorded;
    eng::Notification<> OnAdClicked;
    eng::Notification<> OnAdFullScreenContentOpened;
    eng::Notification<> OnAdFullScreenContentClosed;

private:
    std::shared_ptr<detail::BannerState> state_;
};

// Common to interstitial and rewarded ads. An ad can be shown once. Its events belong to the ad
// on screen, so they still arrive (closing included) after the game has let go of the ad object.
class FullScreenAd {
public:
    virtual ~FullScreenAd();
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;

    bool CanShowAd() const;
    // An ad that is on screen stays there until the player closes it.
    void Destroy();
    std::shared_ptr<ResponseInfo> GetResponseInfo() const;
    const std::string& adUnitId() const;

protected:
    FullScreenAd(std::string unitId, bool rewarded);
    void showPanel(std::function<void(const Reward&)> onReward);
    std::shared_ptr<detail::FullScreenState> state_;

public:
    eng::Notification<AdValue>& OnAdPaid;
    eng::Notification<>& OnAdImpressionRecorded;
    eng::Notification<>& OnAdClicked;
    eng::Notification<>& OnAdFullScreenContentOpened;
    eng::Notification<>& OnAdFullScreenContentClosed;
    eng::Notification<const AdError&>& OnAdFullScreenContentFailed;
};

class InterstitialAd : public FullScreenAd {
public:
    using LoadCallback = std::function<void(std::shared_ptr<InterstitialAd>, std::shared_ptr<AdError>)>;
    // Delivers either an ad or an error, on a later frame.
    static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback callback);
    void Show();

private:
    explicit InterstitialAd(std::string unitId) : FullScreenAd(std::move(unitId), false) {}
};

class RewardedAd : public FullScreenAd {
public:
    using LoadCallback = std::function<void(std::shared_ptr<RewardedAd>, std::shared_ptr<AdError>)>;
    static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback callback);
    // `onUserEarnedReward` runs once the countdown has run out, before the player closes the ad.
    void Show(std::function<void(const Reward&)> onUserEarnedReward);

private:
    explicit RewardedAd(std::string unitId) : FullScreenAd(std::move(unitId), true) {}
};

// For tests and automation: the scene object the SDK draws on (created on first use), and the
// full-screen ad now on screen (nullptr when none), whose close button this presses.
eng::Object* SdkObject();
bool FullScreenAdShowing();
bool CloseFullScreenAd();

// Registers the house-ad panels' components with the layout loader (done on first use as well).
void RegisterLayoutTypes();

}  // namespace platform::ads
