/*
 * Simulates a store review in two steps: a request issues a one-time ReviewInfo, and launching
 * with it opens a rating panel. Both steps return an operation backed by shared state that the
 * game polls until it is done. For a request, a timer on the host object marks that state done;
 * for a launch that opens the panel, the panel does so when it is rated, closed or destroyed. The
 * issued ids, the last rating and the panel on screen are file-level state, so one panel can be
 * open at a time.
 */
#include "platform/review.h"

#include <set>
#include <vector>

#include "engine/assets/settings.h"
#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "engine/ui/layout_schema.h"
#include "platform/sdk_host.h"

namespace platform::review {

namespace {

constexpr int kSortOrder = 30100;         // above the house ads and every screen
constexpr double kRequestSeconds = 0.25;  // the service's answer to a request
constexpr double kThanksSeconds = 1.0;    // the thanks stays this long after a star
constexpr const char* kPanelLayout = "Prefabs/UIScreens/ReviewPanel";

// Raised before use, so the first id is "review-1"; it is not reset here, which keeps ids distinct
// within a run.
std::uint64_t g_infoSeq = 0;
std::set<std::string> g_unusedInfo;  // issued by a request, not launched yet
// Stars from the last finished panel, or 0 after a close. A panel destroyed before finish runs
// leaves it unchanged.
int g_lastRating = 0;

eng::Ref<SdkHost> g_host;

SdkHost& host() { return SdkHost::get(g_host, "StoreReview", kSortOrder); }

// The rating panel on screen. It ends the launch when the player has given a star (after a moment
// of thanks) or closed it.
class ReviewPanel : public eng::ComponentT<ReviewPanel> {
public:
    std::vector<eng::Object*> litStars;  // index 0 is the first star
    eng::Object* question = nullptr;
    eng::Object* thanks = nullptr;
    // The same state object the caller's operation holds. It is null before LaunchReviewFlow
    // assigns it and again once the launch has ended.
    std::shared_ptr<detail::OperationState<detail::Nothing>> launch;

    // Puts the panel into its asking state, whatever visibility the layout gave its parts.
    // Pointers the layout did not fill are skipped.
    void onEnable() override {
        for (auto* s : litStars)
            if (s) s->setActive(false);
        if (question) question->setActive(true);
        if (thanks) thanks->setActive(false);
    }

    void Rate(int stars) {
        if (answered_) return;
        answered_ = true;
        // Each star is set on or off by its index: Rate(3) with five stars lights 0, 1 and 2 and
        // turns off 3 and 4.
        for (int i = 0; i < static_cast<int>(litStars.size()); ++i)
            if (litStars[static_cast<size_t>(i)]) litStars[static_cast<size_t>(i)]->setActive(i < stars);
        if (question) question->setActive(false);
        if (thanks) thanks->setActive(true);
        eng::Log::info("Review: the player gave " + std::to_string(stars) + " of 5 stars");
        startRoutine(FinishAfterThanks(stars), "Thanks");
    }

    void Close() {
        // While the thanks is showing, the rating already counts as answered, so Close neither
        // cuts it short nor replaces the stars with 0.
        if (answered_) return;
        answered_ = true;
        eng::Log::info("Review: the player closed the rating without a star");
        finish(0);
    }

    // The pointers filled from the layout refer to the template's objects; after cloning they must
    // be redirected to the copy's own children, or Rate would switch the template's stars.
    void remap(const eng::CloneMap& m) override {
        for (auto& s : litStars) m.remap(s);
        m.remap(question);
        m.remap(thanks);
    }

    // A panel that goes without an answer (the scene ends) still ends its launch.
    void onDestroy() override { complete(); }

private:
    eng::Routine FinishAfterThanks(int stars) {
        // Waits in real time, so a paused or slowed game clock does not hold the thanks on screen.
        co_await eng::wait_realtime(kThanksSeconds);
        finish(stars);
    }

    void finish(int stars) {
        // Stored before the launch is marked done, so a game that sees the end can read LastRating
        // at once.
        g_lastRating = stars;
        complete();
        eng::destroy(object());
    }

    // May run twice, from finish and then from onDestroy; clearing the pointer makes the second
    // call do nothing.
    void complete() {
        if (!launch) return;
        // The game polls the operation, so it learns of the end on a later frame.
        launch->done = true;
        launch = nullptr;
    }

