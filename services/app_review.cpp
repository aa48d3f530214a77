/*
 * Turns a stored launch count into a rating request. start reads the count and, after a delay,
 * CompruebaValorar raises and stores it and decides whether to go on. MostrarReview then creates
 * the manager, and ReviewOperation awaits the request and the launch of the flow one after the
 * other. The rated flag is set and the count reset only at the end of that routine.
 */
#include "services/app_review.h"

#include <string>

#include "engine/core/log.h"
#include "engine/store/key_value_store.h"

namespace review = platform::review;

void AppReview::awake() {
    auto& prefs = eng::KeyValueStore::prefs();
    if (!prefs.hasKey(kRatedKey)) {
        prefs.setInt(kRatedKey, 0);
        prefs.flush();
    }
    if (!prefs.hasKey(kTimesLaunchedKey)) {
        prefs.setInt(kTimesLaunchedKey, 0);
        prefs.flush();
    }
}

void AppReview::start() {
    launchCount = eng::KeyValueStore::prefs().getInt(kTimesLaunchedKey, 0);
    // The launch is counted when this call fires, so a session that ends before kCheckDelay has
    // passed leaves the stored count as it was.
    invoke("CompruebaValorar", kCheckDelay, [this] { CompruebaValorar(); });
}

void AppReview::CompruebaValorar() {
    auto& prefs = eng::KeyValueStore::prefs();
    ++launchCount;
    prefs.setInt(kTimesLaunchedKey, launchCount);
    // The count already includes this launch: with minimoValorar at 6, a stored 5 becomes 6 and
    // stays quiet, a stored 6 becomes 7 and asks.
    if (launchCount > minimoValorar && prefs.getInt(kRatedKey, 0) == 0) MostrarReview();
}

void AppReview::MostrarReview() {
    eng::Log::info("MOSTRANDO REVIEW" + std::string(102, '-'));
    // Only where the platform has a review service.
    if (!review::IsAvailable()) return;
    m_ReviewManager = std::make_shared<review::ReviewManager>();
    startRoutine(ReviewOperation(), "ReviewOperation");
}

eng::Routine AppReview::ReviewOperation() {
    co_await eng::wait_seconds(kFlowDelay);
    auto request = m_ReviewManager->RequestReviewFlow();
    co_await review::waitFor(request);
    if (request.Error() != review::ReviewErrorCode::NoError) {
        eng::Log::error(std::string("Review flow failed: ") + review::toString(request.Error()));
        co_return;
    }
    m_ReviewInfo = request.GetResult();
    auto launch = m_ReviewManager->LaunchReviewFlow(*m_ReviewInfo);
    co_await review::waitFor(launch);
    m_ReviewInfo.reset();
    if (launch.Error() != review::ReviewErrorCode::NoError) {
        eng::Log::error(std::string("Review flow failed: ") + review::toString(launch.Error()));
        co_return;
    }
    auto& prefs = eng::KeyValueStore::prefs();
    prefs.setInt(kRatedKey, 1);
    launchCount = 0;
    prefs.setInt(kTimesLaunchedKey, 0);
    prefs.flush();
}
