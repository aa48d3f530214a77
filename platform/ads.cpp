/*
 * Plays the part of an ads SDK, delivering load results and show events through callbacks queued
 * on one host object. A full-screen ad goes from Load, which makes the ad object, to showPanel and
 * buildPanel; from then on the panel drives the reward and the closing event. A banner goes from
 * LoadAd to refreshBanner, which Show and Hide call as well. The ad objects are thin handles: what
 * the callbacks need lives in shared state structs, so a callback can run after its handle has
 * gone. The settings are read anew at each load and each full-screen show.
 */
#include "platform/ads.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/settings.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/layout_schema.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/text.h"
#include "platform/sdk_host.h"

namespace platform::ads {

namespace detail {

// Kept in the shared state rather than in the ad object, whose public event members are only
// references to these. The panel can therefore raise them after the game has dropped the ad.
struct FullScreenEvents {
    eng::Notification<AdValue> paid;
    eng::Notification<> impression;
    eng::Notification<> clicked;
    eng::Notification<> opened;
    eng::Notification<> closed;
    eng::Notification<const AdError&> failed;
};

struct FullScreenState {
    std::string unitId;
    bool rewarded = false;
    bool shown = false;
    bool destroyed = false;
    std::shared_ptr<ResponseInfo> response;
    FullScreenEvents events;
};

// Queued loads and the strip's click handler hold this weakly and check owner before raising an
// event, because the events themselves live in the view.
struct BannerState {
    BannerView* owner = nullptr;  // cleared when the view goes
    std::string unitId;
    AdSize size;
    AdPosition position = AdPosition::Bottom;
    bool loaded = false;
    bool visible = true;
    bool destroyed = false;
    // Set by each successful load and used up by the first refresh that shows the strip, so an ad
    // loaded while hidden counts its impression only at Show.
    bool impressionDue = false;
    // Number of the newest load request; an older result is dropped. After two quick LoadAd calls
    // it is 2, so the callback carrying 1 does nothing.
    std::uint64_t loadSeq = 0;
    std::shared_ptr<ResponseInfo> response;
    eng::Ref<eng::Object> strip;
};

}  // namespace detail

namespace {

constexpr int kSortOrder = 30000;  // above every screen of the game

std::uint64_t g_responseSeq = 0;
bool g_initialized = false;

eng::Ref<SdkHost> g_host;

SdkHost& host() { return SdkHost::get(g_host, "HouseAds", kSortOrder); }

std::shared_ptr<ResponseInfo> newResponse(const std::string& unit) {
    auto r = std::make_shared<ResponseInfo>();
    r->responseId = "house-" + std::to_string(++g_responseSeq);
    r->adUnitId = unit;
    return r;
}

// Plain, case-sensitive substring match: "my-test-unit" counts as a test unit, "my-Test-unit" does
// not.
bool isTestUnit(const std::string& unit) { return unit.find("test") != std::string::npos; }

// Texts the ads fill themselves come from the game's string tables and follow its language; a
// program without the game's localization shows the English one.
void fill(eng::ui::Label* label, const std::string& tag, std::string english,
          const eng::ui::TagSupport::Values& values = {}) {
    if (!label) return;
    const auto& retag = eng::ui::LayoutRegistry::instance().tags.retag;
    // A hook that returns true has filled the label; with no hook, or on false, the English text
    // is used.
    if (retag && retag(*label->object(), tag, values)) return;
    // The search resumes behind the inserted value, so a value that contains its own placeholder
    // is not expanded again. In "Reward in {seconds} s" the match is at 10, and with "5" the next
    // search starts at 11.
    for (const auto& [placeholder, value] : values)
        for (std::size_t at = 0; (at = english.find(placeholder, at)) != std::string::npos; at += value.size())
            english.replace(at, placeholder.size(), value);
    label->setText(english);
}

// The full-screen panel on screen (Prefabs/UIScreens/HouseAd): it keeps the ad's state (and so its
// events) alive until closed.
class FullScreenPanel : public eng::ComponentT<FullScreenPanel> {
public:
    std::shared_ptr<detail::FullScreenState> state;
    std::function<void(const Reward&)> onReward;
    eng::ui::Label* countdown = nullptr;
    eng::ui::Label* line = nullptr;
    eng::Object* testTag = nullptr;