    bool answered_ = false;
};

eng::Ref<ReviewPanel> g_panel;

// Returns a pending state and fills it in when the timer fires. The timer holds its own shared
// pointer, so the state survives even if the caller drops the operation.
template <typename T>
std::shared_ptr<detail::OperationState<T>> finishedLater(double seconds, ReviewErrorCode error, T result = {}) {
    auto s = std::make_shared<detail::OperationState<T>>();
    host().after(seconds, [s, error, result = std::move(result)] {
        s->error = error;
        s->result = result;
        // Set last, after the error and the result, as it is the flag that tells the poller both
        // are ready.
        s->done = true;
    });
    return s;
}

}  // namespace

const char* toString(ReviewErrorCode code) {
    switch (code) {
        case ReviewErrorCode::NoError: return "NoError";
        case ReviewErrorCode::ServiceUnavailable: return "ServiceUnavailable";
        case ReviewErrorCode::InvalidRequest: return "InvalidRequest";
        case ReviewErrorCode::RequestFailed: return "RequestFailed";
        case ReviewErrorCode::LaunchFailed: return "LaunchFailed";
    }
    return "Unknown";
}

bool IsAvailable() { return eng::Settings::getBool("review.available", true); }

void RegisterLayoutTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    eng::ui::LayoutRegistry::instance().add<ReviewPanel>("ReviewPanel", [](eng::ui::Schema<ReviewPanel>& s) {
        s.field("litStars", &ReviewPanel::litStars)
            .field("question", &ReviewPanel::question)
            .field("thanks", &ReviewPanel::thanks)
            .handler("Close", &ReviewPanel::Close);
        // One handler per star, named Rate1 to Rate5. The number is captured by value so each
        // handler keeps its own.
        for (int n = 1; n <= 5; ++n)
            s.handler("Rate" + std::to_string(n),
                      std::function<void(ReviewPanel&)>([n](ReviewPanel& p) { p.Rate(n); }));
    });
}

ReviewOperation<ReviewInfo> ReviewManager::RequestReviewFlow() {
    if (!IsAvailable())
        return ReviewOperation<ReviewInfo>(finishedLater<ReviewInfo>(0, ReviewErrorCode::ServiceUnavailable));
    // With review.completes off, the request still takes its normal time and then ends in
    // RequestFailed, unlike the zero delay used when the service is unavailable.
    if (!eng::Settings::getBool("review.completes", true))
        return ReviewOperation<ReviewInfo>(finishedLater<ReviewInfo>(kRequestSeconds, ReviewErrorCode::RequestFailed));
    ReviewInfo info{"review-" + std::to_string(++g_infoSeq)};
    // Entered at once, although the caller receives the info only when the operation finishes.
    g_unusedInfo.insert(info.id);
    return ReviewOperation<ReviewInfo>(finishedLater<ReviewInfo>(kRequestSeconds, ReviewErrorCode::NoError, info));
}

ReviewOperation<detail::Nothing> ReviewManager::LaunchReviewFlow(const ReviewInfo& info) {
    using Op = ReviewOperation<detail::Nothing>;
    // Erasing both checks and spends the id. Launching "review-1" a second time, or with an id
    // that was not issued, finds nothing to erase and gives InvalidRequest. The id stays spent
    // even if the launch fails further down.
    if (g_unusedInfo.erase(info.id) == 0) return Op(finishedLater<detail::Nothing>(0, ReviewErrorCode::InvalidRequest));
    if (g_panel) return Op(finishedLater<detail::Nothing>(0, ReviewErrorCode::LaunchFailed));
    RegisterLayoutTypes();
    const eng::Object* t = eng::ui::layoutTemplate(kPanelLayout);
    eng::Object* panel = t ? eng::engine().instantiate(*t, host().object()) : nullptr;
    auto* comp = panel ? panel->getComponent<ReviewPanel>() : nullptr;
    // Covers a missing template, a failed build and a layout without the panel component; an
    // object that was built is destroyed so that it does not stay on the host.
    if (!comp) {
        eng::Log::error("Review: the rating panel could not be built");
        if (panel) eng::destroy(panel);
        return Op(finishedLater<detail::Nothing>(0, ReviewErrorCode::LaunchFailed));
    }
    panel->setName("ReviewPanel");
    auto s = std::make_shared<detail::OperationState<detail::Nothing>>();
    // Hands the panel the state that the returned operation shares; from here the panel is
    // responsible for ending the launch.
    comp->launch = s;
    g_panel.reset(comp);
    return Op(s);
}

eng::Object* PanelShowing() { return g_panel ? g_panel->object() : nullptr; }

int LastRating() { return g_lastRating; }

}  // namespace platform::review
