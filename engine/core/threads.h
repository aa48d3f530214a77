#pragma once
// Helper threads that keep off the processor of the thread that starts them. The scheduler puts
// a new thread beside its starter and often runs it first: the starter (the main thread making
// the first frame, or the layout worker building the first screen) then waits 1-4 ms for the
// load balancer to move one of them, though other cores are idle. A helper that moves itself
// away as its first step costs its starter two context switches instead.
#include <chrono>
#include <thread>
#include <utility>

namespace eng::threads {

// The processor the calling thread runs on (remembered as the main thread's when called there).
int here();
// Moves the calling thread off `starterCpu` and the main thread's last known processor, for
// good, when at least four others are allowed; otherwise leaves it where it is. For threads of
// the start-up, which end soon after it, not for pools that live on.
void keepOff(int starterCpu);

// A thread running `work` that keeps off its starter's processor and the main thread's.
template <class F>
std::thread startAside(F&& work) {
    return std::thread([cpu = here(), work = std::forward<F>(work)]() mutable {
        keepOff(cpu);
        work();
    });
}

// Whether a waiting thread may keep its processor busy: only with processors to spare, so that the
// thread it waits for is not queued behind it.
bool spinningPays();

// Spins for up to `spin` until `ready()` holds, checking every few microseconds; whether it did.
// On a virtual machine a thread that sleeps runs again only 0.1-0.5 ms after it is woken (its
// halted processor has to be woken by the host), which a start-up wait of a fraction of that
// cannot afford. For short waits at start-up on work under way on another thread (the main
// thread's on its helpers, mostly), before the blocking wait; not for long or open-ended ones.
template <class Ready>
bool spinUntil(Ready ready, std::chrono::microseconds spin = std::chrono::milliseconds(2)) {
    if (!spinningPays()) return ready();
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + spin;
    while (!ready()) {
        if (Clock::now() >= until) return false;
        for (int i = 0; i < 32; ++i) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
    }
    return true;
}

}  // namespace eng::threads
