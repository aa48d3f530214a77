#pragma once
// Asynchronous results of the SDK stand-ins, shaped like the vendor SDKs' tasks: a task is pending
// until its producer marks it ran-to-completion (with a result), faulted (with an error text) or
// cancelled. Game code either polls it once per frame from a routine (`co_await waitFor(task)`) or
// hands a continuation to ContinueWith, which always runs on the main thread at the start of a frame.
//
// As in the SDKs, isCompleted() is true for every finished task, whichever way it finished;
// isCompletedSuccessfully() is the ran-to-completion case alone.
//
// A producer may finish a task from any thread; everything else is meant for the main thread.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/routine.h"

namespace platform {

enum class TaskStatus { Running, RanToCompletion, Faulted, Canceled };

inline const char* toString(TaskStatus s) {
    switch (s) {
        case TaskStatus::Running: return "Running";
        case TaskStatus::RanToCompletion: return "RanToCompletion";
        case TaskStatus::Faulted: return "Faulted";
        case TaskStatus::Canceled: return "Canceled";
    }
    return "Unknown";
}

namespace detail {

// Hands a continuation to the main thread: the running engine's queue, or at once when no engine
// runs (plain unit tests, shutdown).
inline void runOnMainThread(std::function<void()> fn) {
    if (eng::Engine::hasCurrent()) {
        eng::Engine::current().post(std::move(fn));
    } else {
        fn();
    }
}

template <typename T>
struct TaskState {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    mutable std::mutex mutex;
    TaskStatus status = TaskStatus::Running;
    std::optional<Value> value;
    std::string error;
    // Continuations get the state when they run instead of holding it while they wait: a task that
    // never finishes (the program ends first) would otherwise keep itself alive through them.
    std::vector<std::function<void(const std::shared_ptr<TaskState>&)>> continuations;

    // Returns false when the task had already finished (the first outcome stays).
    bool finish(const std::shared_ptr<TaskState>& self, TaskStatus s, std::optional<Value> v, std::string err) {
        std::vector<std::function<void(const std::shared_ptr<TaskState>&)>> run;
        {
            std::lock_guard lock(mutex);
            if (status != TaskStatus::Running) return false;
            status = s;
            value = std::move(v);
            error = std::move(err);
            run.swap(continuations);
        }
        for (auto& c : run) runOnMainThread([c = std::move(c), self] { c(self); });
        return true;
    }
};

}  // namespace detail

template <typename T>
class TaskCompletionSource;

template <typename T>
class Task {
public:
    using Value = typename detail::TaskState<T>::Value;

    // An empty task reads as cancelled: nothing will ever finish it.
    Task() = default;

    static Task fromResult(Value v) requires(!std::is_void_v<T>) {
        Task t(std::make_shared<detail::TaskState<T>>());
        t.state_->status = TaskStatus::RanToCompletion;
        t.state_->value = std::move(v);
        return t;
    }
    static Task completed() requires std::is_void_v<T> {
        Task t(std::make_shared<detail::TaskState<T>>());
        t.state_->status = TaskStatus::RanToCompletion;
        t.state_->value.emplace();
        return t;
    }
    static Task fromError(std::string error) {
        Task t(std::make_shared<detail::TaskState<T>>());
        t.state_->status = TaskStatus::Faulted;
        t.state_->error = std::move(error);
        return t;
    }
    static Task canceled() {
        Task t(std::make_shared<detail::TaskState<T>>());
        t.state_->status = TaskStatus::Canceled;
        return t;
    }

    bool valid() const { return static_cast<bool>(state_); }

    TaskStatus status() const {
        if (!state_) return TaskStatus::Canceled;
        std::lock_guard lock(state_->mutex);
        return state_->status;
    }
    // Finished in any way: ran to completion, faulted or cancelled.
    bool isCompleted() const { return status() != TaskStatus::Running; }
    bool isCompletedSuccessfully() const { return status() == TaskStatus::RanToCompletion; }
    bool isFaulted() const { return status() == TaskStatus::Faulted; }
    bool isCanceled() const { return status() == TaskStatus::Canceled; }

    // The error text of a faulted task; empty otherwise.
    std::string error() const {
        if (!state_) return {};
        std::lock_guard lock(state_->mutex);
        return state_->error;
    }

    // The result of a task that ran to completion. Asking a pending, faulted or cancelled task is a
    // programming error and throws std::logic_error (never a silent default).
    Value result() const requires(!std::is_void_v<T>) {
        if (!state_) throw std::logic_error("result() of an empty task");
        std::lock_guard lock(state_->mutex);
        if (state_->status != TaskStatus::RanToCompletion || !state_->value)
            throw std::logic_error(std::string("result() of a task that is ") + toString(state_->status));
        return *state_->value;
    }

    // Runs `fn(task)` on the main thread once the task has finished (on the next frame when it has
    // finished already). The returned task finishes after `fn` ran, faulted if `fn` threw.
    Task<void> ContinueWith(std::function<void(const Task&)> fn) const;

private:
    friend class TaskCompletionSource<T>;
    explicit Task(std::shared_ptr<detail::TaskState<T>> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::TaskState<T>> state_;
};

// The producer side: the SDK stand-in keeps the source and finishes its task once.
template <typename T>
class TaskCompletionSource {
public:
    using Value = typename detail::TaskState<T>::Value;

    TaskCompletionSource() : state_(std::make_shared<detail::TaskState<T>>()) {}

    Task<T> task() const { return Task<T>(state_); }

    // Each returns false when the task had finished already; the first outcome stays.
    bool setResult(Value v) requires(!std::is_void_v<T>) {
        return state_->finish(state_, TaskStatus::RanToCompletion, std::move(v), {});
    }
    bool setResult() requires std::is_void_v<T> {
        return state_->finish(state_, TaskStatus::RanToCompletion, std::monostate{}, {});
    }
    bool setError(std::string error) {
        return state_->finish(state_, TaskStatus::Faulted, std::nullopt, std::move(error));
    }
    bool setCanceled() { return state_->finish(state_, TaskStatus::Canceled, std::nullopt, {}); }

private:
    std::shared_ptr<detail::TaskState<T>> state_;
};

template <typename T>
Task<void> Task<T>::ContinueWith(std::function<void(const Task&)> fn) const {
    TaskCompletionSource<void> next;
    auto run = [fn = std::move(fn), next](const Task& self) mutable {
        try {
            if (fn) fn(self);
            next.setResult();
        } catch (const std::exception& e) {
            next.setError(e.what());
        } catch (...) {
            next.setError("unknown error in a task continuation");
        }
    };
    if (state_) {
        std::lock_guard lock(state_->mutex);
        if (state_->status == TaskStatus::Running) {
            state_->continuations.push_back(
                [run](const std::shared_ptr<detail::TaskState<T>>& s) mutable { run(Task(s)); });
            return next.task();
        }
    }
    detail::runOnMainThread([run, self = *this]() mutable { run(self); });
    return next.task();
}

// For routines: resumes on the first frame in which the task has finished (polled once per frame).
template <typename T>
eng::WaitUntil waitFor(const Task<T>& task) {
    return eng::wait_until([task] { return task.isCompleted(); });
}

}  // namespace platform
