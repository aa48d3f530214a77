// Tasks of the SDK stand-ins and the start-up dependency check.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/settings.h"
#include "engine/core/engine.h"
#include "platform/firebase_app.h"
#include "platform/task.h"

using platform::Task;
using platform::TaskCompletionSource;
using platform::TaskStatus;
using platform::firebase::App;
using platform::firebase::DependencyStatus;

namespace {

// One way for a task to end and what the task must then report. `finish` is a plain function
// pointer, so the lambdas in the table cannot capture anything. `error` stays empty unless the
// task faulted.
struct Outcome {
    const char* name;
    void (*finish)(TaskCompletionSource<int>&);
    TaskStatus status;
    bool faulted, canceled, success;
    std::string error;
};

class TaskOutcomeTest : public ::testing::TestWithParam<Outcome> {};

TEST_P(TaskOutcomeTest, ReportsHowItFinished) {
    const Outcome& o = GetParam();
    // The source is the side that finishes the work and the task is the side that watches it; `t`
    // is taken beforehand and must see what happens through `src`.
    TaskCompletionSource<int> src;
    Task<int> t = src.task();
    EXPECT_FALSE(t.isCompleted());
    EXPECT_EQ(t.status(), TaskStatus::Running);
    // Asking too early throws rather than waiting, and a faulted or cancelled task throws the same
    // way further down.
    EXPECT_THROW(t.result(), std::logic_error);

    o.finish(src);
    EXPECT_TRUE(t.isCompleted()) << "every finished task counts as completed";
    EXPECT_EQ(t.status(), o.status);
    EXPECT_EQ(t.isFaulted(), o.faulted);
    EXPECT_EQ(t.isCanceled(), o.canceled);
    EXPECT_EQ(t.isCompletedSuccessfully(), o.success);
    EXPECT_EQ(t.error(), o.error);
    if (o.success) {
        EXPECT_EQ(t.result(), 7);
    } else {
        EXPECT_THROW(t.result(), std::logic_error);
    }

    // The first outcome stays.
    EXPECT_FALSE(src.setResult(99));
    EXPECT_FALSE(src.setError("late"));
    EXPECT_FALSE(src.setCanceled());
    EXPECT_EQ(t.status(), o.status);
}

// The last argument turns the row's name into the test's name, so names must be unique and made of
// characters gtest accepts.
INSTANTIATE_TEST_SUITE_P(Outcomes, TaskOutcomeTest,
                         ::testing::Values(Outcome{"completed", [](TaskCompletionSource<int>& s) { s.setResult(7); },
                                                   TaskStatus::RanToCompletion, false, false, true, ""},
                                           Outcome{"faulted",
                                                   [](TaskCompletionSource<int>& s) { s.setError("network down"); },
                                                   TaskStatus::Faulted, true, false, false, "network down"},
                                           Outcome{"canceled", [](TaskCompletionSource<int>& s) { s.setCanceled(); },
                                                   TaskStatus::Canceled, false, true, false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Task, ContinuationRunsOnTheMainThreadAtAFrameStartEvenWhenFinishedElsewhere) {
    eng::Engine e;
    TaskCompletionSource<std::string> src;
    std::vector<std::string> seen;
    // ContinueWith returns a task of its own, which finishes when the continuation has run, not
    // when the source is finished.
    auto after = src.task().ContinueWith([&](const Task<std::string>& t) { seen.push_back(t.result()); });

    // The thread gets a copy of the source, and finishing the copy finishes the original's task,
    // since both share one state. Joining first means the result is certainly set, so an empty
    // `seen` shows that the continuation was held back and not that the thread was slow.
    std::thread worker([src]() mutable { src.setResult("done"); });
    worker.join();
    EXPECT_TRUE(seen.empty()) << "a worker thread must not run game code";
    EXPECT_FALSE(after.isCompleted());

    e.step(1.0 / 60);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "done");
    EXPECT_TRUE(after.isCompletedSuccessfully());
    e.stepFrames(3);
    EXPECT_EQ(seen.size(), 1u) << "a continuation runs once";
}

TEST(Task, ContinuationOnAFinishedTaskWaitsForTheNextFrame) {
    eng::Engine e;
    int runs = 0;
    // The task is finished before the continuation is attached, yet the continuation must not run
    // inside this call. That way callers see the same order whether or not the answer was already
    // there.
    Task<int>::fromResult(3).ContinueWith([&](const Task<int>& t) { runs += t.result(); });
    EXPECT_EQ(runs, 0);
    e.step(1.0 / 60);
    EXPECT_EQ(runs, 3);
}

TEST(Task, ThrowingContinuationFaultsItsOwnTask) {
    eng::Engine e;
    // The exception must not escape from the engine's step; it ends up in the continuation's own
    // task, with its message as the error.
    auto after = Task<void>::completed().ContinueWith([](const Task<void>&) { throw std::runtime_error("boom"); });
    e.step(1.0 / 60);
    EXPECT_TRUE(after.isFaulted());
    EXPECT_EQ(after.error(), "boom");
}

// A task nobody will finish (the program ends before the SDK answers) must not keep itself alive
// through its waiting continuation: that was a leak at every early exit.
TEST(Task, APendingTaskLetGoOfFreesItsContinuations) {
    // The pointer's use count shows which continuations are still alive: one for `marker` itself
    // and one for the copy in each of the two lambdas, so 3 inside the block and 1 after it. The
    // second continuation hangs on the first one's task, so letting go of the source has to free
    // the whole chain.
    auto marker = std::make_shared<int>(0);
    {
        TaskCompletionSource<int> source;
        source.task().ContinueWith([marker](const Task<int>&) {}).ContinueWith([marker](const Task<void>&) {});
        EXPECT_EQ(marker.use_count(), 3);
    }
    EXPECT_EQ(marker.use_count(), 1);

    // Finished later, the continuation still sees its task's result.
    eng::Engine e;
    TaskCompletionSource<int> source;
    int seen = 0;
    // The task returned by `task()` is a temporary; the source alone keeps the continuation alive
    // until the result comes.
    source.task().ContinueWith([&](const Task<int>& t) { seen = t.result(); });
    source.setResult(7);
    e.step(1.0 / 60);
    EXPECT_EQ(seen, 7);
}

TEST(Task, RoutineWaitResumesOnTheFrameTheTaskFinished) {
    struct Host : eng::ComponentT<Host> {};
    eng::Engine e;
    auto* host = e.createObject("Host")->addComponent<Host>();
    TaskCompletionSource<void> src;
    bool resumed = false;
    // The task and the flag are passed as parameters because a coroutine copies its parameters
    // into its own frame, whereas captures would stay in the lambda object and could be gone when
    // the routine resumes.
    auto routine = [](Task<void> t, bool* flag) -> eng::Routine {
        co_await platform::waitFor(t);
        *flag = true;
    };
    host->startRoutine(routine(src.task(), &resumed));
    // Five frames without an answer show that the wait really holds; the single frame after the
    // cancel shows that it ends without further delay.
    e.stepFrames(5);
    EXPECT_FALSE(resumed);
    src.setCanceled();
    e.stepFrames(1);
    EXPECT_TRUE(resumed) << "a cancelled task ends the wait too";
}

class DependencyCheckTest : public ::testing::Test {
protected:
    // Removes the override that the unavailable case sets, so the default case gives the same
    // answer in any order.
    void TearDown() override { eng::Settings::clearOverrides(); }

    // Runs the check the way start-up does and returns the status its continuation saw.
    std::optional<DependencyStatus> runCheck(int* framesPending) {
        eng::Engine e;
        std::optional<DependencyStatus> seen;
        auto task = App::CheckAndFixDependenciesAsync();
        EXPECT_FALSE(task.isCompleted()) << "the check answers asynchronously";
        task.ContinueWith([&](const Task<DependencyStatus>& t) { seen = t.result(); });
        *framesPending = 0;
        // Gives up after ten frames, in which case the returned status is empty and the caller's
        // ASSERT_TRUE fails. The count includes the frame in which the answer arrived.
        while (!seen && *framesPending < 10) {
            e.step(1.0 / 60);
            ++*framesPending;
        }
        return seen;
    }
};

TEST_F(DependencyCheckTest, AvailableByDefault) {
    int frames = 0;
    auto seen = runCheck(&frames);
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen, DependencyStatus::Available);
    EXPECT_LE(frames, 2);
}

TEST_F(DependencyCheckTest, SettingMakesTheServicesUnavailable) {
    // Must be set before the check is started, as the check takes its answer from this setting.
    eng::Settings::set("remoteDependencyAvailable", "false");
    int frames = 0;
    auto seen = runCheck(&frames);
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen, DependencyStatus::UnavailableOther);
    EXPECT_STREQ(platform::firebase::toString(*seen), "UnavailableOther");
}

TEST(DependencyStatusNames, PrintAsTheSdkDoes) {
    EXPECT_STREQ(platform::firebase::toString(DependencyStatus::Available), "Available");
    EXPECT_STREQ(platform::firebase::toString(DependencyStatus::UnavailableUpdaterequired),
                 "UnavailableUpdaterequired");
}

}  // namespace
