#include "engine/assets/decode_ahead.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace eng {

class DecodeJob {
public:
    DecodeJob(int w, int h, std::function<void(SDL_Surface*)> paint) : w_(w), h_(h), paint_(std::move(paint)) {}
    ~DecodeJob() {
        if (surface_) SDL_FreeSurface(surface_);
    }

    // On the thread that starts it: the surface now, the painting for a worker. False if already
    // started (or done).
    bool prepare() {
        std::lock_guard lock(mutex_);
        if (state_ != State::Waiting) return false;
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, w_, h_, 32, SDL_PIXELFORMAT_RGBA32);
        state_ = State::Queued;
        return true;
    }
    // On a worker: paints a queued job nobody has taken over.
    void runIfQueued() {
        SDL_Surface* s;
        {
            std::lock_guard lock(mutex_);
            if (state_ != State::Queued) return;
            state_ = State::Running;
            s = surface_;
        }
        paintInto(s);
    }
    SDL_Surface* take() {
        std::unique_lock lock(mutex_);
        if (state_ == State::Waiting) {
            surface_ = SDL_CreateRGBSurfaceWithFormat(0, w_, h_, 32, SDL_PIXELFORMAT_RGBA32);
            state_ = State::Queued;
        }
        if (state_ == State::Queued) {  // not begun: done here
            state_ = State::Running;
            SDL_Surface* s = surface_;
            lock.unlock();
            paintInto(s);
            lock.lock();
        }
        done_.wait(lock, [&] { return state_ == State::Done; });
        return std::exchange(surface_, nullptr);
    }

private:
    enum class State { Waiting, Queued, Running, Done };
    void paintInto(SDL_Surface* s) {
        if (s && paint_) paint_(s);
        {
            std::lock_guard lock(mutex_);
            paint_ = nullptr;
            state_ = State::Done;
        }
        done_.notify_all();
    }

    const int w_, h_;
    std::function<void(SDL_Surface*)> paint_;
    std::mutex mutex_;
    std::condition_variable done_;
    State state_ = State::Waiting;
    SDL_Surface* surface_ = nullptr;
};

namespace {

struct Pool {
    std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<std::weak_ptr<DecodeJob>> queue;
    int threads = 0;
    int painting = 0;      // jobs a worker is running
    bool closing = false;  // the process is exiting: queued jobs are left alone

    void worker() {
        while (true) {
            std::shared_ptr<DecodeJob> job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return !queue.empty() && !closing; });
                job = queue.front().lock();
                queue.pop_front();
                if (job) ++painting;
            }
            if (!job) continue;
            job->runIfQueued();
            job.reset();
            std::lock_guard lock(mutex);
            if (--painting == 0) idle.notify_all();
        }
    }
};

// Never destroyed: a worker may still be waiting on it while the process exits.
Pool& pool() {
    static Pool* p = new Pool;
    return *p;
}

// At exit, before what a painting reads is destroyed (settings, the resources' paths: made before
// the first job, so destroyed after this), the paintings in progress are waited for and no other
// starts. A job someone takes over later paints on that thread as always.
struct DrainAtExit {
    ~DrainAtExit() {
        Pool& p = pool();
        std::unique_lock lock(p.mutex);
        p.closing = true;
        p.idle.wait_for(lock, std::chrono::seconds(5), [&] { return p.painting == 0; });
    }
};

int workersWanted() {
    unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(cores) - 1, 1, 3);
}

}  // namespace

std::shared_ptr<DecodeJob> newDecodeJob(int w, int h, std::function<void(SDL_Surface*)> paint) {
    return std::make_shared<DecodeJob>(w, h, std::move(paint));
}

void startDecode(const std::shared_ptr<DecodeJob>& job) {
    if (!job || !job->prepare()) return;
    static DrainAtExit drain;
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
