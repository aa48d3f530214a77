#pragma once
// Helper threads that keep off the processor of the thread that starts them. The scheduler puts
// a new thread beside its starter and often runs it first: the starter (the main thread making
// the first frame, or the layout worker building the first screen) then waits 1-4 ms for the
// load balancer to move one of them, though other cores are idle. A helper that moves itself
// away as its first step costs its starter two context switches instead.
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

}  // namespace eng::threads
