// The review stand-in and the prompt on it, in a bare engine: review information is good for one
// launch, one panel at a time, and where the platform has no review service the prompt only logs
// its line and stores nothing but the launch count.
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/settings.h"
#include "engine/core/log.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/ui.h"
#include "platform/review.h"
#include "services/app_review.h"

namespace review = platform::review;

namespace {

// The fixture's engine and UI are rebuilt for each test, but settings and prefs are reached
// through static calls, so values written by one test would still be there in the next. SetUp
// therefore empties both before the test body runs.
class Review : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::setEcho(false);
        eng::Settings::clearOverrides();
        eng::KeyValueStore::prefs().deleteAll();
    }
    void TearDown() override { eng::Settings::clearOverrides(); }
    // Steps the engine until the operation is done, for at most 120 frames of 1/60 s, which is two
    // simulated seconds. An operation that never completes thus fails the expectation instead of
    // hanging the run.
    template <typename T>
    review::ReviewErrorCode finish(const review::ReviewOperation<T>& op) {
        for (int i = 0; i < 120 && !op.IsDone(); ++i) e.step(1.0 / 60);
        EXPECT_TRUE(op.IsDone());
        return op.Error();
    }

    eng::Engine e;
    // Built on `e`, so it must be declared after it: members are constructed in order and
    // destroyed in reverse.
    eng::ui::UiSystem ui{e};
};

}  // namespace

TEST_F(Review, InformationIsGoodForOneLaunchAndOnePanelShowsAtATime) {
    review::ReviewManager manager;
    auto first = manager.RequestReviewFlow();
    auto second = manager.RequestReviewFlow();
    ASSERT_EQ(finish(first), review::ReviewErrorCode::NoError);
    ASSERT_EQ(finish(second), review::ReviewErrorCode::NoError);
    EXPECT_NE(first.GetResult().id, second.GetResult().id);

    // This id never came from a request, so it is refused.
    EXPECT_EQ(finish(manager.LaunchReviewFlow(review::ReviewInfo{"made-up"})), review::ReviewErrorCode::InvalidRequest);
    auto launch = manager.LaunchReviewFlow(first.GetResult());
    e.step(1.0 / 60);
    ASSERT_NE(review::PanelShowing(), nullptr);
    EXPECT_FALSE(launch.IsDone()) << "the flow runs until the player answers";
    // The first information was used up by the launch above and is refused as invalid even while a
    // panel is up. The second is still unused, so it gets as far as the panel check and fails
    // there instead.
    EXPECT_EQ(finish(manager.LaunchReviewFlow(first.GetResult())), review::ReviewErrorCode::InvalidRequest);
    EXPECT_EQ(finish(manager.LaunchReviewFlow(second.GetResult())), review::ReviewErrorCode::LaunchFailed)
        << "a panel is already on screen";

    auto* notNow = e.findPath("StoreReview/ReviewPanel/Card/NotNow");
    ASSERT_NE(notNow, nullptr);
    ASSERT_TRUE(notNow->getComponent<eng::ui::Button>()->click());
    EXPECT_EQ(finish(launch), review::ReviewErrorCode::NoError);
    EXPECT_EQ(review::LastRating(), 0);
    e.step(1.0 / 60);
    EXPECT_EQ(review::PanelShowing(), nullptr);
}

TEST_F(Review, WithoutAReviewServiceThePromptOnlyLogsItsLine) {
    eng::Settings::set("review.available", "false");
    // Starting from 6, the single launch below must leave 7.
    eng::KeyValueStore::prefs().setInt(AppReview::kTimesLaunchedKey, 6);
    eng::LogCapture log;
    e.createObject("Review")->addComponent<AppReview>();
    e.advance(10);
    EXPECT_TRUE(log.contains(eng::LogLevel::Info, "MOSTRANDO REVIEW" + std::string(102, '-')));
    EXPECT_EQ(review::PanelShowing(), nullptr);
    // The fallback of -1 matches neither expected value, so a missing key would fail these checks.
    EXPECT_EQ(eng::KeyValueStore::prefs().getInt(AppReview::kTimesLaunchedKey, -1), 7);
    EXPECT_EQ(eng::KeyValueStore::prefs().getInt(AppReview::kRatedKey, -1), 0);
}
