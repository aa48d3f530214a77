#include "engine/core/work_ahead.h"

#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"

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
            joining.swap(threads);
        }
        for (auto& t : joining) t.join();
    }
};

Running& running() {
    static Running r;
    return r;
}

}  // namespace

void start(std::function<void()> work) {
    Running& r = running();
    std::lock_guard l(r.mutex);
    r.threads.emplace_back([work = std::move(work)] {
        try {
            work();
        } catch (const std::exception& e) {
            Log::warning(std::string("Start-up work ahead failed: ") + e.what());
        }
    });
}

void wait() { running().wait(); }

}  // namespace eng::ahead
