// Steps done ahead, which the thread that needs them helps with: every step runs exactly once, the
// helper does those not begun, finish() returns only when all are done, and a step that throws
// still counts as done.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/work_ahead.h"

namespace {

TEST(AheadSteps, TheHelperDoesTheStepsNotBegunAndWaitsForTheOneInHand) {
    eng::Log::setEcho(false);
    std::atomic<int> runs[4] = {};
    std::thread::id ranOn[4];
    std::atomic<bool> firstDone{false};
    std::promise<void> firstBegun, release;
    std::shared_future<void> released = release.get_future().share();
    auto mark = [&](int i) {
        ++runs[i];
        ranOn[i] = std::this_thread::get_id();
    };
    eng::ahead::Steps s({
        [&] {  // held on the thread ahead until the helper has done the last step
            mark(0);
            firstBegun.set_value();
            // Not a timing: only keeps a helper that never helps from hanging the test.
            released.wait_for(std::chrono::seconds(30));
            firstDone = true;
        },
        [&] { mark(1); },
        [&] {
            mark(2);
            throw std::runtime_error("unreadable");
        },
        [&] {
            mark(3);
            release.set_value();
        },
    });
    std::thread ahead([&] { s.run(); });
    firstBegun.get_future().wait();
    std::thread::id helperId;
    bool firstDoneWhenFinished = false;
    std::thread helper([&] {
        helperId = std::this_thread::get_id();
        s.finish();
        firstDoneWhenFinished = firstDone;
    });
    helper.join();
    ahead.join();
    EXPECT_TRUE(firstDoneWhenFinished);
    for (auto& r : runs) EXPECT_EQ(r, 1);
    for (int i : {1, 2, 3}) EXPECT_EQ(ranOn[i], helperId) << "step " << i;
}

}  // namespace
