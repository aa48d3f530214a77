#include "engine/backend/startup_trace.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace eng::startup {
namespace {

double seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Origin {
    bool on = false;
    double monotonicAtStart = 0;  // CLOCK_MONOTONIC of the process start

    Origin() {
        const char* v = std::getenv("WS_TRACE_STARTUP");
        if (!v || !*v || (v[0] == '0' && !v[1])) return;
        on = true;
        double mono = seconds(CLOCK_MONOTONIC);
        char* end = nullptr;
        double launchNs = std::strtod(v, &end);
        if (end && !*end && launchNs > 1e15) {
            monotonicAtStart = mono - (seconds(CLOCK_REALTIME) - launchNs * 1e-9);
        } else {
            monotonicAtStart = mono - seconds(CLOCK_PROCESS_CPUTIME_ID);
        }
    }
};

const Origin& origin() {
    static const Origin o;
    return o;
}

}  // namespace

bool tracing() { return origin().on; }

void mark(const char* stage) {
    const Origin& o = origin();
    if (!o.on) return;
    // The calling thread's own processor time beside the wall clock: on a busy machine the wall
    // clock swings with the load, this much less.
    std::fprintf(stderr, "startup: %7.2f ms  (thread %6.2f ms)  %s\n",
                 (seconds(CLOCK_MONOTONIC) - o.monotonicAtStart) * 1e3, seconds(CLOCK_THREAD_CPUTIME_ID) * 1e3, stage);
}

}  // namespace eng::startup
