#pragma once
// libcurl, opened with dlopen on the first transfer instead of at program load: the library and its
// two dozen dependencies (TLS, Kerberos, LDAP, SSH, ...) cost the start-up several milliseconds, and
// nothing before the first frame needs the network. The curl headers still give the types.
#include <curl/curl.h>

#include <string>

namespace eng::net {

// The libcurl functions the HTTP client calls.
struct CurlLibrary {
    CURLcode (*global_init)(long flags) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    CURLM* (*multi_init)() = nullptr;
    CURLMcode (*multi_add_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_perform)(CURLM*, int* running) = nullptr;
    CURLMsg* (*multi_info_read)(CURLM*, int* queued) = nullptr;
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd extra[], unsigned extraCount, int timeoutMs, int* ready) = nullptr;
    CURLMcode (*multi_wakeup)(CURLM*) = nullptr;
    CURLMcode (*multi_cleanup)(CURLM*) = nullptr;
};

// Opens the shared library `file` (kept open for the process) and resolves every function; nullptr
// with `error` saying what is missing otherwise. Does not call curl_global_init.
const CurlLibrary* openCurlLibrary(const char* file, std::string* error);

// libcurl.so.4, opened and globally initialised once per process on whichever thread asks first;
// later calls return the same result at once. Nullptr (and the reason in `error`) when it cannot be
// loaded: every transfer then fails with that reason.
const CurlLibrary* curl(std::string* error = nullptr);

}  // namespace eng::net
