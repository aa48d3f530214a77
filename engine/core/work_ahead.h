#pragma once
// Start-up work that can run on another core while the main thread does its own: reading and
// parsing data files into caches that the main thread reads from later (levels, sound headers).
// Started as early as the work is known, waited for just before the first use of its results,
// and always finished before the program ends. Work that fails only logs: whoever needs the
// result then loads it itself and sees the error where it matters.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

namespace eng::ahead {

// Runs `work` on a thread of its own; the future is ready once it has finished.
std::shared_future<void> start(std::function<void()> work);
// Waits for everything started so far (at once if nothing is running).
void wait();

// Steps done in order by a thread ahead (run() there), which the thread that needs them helps
// with: when it gets there first, finish() does the steps not begun yet rather than wait for that
// thread to reach them, then waits for the one still in hand. A step that throws is logged and
// counts as done.
class Steps {
public:
    explicit Steps(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {}
    // Does the steps no thread has begun.
    void run();
    // run(), then waits for every step.
    void finish();

private:
    std::vector<std::function<void()>> steps_;
    std::atomic<size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable allDone_;
    size_t finished_ = 0;
};

}  // namespace eng::ahead