    // Reached from the layout's close handler and from CloseFullScreenAd. The flag makes a second
    // call do nothing, so closed is raised once per panel, and the state is copied to a local
    // first so that raising the event does not depend on the component after destroy.
    void close() {
        if (closing_) return;
        closing_ = true;
        auto s = state;
        eng::destroy(object());
        if (s) s->events.closed.raise();
    }

    void OnBodyPressed() {
        if (state) state->events.clicked.raise();
    }

    void remap(const eng::CloneMap& m) override {
        m.remap(countdown);
        m.remap(line);
        m.remap(testTag);
    }

    // Shows the remaining time rounded up and wakes at whole seconds. From 2.5 it shows 3 for half
    // a second, then 2 and 1 for a second each; from 0 it goes straight to the reward.
    eng::Routine Countdown(double seconds) {
        double left = seconds;
        while (left > 0) {
            fill(countdown, "txtHouseAdRewardIn", "Reward in {seconds} s",
                 {{"{seconds}", std::to_string(static_cast<int>(std::ceil(left - 1e-6)))}});
            // The small offset makes a whole number count as just below itself: for 5 the floor is
            // 4 and the step 1, where a plain floor would give a step of 0.
            double stepSeconds = left - std::floor(left - 1e-6);  // to the next whole second
            // Guarantees progress when left is so large that subtracting the offset is lost to
            // rounding; a step of 0 would keep the loop from ending.
            if (stepSeconds <= 0) stepSeconds = std::min(1.0, left);
            co_await eng::wait_realtime(stepSeconds);
            left -= stepSeconds;
        }
        fill(countdown, "txtHouseAdRewardEarned", "Reward earned!");
        if (onReward) {
            // Taken out of the member before the call, so the reward is granted once and the
            // running function stays alive in this routine even if it closes the panel.
            auto cb = std::move(onReward);
            // A moved-from std::function has an unspecified value, so it is emptied explicitly.
            onReward = nullptr;
            cb(Reward{});
        }
    }

private:
    bool closing_ = false;
};

}  // namespace

// The panels are layout files; what they may bind is registered on first use too, so the stand-in
// works in any program that links it.
void RegisterLayoutTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    eng::ui::LayoutRegistry::instance().add<FullScreenPanel>("HouseAdPanel", [](eng::ui::Schema<FullScreenPanel>& s) {
        s.field("countdown", &FullScreenPanel::countdown)
            .field("line", &FullScreenPanel::line)
            .field("testTag", &FullScreenPanel::testTag)
            .handler("close", &FullScreenPanel::close)
            .handler("OnBodyPressed", &FullScreenPanel::OnBodyPressed);
    });
}

namespace {

// Registers the panel type before asking for the template, since the layout refers to it by name.
// Returns null when there is no template, which callers must handle.
eng::Object* fromLayout(const char* path, eng::Object* parent) {
    RegisterLayoutTypes();
    const eng::Object* t = eng::ui::layoutTemplate(path);
    return t ? eng::engine().instantiate(*t, parent) : nullptr;
}

// The panel on screen: it makes showPanel refuse a second ad and is what CloseFullScreenAd closes.
eng::Ref<FullScreenPanel> g_showing;

// Builds the panel and hands it the state and the reward callback. The callback is run by
// Countdown alone, which is started only for rewarded ads.
void buildPanel(const std::shared_ptr<detail::FullScreenState>& s, std::function<void(const Reward&)> onReward,
                double countdownSeconds) {
    eng::Object* panel = fromLayout("Prefabs/UIScreens/HouseAd", host().object());
    auto* panelComp = panel ? panel->getComponent<FullScreenPanel>() : nullptr;
    if (!panelComp) {
        // Without its panel the ad cannot be seen: report it as shown and closed at once, so the
        // game goes on (and a rewarded ad gives nothing).
        eng::Log::error("House ads: the ad panel could not be built");
        if (panel) eng::destroy(panel);
        host().after(0, [s] { s->events.closed.raise(); });
        return;
    }
    panel->setName(s->rewarded ? "RewardedAd" : "InterstitialAd");
    panelComp->state = s;
    panelComp->onReward = std::move(onReward);
    if (s->rewarded) fill(panelComp->line, "txtHouseAdWatchToEnd", "Watch to the end for your coins");
    if (panelComp->testTag) panelComp->testTag->setActive(isTestUnit(s->unitId));
    if (s->rewarded && panelComp->countdown) {
        panelComp->countdown->object()->setActive(true);
        panelComp->startRoutine(panelComp->Countdown(countdownSeconds), "Countdown");
    }
    // Set last, so only a panel that was built completely counts as showing.
    g_showing.reset(panelComp);
}

}  // namespace

