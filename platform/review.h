#pragma once
// Stand-in for a store's in-app review SDK. Asking for a review is two asynchronous steps: request
// the review flow (ends with review information or an error code), then launch it with that
// information (ends with an error code; NoError means the flow has finished, whatever the player
// did in it). The flow itself is the game's own rating panel, drawn above every screen the way the
// house ads are (Prefabs/UIScreens/ReviewPanel under the root object "StoreReview"); the player
// answers it with a star or closes it.
//
// Behaviour comes from the settings, so both outcomes can be played:
//   review.available (bool, default true)   whether the platform has a review service at all
//   review.completes (bool, default true)   false: requesting the flow fails with
//                                           RequestFailed and nothing is shown
//
// Results reach the game on the main thread at the start of a frame, never inside the call that
// asked for them. Main thread only.
#include <memory>
#include <string>

#include "engine/core/engine.h"

namespace platform::review {

enum class ReviewErrorCode { NoError, ServiceUnavailable, InvalidRequest, RequestFailed, LaunchFailed };
const char* toString(ReviewErrorCode code);

// What a request hands to the launch; good for one launch.
struct ReviewInfo {
    std::string id;
};

namespace detail {
template <typename T>
struct OperationState {
    bool done = false;
    ReviewErrorCode error = ReviewErrorCode::NoError;
    T result{};
};
struct Nothing {};
}  // namespace detail

// An asynchronous step: poll IsDone() once a frame (co_await eng::wait_until(...)).
template <typename T>
class ReviewOperation {
public:
    explicit ReviewOperation(std::shared_ptr<detail::OperationState<T>> s = nullptr) : s_(std::move(s)) {}
    bool IsDone() const { return !s_ || s_->done; }
    // InvalidRequest for an operation that was never started.
    ReviewErrorCode Error() const { return s_ ? s_->error : ReviewErrorCode::InvalidRequest; }
    const T& GetResult() const { return s_->result; }
    bool valid() const { return static_cast<bool>(s_); }

private:
    std::shared_ptr<detail::OperationState<T>> s_;
};

// For routines: resumes on the first frame in which the operation has finished. Built here, outside
// the routine: GCC 12 mishandles a capturing lambda made inside a co_await expression.
template <typename T>
eng::WaitUntil waitFor(const ReviewOperation<T>& op) {
    return eng::wait_until([op] { return op.IsDone(); });
}

// Whether this platform has a review service (the stand-in is it on the desktop).
bool IsAvailable();

class ReviewManager {
public:
    ReviewOperation<ReviewInfo> RequestReviewFlow();
    // Shows the rating panel; ends when the player has answered or closed it. Information that was
    // used already, or never came from a request, ends at once with InvalidRequest.
    ReviewOperation<detail::Nothing> LaunchReviewFlow(const ReviewInfo& info);
};

// For tests and automation: the rating panel on screen (nullptr when none), and the star the
// player gave in the last answered flow (0: closed without one).
eng::Object* PanelShowing();
int LastRating();

// Registers the rating panel's component with the layout loader (done on first use as well).
void RegisterLayoutTypes();

}  // namespace platform::review
