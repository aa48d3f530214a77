/*
 * Turns SIGINT and SIGTERM into a flag that loops poll, plus an optional callback on an ordinary
 * thread. A signal handler may do very little safely, so it stores the signal number and writes
 * one byte to a pipe; a helper thread blocked on the read end then runs the callback. Uninstalling
 * restores the old handlers first, then sends a quit byte down the same pipe.
 */
#include "engine/core/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

namespace eng {
namespace {

std::atomic<int> g_signal{0};
std::atomic<int> g_pipeWrite{-1};  // the handler's way to the helper thread

struct Installed {
    bool on = false;
    struct sigaction oldInt {};
    struct sigaction oldTerm {};
    int pipeRead = -1;
    std::thread helper;
};

Installed& installed() {
    static Installed s;
    return s;
}

void onSignal(int sig) {
    int expected = 0;
    if (!g_signal.compare_exchange_strong(expected, sig)) {
        // Asked twice: the clean stop is taking too long, or is stuck. Leave now.
        std::signal(sig, SIG_DFL);
        // The signal is blocked while its own handler runs, so the raised one takes effect, with
        // the default action, once this returns.
        std::raise(sig);
        return;
    }
    int fd = g_pipeWrite.load();
    if (fd >= 0) {
        char c = 's';
        [[maybe_unused]] ssize_t n = ::write(fd, &c, 1);
    }
}

}  // namespace

void StopSignals::install(std::function<void()> wake) {
    Installed& s = installed();
    if (s.on) return;
    int fds[2];
    // The helper only passes the signal on to `wake`: without one, the flag is all there is to do.
    if (wake && ::pipe2(fds, O_CLOEXEC) == 0) {
        s.pipeRead = fds[0];
        g_pipeWrite = fds[1];
        s.helper = std::thread([fd = fds[0], wake = std::move(wake)] {
            char c = 0;
            while (true) {
                ssize_t n = ::read(fd, &c, 1);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0 || c == 'q') return;
                if (wake) wake();
            }
        });
    }
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // System calls that can be restarted resume after the handler instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, &s.oldInt);
    sigaction(SIGTERM, &sa, &s.oldTerm);
    s.on = true;
}

void StopSignals::uninstall() {
    Installed& s = installed();
    if (!s.on) return;
    sigaction(SIGINT, &s.oldInt, nullptr);
    sigaction(SIGTERM, &s.oldTerm, nullptr);
    int fd = g_pipeWrite.exchange(-1);
    if (fd >= 0) {
        char c = 'q';
        [[maybe_unused]] ssize_t n = ::write(fd, &c, 1);
        // Joined before the descriptors are closed, so the helper cannot read from a number
        // already reused for another file.
        if (s.helper.joinable()) s.helper.join();
        ::close(fd);
        ::close(s.pipeRead);
        s.pipeRead = -1;
    }
    s.on = false;
}

bool StopSignals::stopRequested() { return g_signal.load() != 0; }

int StopSignals::signalNumber() { return g_signal.load(); }

int StopSignals::exitCode(int normal) {
    int sig = g_signal.load();
    return sig ? 128 + sig : normal;
}

void StopSignals::simulate(int signal) { g_signal = signal; }

void StopSignals::reset() { g_signal = 0; }

}  // namespace eng
