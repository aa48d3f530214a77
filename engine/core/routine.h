#pragma once
// Timed routines as C++20 coroutines. A routine runs on a host component, starts at once and
// runs to its first wait; it stops when stopped by handle or name, or when its host object is
// deactivated or destroyed.
//
//   eng::Routine Blink(Label* l) { co_await eng::wait_seconds(0.3f); l->setVisible(false); }
//   host->startRoutine(Blink(label));
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace eng {

struct RoutineEntry;

class Routine {
public:
    struct promise_type {
        // User-declared so GCC 12 does not aggregate-initialise the promise from the arguments.
        promise_type() {}
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        RoutineEntry* entry = nullptr;
        std::coroutine_handle<promise_type> parent;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    bool valid() const { return static_cast<bool>(h_); }
    Handle release() { return std::exchange(h_, {}); }

    // Awaiting a routine runs it as a step of the awaiting one.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(Handle awaiting) noexcept;
    void await_resume() const noexcept {}

private:
    Handle h_;
};

// Identifies a started routine; empty when the start did not happen.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

enum class WaitKind { None, Seconds, RealSeconds, NextFrame, EndOfFrame, FixedStep, Until };

struct WaitSeconds {
    double seconds;
    bool realtime = false;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
struct WaitFrame {
    WaitKind kind;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
struct WaitUntil {
    std::function<bool()> pred;
    bool await_ready() const { return pred(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Scaled game time: a time scale of 0 holds the wait.
inline WaitSeconds wait_seconds(double s) { return {s, false}; }
inline WaitSeconds wait_realtime(double s) { return {s, true}; }
inline WaitFrame next_frame() { return {WaitKind::NextFrame}; }
inline WaitFrame end_of_frame() { return {WaitKind::EndOfFrame}; }
inline WaitFrame fixed_step() { return {WaitKind::FixedStep}; }
inline WaitUntil wait_until(std::function<bool()> pred) { return {std::move(pred)}; }
inline WaitUntil wait_while(std::function<bool()> pred) {
    return {[p = std::move(pred)] { return !p(); }};
}

}  // namespace eng
