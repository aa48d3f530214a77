#pragma once
// Start-up timing readout: with WS_TRACE_STARTUP set, each mark prints to stderr
//   startup:   7.9 ms  main
// as milliseconds since the process began. The process start is taken from the processor time
// used before the first mark (the dynamic loader runs alone on one thread, so that is its wall
// time too); WS_TRACE_STARTUP=<CLOCK_REALTIME nanoseconds at launch>, e.g. $(date +%s%N), gives
// an exact origin instead. Unset, a mark costs one branch on a cached flag.
namespace eng::startup {

bool tracing();
void mark(const char* stage);

}  // namespace eng::startup
