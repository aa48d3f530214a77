#pragma once
// Ctrl-C (SIGINT) and SIGTERM as a polite request to stop: the frame loops see stopRequested(),
// leave at the end of the frame, and the program saves and closes as on a normal quit. A second
// signal while that runs ends the process at once, as if no handler were installed.
//
//   StopSignals::install([] { /* wakes a loop asleep in an event wait */ });
//   while (!StopSignals::stopRequested()) frame();
//   return StopSignals::exitCode(0);   // 130 after SIGINT, 143 after SIGTERM
#include <functional>

namespace eng {

class StopSignals {
public:
    // Installs the handlers. `wake` (optional) runs on a helper thread after each first signal, for
    // loops that sleep in a wait the signal does not interrupt; it must be thread-safe.
    static void install(std::function<void()> wake = {});
    // Puts back the handlers that were there before and ends the helper thread.
    static void uninstall();

    static bool stopRequested();
    // The signal that asked to stop, 0 if none.
    static int signalNumber();
    // 128 + the signal when one arrived (the shell's convention), otherwise `normal`.
    static int exitCode(int normal);

    // For tests: behave as if `signal` had arrived (without raising it).
    static void simulate(int signal);
    static void reset();
};

}  // namespace eng
