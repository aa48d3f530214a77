#include "engine/assets/decode_ahead.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace eng {

class DecodeJob {
public:
    explicit DecodeJob(std::function<SDL_Surface*()> decode) : decode_(std::move(decode)) {}
    ~DecodeJob() {
        if (result_) SDL_FreeSurface(result_);
    }

    // Decodes unless someone has begun.
    void runIfQueued() {
        {
            std::lock_guard lock(mutex_);
            if (state_ != State::Waiting) return;
            state_ = State::Running;
        }
        SDL_Surface* s = decode_ ? decode_() : nullptr;
        {
            std::lock_guard lock(mutex_);
            result_ = s;
            state_ = State::Done;
            decode_ = nullptr;
        }
        done_.notify_all();
    }
    SDL_Surface* take() {
        runIfQueued();
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return state_ == State::Done; });
        return std::exchange(result_, nullptr);
    }
    // True the first time only.
    bool markQueued() {
        std::lock_guard lock(mutex_);
        return state_ == State::Waiting && !std::exchange(queued_, true);
    }

private:
    enum class State { Waiting, Running, Done };
    std::function<SDL_Surface*()> decode_;
    std::mutex mutex_;
    std::condition_variable done_;
    State state_ = State::Waiting;
    bool queued_ = false;
    SDL_Surface* result_ = nullptr;
};

namespace {

struct Pool {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::weak_ptr<DecodeJob>> queue;
    int threads = 0;

    void worker() {
        while (true) {
            std::shared_ptr<DecodeJob> job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return !queue.empty(); });
                job = queue.front().lock();
                queue.pop_front();
            }
            if (job) job->runIfQueued();
        }
    }
};

// Never destroyed: a worker may still be decoding while the process exits.
Pool& pool() {
    static Pool* p = new Pool;
    return *p;
}

int workersWanted() {
    unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(cores) - 1, 1, 3);
}

}  // namespace

std::shared_ptr<DecodeJob> newDecodeJob(std::function<SDL_Surface*()> decode) {
    return std::make_shared<DecodeJob>(std::move(decode));
}

void startDecode(const std::shared_ptr<DecodeJob>& job) {
    if (!job || !job->markQueued()) return;
    Pool& p = pool();
    {
        std::lock_guard lock(p.mutex);
        p.queue.push_back(job);
        if (p.threads < workersWanted()) {
            ++p.threads;
            std::thread([&p] { p.worker(); }).detach();
        }
    }
    p.wake.notify_one();
}

SDL_Surface* finishDecode(const std::shared_ptr<DecodeJob>& job) { return job ? job->take() : nullptr; }

}  // namespace eng