// --- plain values ---

std::string AdError::ToString() const { return "Code: " + std::to_string(code) + ", Message: " + message; }

std::string ResponseInfo::ToString() const {
    return "{ ResponseId: " + responseId + ", Adapter: HouseAds, AdUnitId: " + adUnitId + " }";
}

// Height is 15 percent of the width, kept within 100 to 180: 1080 gives 162, 320 gives 48 and is
// raised to 100, and from 1200 upwards it stays at 180. A negative width other than FullWidth
// counts as 0.
AdSize AdSize::GetCurrentOrientationAnchoredAdaptiveBannerAdSizeWithWidth(int width) {
    AdSize s;
    s.Width = width == FullWidth ? 1080 : std::max(0, width);
    // Adaptive banners grow with the width within the usual bounds.
    s.Height = std::clamp(s.Width * 15 / 100, 100, 180);
    return s;
}

// Negative times are raised to 0, so callers can pass them on as delays without checking.
Behaviour Behaviour::fromSettings() {
    Behaviour b;
    b.loadFails = eng::Settings::getBool("ads.loadFails", false);
    b.loadDelaySeconds = std::max(0.0, eng::Settings::getDouble("ads.loadDelaySeconds", 0.5));
    b.showFails = eng::Settings::getBool("ads.showFails", false);
    b.rewardedCountdownSeconds = std::max(0.0, eng::Settings::getDouble("ads.rewardedCountdownSeconds", 5));
    return b;
}

// --- SDK ---

void MobileAds::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
    host().after(0, [onComplete = std::move(onComplete)] {
        // Set before the callback runs, so IsInitialized already holds inside it. Loading and
        // showing do not wait for this flag.
        g_initialized = true;
        if (onComplete) onComplete(InitializationStatus{});
    });
}

bool MobileAds::IsInitialized() { return g_initialized; }

eng::Object* SdkObject() { return host().object(); }

bool FullScreenAdShowing() { return static_cast<bool>(g_showing); }

bool CloseFullScreenAd() {
    auto* p = g_showing.get();
    if (!p) return false;
    p->close();
    return true;
}

// --- banner ---

