/*
 * Runs start-up work on helper threads and lets callers wait for it. Each start() call gets its
 * own thread and a future, and the threads are kept so that wait() can join them. Steps is a list
 * that several threads can drain together: an atomic counter hands out the indexes, and a count
 * under a mutex tells finish() when the last step has ended.
 */
#include "engine/core/work_ahead.h"

#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/threads.h"

namespace eng::ahead {

namespace {

struct Running {
    std::mutex mutex;
    std::vector<std::thread> threads;
    ~Running() { wait(); }
    void wait() {
        std::vector<std::thread> joining;
        {
            std::lock_guard l(mutex);
            // Taken out under the lock but joined outside it, so a job that itself calls start()
            // is not blocked against this wait.
            joining.swap(threads);
        }
        for (auto& t : joining) t.join();
    }
};

Running& running() {
    static Running r;
    return r;
}

void logFailure(const std::exception& e) { Log::warning(std::string("Start-up work ahead failed: ") + e.what()); }

}  // namespace

std::shared_future<void> start(std::function<void()> work) {
    std::promise<void> done;
    std::shared_future<void> finished = done.get_future().share();
    Running& r = running();
    std::lock_guard l(r.mutex);
    r.threads.push_back(threads::startAside([work = std::move(work), done = std::move(done)]() mutable {
        try {
            work();
        } catch (const std::exception& e) {
            logFailure(e);
        }
        done.set_value();
    }));
    return finished;
}

void wait() { running().wait(); }

void Steps::run() {
    for (size_t i; (i = next_.fetch_add(1)) < steps_.size();) {
        try {
            steps_[i]();
        } catch (const std::exception& e) {
            logFailure(e);
        } catch (...) {
            Log::warning("Start-up work ahead failed");
        }
        std::lock_guard lock(mutex_);
        // Failed steps count too, otherwise finish() would wait forever.
        if (++finished_ == steps_.size()) allDone_.notify_all();
    }
}

void Steps::finish() {
    run();
    threads::spinUntil([&] {  // the steps left are in hand on the thread ahead
        std::lock_guard lock(mutex_);
        return finished_ == steps_.size();
    });
    std::unique_lock lock(mutex_);
    allDone_.wait(lock, [&] { return finished_ == steps_.size(); });
}

}  // namespace eng::ahead
