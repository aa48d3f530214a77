#include "engine/net/curl_library.h"

#include <dlfcn.h>

#include <deque>
#include <memory>
#include <mutex>

namespace eng::net {

const CurlLibrary* openCurlLibrary(const char* file, std::string* error) {
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        if (error) *error = std::string("HTTP is unavailable: cannot load ") + file + " (" + (why ? why : "not found") + ")";
        return nullptr;
    }
    auto lib = std::make_unique<CurlLibrary>();
    std::string missing;
    auto bind = [&](auto& fn, const char* name) {
        void* p = dlsym(handle, name);
        if (!p && !missing.empty()) missing += ", ";
        if (!p) missing += name;
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
    };
    bind(lib->global_init, "curl_global_init");
    bind(lib->easy_init, "curl_easy_init");
    bind(lib->easy_setopt, "curl_easy_setopt");
    bind(lib->easy_getinfo, "curl_easy_getinfo");
    bind(lib->easy_cleanup, "curl_easy_cleanup");
    bind(lib->easy_strerror, "curl_easy_strerror");
    bind(lib->multi_init, "curl_multi_init");
    bind(lib->multi_add_handle, "curl_multi_add_handle");
    bind(lib->multi_remove_handle, "curl_multi_remove_handle");
    bind(lib->multi_perform, "curl_multi_perform");
    bind(lib->multi_info_read, "curl_multi_info_read");
    bind(lib->multi_poll, "curl_multi_poll");
    bind(lib->multi_wakeup, "curl_multi_wakeup");
    bind(lib->multi_cleanup, "curl_multi_cleanup");
    if (!missing.empty()) {
        if (error) *error = std::string("HTTP is unavailable: ") + file + " lacks " + missing + " (libcurl 7.68 or later is needed)";
        dlclose(handle);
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
