#include "engine/net/curl_library.h"

#include <deque>
#include <memory>
#include <mutex>

#include "engine/core/shared_library.h"

#if defined(__SANITIZE_ADDRESS__)
// OpenSSL, set up inside libcurl, keeps one allocation for the life of the process; the leak
// checker is told so here, where every program that makes a request links it in.
extern "C" const char* __lsan_default_suppressions() { return "leak:libcrypto.so\n"; }
#endif

namespace eng::net {

const CurlLibrary* openCurlLibrary(const char* file, std::string* error) {
    SharedLibrary so(file);
    auto lib = std::make_unique<CurlLibrary>();
    so.bind(lib->global_init, "curl_global_init");
    so.bind(lib->easy_init, "curl_easy_init");
    so.bind(lib->easy_setopt, "curl_easy_setopt");
    so.bind(lib->easy_getinfo, "curl_easy_getinfo");
    so.bind(lib->easy_cleanup, "curl_easy_cleanup");
    so.bind(lib->easy_strerror, "curl_easy_strerror");
    so.bind(lib->multi_init, "curl_multi_init");
    so.bind(lib->multi_add_handle, "curl_multi_add_handle");
    so.bind(lib->multi_remove_handle, "curl_multi_remove_handle");
    so.bind(lib->multi_perform, "curl_multi_perform");
    so.bind(lib->multi_info_read, "curl_multi_info_read");
    so.bind(lib->multi_poll, "curl_multi_poll");
    so.bind(lib->multi_wakeup, "curl_multi_wakeup");
    so.bind(lib->multi_cleanup, "curl_multi_cleanup");
    if (!so.error().empty()) {
        if (error) {
            *error = "HTTP is unavailable: " + so.error();
            if (so.loaded()) *error += " (libcurl 7.68 or later is needed)";
        }
        return nullptr;
    }
    // Lives as long as the process, like the library, and stays reachable (kept here, never
    // destroyed: a client shut down at exit may still use it).
    static std::mutex* mutex = new std::mutex;
    static auto* opened = new std::deque<std::unique_ptr<CurlLibrary>>;
    std::lock_guard lock(*mutex);
    opened->push_back(std::move(lib));
    return opened->back().get();
}

const CurlLibrary* curl(std::string* error) {
    static std::once_flag once;
    static const CurlLibrary* lib = nullptr;
    static std::string why;
    std::call_once(once, [] {
        lib = openCurlLibrary("libcurl.so.4", &why);
        if (lib && lib->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            why = "HTTP is unavailable: libcurl could not be initialised";
            lib = nullptr;
        }
    });
    if (!lib && error) *error = why;
    return lib;
}

}  // namespace eng::net
