/*
 * Redirects ALSA's error messages into the engine log by looking up the library's handler setter
 * at run time and installing a formatting callback. If the library or the symbol is absent,
 * nothing is changed.
 */
#include "engine/backend/alsa_quiet.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/core/log.h"
#include "engine/core/shared_library.h"

namespace eng {
namespace {

// snd_lib_error_handler_t from <alsa/error.h>, without needing the ALSA headers to build.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using SetHandler = int (*)(AlsaErrorHandler);

extern "C" void toLog(const char* file, int line, const char* function, int, const char* fmt, ...) {
    // Longer messages are cut to 511 characters plus the terminator.
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    Log::info(std::string("ALSA: ") + (file ? file : "?") + ":" + std::to_string(line) + " (" +
              (function ? function : "?") + ") " + text);
}

}  // namespace

void quietAlsa() {
    // The static initialiser runs the installation once, however often the function is called.
    static bool done = [] {
        SharedLibrary alsa("libasound.so.2");
        SetHandler set = nullptr;
        if (alsa.loaded()) set = reinterpret_cast<SetHandler>(alsa.symbol("snd_lib_error_set_handler"));
        if (set) set(toLog);
        return true;
    }();
    (void)done;
}

}  // namespace eng
