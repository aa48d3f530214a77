#pragma once
// HTTP GET on worker threads (libcurl, loaded by the first worker that needs it: see
// engine/net/curl_library.h). Only http, https and file addresses are fetched. Results are
// handed to the main thread and run at the start of a frame of the engine that was current when the
// request was made; if that engine is gone by then, the result is dropped. The frame loop never
// waits on the network.
//
// Create, use and destroy a client on the main thread. Destroying it cancels what is queued and
// aborts transfers in flight at once; their callbacks never run.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/texture.h"

namespace eng {

class Engine;

struct HttpOptions {
    double connectTimeoutSeconds = 5;
    double totalTimeoutSeconds = 15;
    size_t maxBodyBytes = 8 * 1024 * 1024;
};

struct HttpResult {
    bool ok = false;          // the body arrived whole and the status (for http/https) is 2xx
    long status = 0;          // HTTP status; 0 for file addresses and when nothing was answered
    std::string body;         // bytes as received (also for error statuses)
    std::string error;        // why ok is false ("HTTP 404", "timed out ...", "response too large", ...)
    std::string contentType;  // from the response; for file addresses guessed from the extension
    std::string url;
};

using HttpRequestId = std::uint64_t;

class HttpClient {
public:
    using Callback = std::function<void(const HttpResult&)>;
    using TextureCallback = std::function<void(std::shared_ptr<Texture>, const HttpResult&)>;

    explicit HttpClient(int threads = 2);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // A client for the whole application, made on first use; shutdownShared() ends it.
    static HttpClient& shared();
    static void shutdownShared();

    HttpRequestId get(const std::string& url, Callback callback) {
        return get(url, HttpOptions{}, std::move(callback));
    }
    HttpRequestId get(const std::string& url, const HttpOptions& options, Callback callback);
    // Downloads a picture and decodes it (RGBA32) on the worker; the texture is null when it fails.
    HttpRequestId downloadTexture(const std::string& url, TextureCallback callback,
                                  const HttpOptions& options = HttpOptions{});
    // Drops a request: queued ones never start, transfers in flight are aborted. Its callback never runs.
    void cancel(HttpRequestId id);
    // Requests made and not yet delivered.
    size_t pendingCount() const;

    // One blocking fetch on the calling thread, for tools without a frame loop.
    static HttpResult fetch(const std::string& url, const HttpOptions& options = HttpOptions{});
    // Whether the address's scheme is one we fetch.
    static bool allowedUrl(const std::string& url);

private:
    struct Request;
    struct EngineHook;
    struct Worker;

    HttpRequestId submit(std::shared_ptr<Request> r);
    void workerLoop(Worker& w);
    void deliver(std::uint64_t engineId);  // main thread, at an engine's frame end
    void post(std::uint64_t engineId, std::shared_ptr<Request> r);
    std::uint64_t hookCurrentEngine();
    void engineGone(std::uint64_t engineId);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Request>> queue_;
    std::vector<std::shared_ptr<Request>> active_;
    std::vector<std::shared_ptr<Request>> done_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::atomic<bool> stopping_{false};
    HttpRequestId nextId_ = 0;

    struct Hooked {
        Engine* engine = nullptr;
        std::weak_ptr<EngineHook> hook;
        std::uint64_t token = 0;
    };
    // Main thread only: the engines we deliver to, and the requests whose callback is still due
    // (request id -> engine id).
    std::map<std::uint64_t, Hooked> engines_;
    std::map<HttpRequestId, std::uint64_t> pending_;
    std::uint64_t nextEngineId_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace eng
