#pragma once
// Start-up work that can run on another core while the main thread does its own: reading and
// parsing data files into caches that the main thread reads from later (levels, sound headers).
// Started as early as the work is known, waited for just before the first use of its results,
// and always finished before the program ends. Work that fails only logs: whoever needs the
// result then loads it itself and sees the error where it matters.
#include <functional>
#include <future>

namespace eng::ahead {

// Runs `work` on a thread of its own; the future is ready once it has finished.
std::shared_future<void> start(std::function<void()> work);
// Waits for everything started so far (at once if nothing is running).
void wait();

}  // namespace eng::ahead
