#include "engine/core/threads.h"

#include <sched.h>
#include <unistd.h>

#include <atomic>

namespace eng::threads {

namespace {

std::atomic<int> mainCpu{-1};

bool onMainThread() { return gettid() == getpid(); }

}  // namespace

int here() {
    const int cpu = sched_getcpu();
    if (cpu >= 0 && onMainThread()) mainCpu.store(cpu, std::memory_order_relaxed);
    return cpu;
}

void keepOff(int starterCpu) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    cpu_set_t rest = allowed;
    for (int cpu : {starterCpu, mainCpu.load(std::memory_order_relaxed)})
        if (cpu >= 0 && cpu < CPU_SETSIZE) CPU_CLR(cpu, &rest);
    // Only with processors to spare: on a small machine the helpers would queue behind each other
    // instead, and one that lives on would be kept off a good share of the machine.
    if (CPU_COUNT(&rest) < 4 || CPU_EQUAL(&rest, &allowed)) return;
    sched_setaffinity(0, sizeof rest, &rest);
}

bool spinningPays() {
    static const bool pays = [] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        return sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) >= 6;
    }();
    return pays;
}

}  // namespace eng::threads