namespace {

// Brings the strip in line with the state, so callers change the flags first and then call this.
// The strip is built when first wanted and afterwards only switched on and off; a later load
// reuses it.
void refreshBanner(const std::shared_ptr<detail::BannerState>& sp) {
    detail::BannerState& s = *sp;
    bool want = s.loaded && s.visible && !s.destroyed;
    if (want && !s.strip) {
        eng::Object* strip = fromLayout("Prefabs/Items/HouseAdBanner", host().object());
        // The impression stays due, so a later refresh tries again.
        if (!strip) return;
        strip->setName("Banner");
        bool top = s.position == AdPosition::Top;
        // Both anchors lie on the same screen edge and span its full width, so a sizeDelta of 0
        // across means full width and only the ad size's height matters here. The pivot on that
        // edge makes the strip grow into the screen.
        strip->rect.anchorMin = {0, top ? 1.f : 0.f};
        strip->rect.anchorMax = {1, top ? 1.f : 0.f};
        strip->rect.pivot = {0.5f, top ? 1.f : 0.f};
        strip->rect.anchoredPosition = {0, 0};
        strip->rect.sizeDelta = {0, static_cast<float>(s.size.Height)};
        if (isTestUnit(s.unitId))
            if (auto* text = strip->find("Text"))
                fill(text->getComponent<eng::ui::Label>(), "txtHouseAdBannerTest",
                     "Test Ad - Wordsight: a new puzzle every day");
        auto* b = strip->getComponent<eng::ui::Button>();
        // A strong pointer here would let the button keep the banner's state alive.
        std::weak_ptr<detail::BannerState> weak = sp;
        b->onClick.add([weak] {
            if (auto st = weak.lock(); st && st->owner && !st->destroyed) st->owner->OnAdClicked.raise();
        });
        s.strip.reset(strip);
    }
    if (s.strip) s.strip->setActive(want);
    if (want && s.impressionDue && s.owner) {
        // Cleared before the events, because a handler that calls Show or Hide comes back into
        // this function and would otherwise record the impression twice.
        s.impressionDue = false;
        s.owner->OnAdImpressionRecorded.raise();
        s.owner->OnAdPaid.raise(AdValue{});
    }
}

}  // namespace

BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position)
    : state_(std::make_shared<detail::BannerState>()) {
    state_->owner = this;
    state_->unitId = std::move(adUnitId);
    state_->size = size;
    state_->position = position;
}

// Removes the strip and then cuts the link back, so a load still queued finds no view to report
// to.
BannerView::~BannerView() {
    Destroy();
    state_->owner = nullptr;
}

// Each call replaces the pending one. A failed load reports its error but leaves an ad that is
// already showing in place.
void BannerView::LoadAd(const AdRequest&) {
    if (state_->destroyed) return;
    Behaviour b = Behaviour::fromSettings();
    std::uint64_t seq = ++state_->loadSeq;
    std::weak_ptr<detail::BannerState> weak = state_;
    host().after(b.loadDelaySeconds, [weak, seq, fails = b.loadFails] {
        auto s = weak.lock();
        if (!s || s->destroyed || s->loadSeq != seq || !s->owner) return;
        if (fails || s->unitId.empty()) {
            AdError e{3, s->unitId.empty() ? "Invalid ad unit" : "No fill (ads.loadFails is set)"};
            s->owner->OnBannerAdLoadFailed.raise(e);
            return;
        }
        // The state is complete before the event, so a handler can already read GetResponseInfo,
        // or call Hide to keep the strip from appearing.
        s->loaded = true;
        s->response = newResponse(s->unitId);
        s->impressionDue = true;
        s->owner->OnBannerAdLoaded.raise();
        // The handler may have deleted the view; the local strong pointer keeps the state valid
        // for this check.
        if (s->owner) refreshBanner(s);
    });
}

// Before an ad has loaded this only records the wish; the strip then appears when the load
// arrives.
void BannerView::Show() {
    state_->visible = true;
    refreshBanner(state_);
}

void BannerView::Hide() {
    state_->visible = false;
    refreshBanner(state_);
}

// Final: later loads are ignored and refreshBanner no longer wants a strip. Calling it again is
// harmless, as the destructor does after an explicit Destroy.
void BannerView::Destroy() {
    if (state_->destroyed) return;
    state_->destroyed = true;
    if (auto* strip = state_->strip.get()) eng::destroy(strip);
    state_->strip.reset();
}

std::shared_ptr<ResponseInfo> BannerView::GetResponseInfo() const { return state_->response; }

bool BannerView::IsShowing() const {
    auto* strip = state_->strip.get();
    return strip && strip->activeSelf() && !strip->destroyed();
}

const std::string& BannerView::adUnitId() const { return state_->unitId; }

// --- full-screen ads ---

FullScreenAd::FullScreenAd(std::string unitId, bool rewarded)
    : state_(std::make_shared<detail::FullScreenState>()),
      OnAdPaid(state_->events.paid),
      OnAdImpressionRecorded(state_->events.impression),
      OnAdClicked(state_->events.clicked),
      OnAdFullScreenContentOpened(state_->events.opened),
      OnAdFullScreenContentClosed(state_->events.closed),
      OnAdFullScreenContentFailed(state_->events.failed) {
    // The event members are references into state_, which is declared before them and so already
    // exists when they are bound.
    state_->unitId = std::move(unitId);
    state_->rewarded = rewarded;
    state_->response = newResponse(state_->unitId);
}

FullScreenAd::~FullScreenAd() = default;

// Looks at this ad alone. Show can still end in the failed event when another ad is on screen or
// ads.showFails is set.
bool FullScreenAd::CanShowAd() const { return !state_->shown && !state_->destroyed; }

void FullScreenAd::Destroy() { state_->destroyed = true; }

std::shared_ptr<ResponseInfo> FullScreenAd::GetResponseInfo() const { return state_->response; }

const std::string& FullScreenAd::adUnitId() const { return state_->unitId; }

// Either queues a failed event with the first reason that applies, or builds the panel and queues
// opened, impression and paid in that order. The queued callbacks hold the state, so the ad object
// may go in the meantime.
void FullScreenAd::showPanel(std::function<void(const Reward&)> onReward) {
    Behaviour b = Behaviour::fromSettings();
    auto s = state_;
    std::string why;
    if (s->destroyed)
        why = "The ad has been destroyed.";
    else if (s->shown)
        why = "The ad has already been shown.";
    else if (g_showing)
        why = "Another full-screen ad is showing.";
    else if (b.showFails)
        why = "Show failed (ads.showFails is set).";
    // Set after the checks, which need the old value, and also when the show is refused: an ad
    // gets one attempt, and the game must load another.
    s->shown = true;
    if (!why.empty()) {
        host().after(0, [s, why] { s->events.failed.raise(AdError{1, why}); });
        return;
    }
    buildPanel(s, std::move(onReward), b.rewardedCountdownSeconds);
    host().after(0, [s] {
        s->events.opened.raise();
        s->events.impression.raise();
        s->events.paid.raise(AdValue{});
    });
}

namespace {

// Shared by both kinds of ad; make supplies the right one. The callback gets either an ad or an
// error, the other pointer being null. Loads are independent, so two requests deliver two results.
template <typename Ad, typename Make>
void loadFullScreen(const std::string& unitId, std::function<void(std::shared_ptr<Ad>, std::shared_ptr<AdError>)> cb,
                    Make make) {
    Behaviour b = Behaviour::fromSettings();
    host().after(b.loadDelaySeconds, [unitId, cb = std::move(cb), make, fails = b.loadFails] {
        if (!cb) return;
        if (fails || unitId.empty()) {
            cb(nullptr, std::make_shared<AdError>(
                            AdError{3, unitId.empty() ? "Invalid ad unit" : "No fill (ads.loadFails is set)"}));
            return;
        }
        cb(make(unitId), nullptr);
    });
}

}  // namespace

void InterstitialAd::Load(const std::string& adUnitId, const AdRequest&, LoadCallback callback) {
    loadFullScreen<InterstitialAd>(adUnitId, std::move(callback), [](const std::string& unit) {
        // The constructor is private, so std::make_shared could not call it; this lambda may,
        // being inside a member function.
        return std::shared_ptr<InterstitialAd>(new InterstitialAd(unit));
    });
}

void InterstitialAd::Show() { showPanel(nullptr); }

void RewardedAd::Load(const std::string& adUnitId, const AdRequest&, LoadCallback callback) {
    loadFullScreen<RewardedAd>(adUnitId, std::move(callback), [](const std::string& unit) {
        return std::shared_ptr<RewardedAd>(new RewardedAd(unit));
    });
}

void RewardedAd::Show(std::function<void(const Reward&)> onUserEarnedReward) {
    showPanel(std::move(onUserEarnedReward));
}

}  // namespace platform::ads
