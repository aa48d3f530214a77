/*
 * Moves HTTP GETs from the main thread to worker threads and brings the answers back through the
 * engine that was current at the request. submit() notes the request in pending_ and queues it; a
 * worker moves it through active_ to done_; deliver(), run at that engine's frame end, posts it to
 * the engine, and the posted task calls the callback. mutex_ guards the three lists, while
 * pending_ and engines_ belong to the main thread and need no lock. A request missing from
 * pending_ is never answered, which is how cancelling works at any stage. An EngineHook held by
 * the engine's handler tells the client when that engine goes away.
 */
#include "engine/net/http_client.h"

#include <algorithm>
#include <cctype>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/net/curl_library.h"

namespace eng {

// Shared by the lists, the worker and the posted task, so a request dropped from one stays valid
// for the others. The main thread fills in the inputs before queueing; the worker writes result
// and texture under mutex_ just before the move to done_.
struct HttpClient::Request {
    HttpRequestId id = 0;
    std::string url;
    HttpOptions options;
    Callback callback;
    TextureCallback textureCallback;
    bool decodeTexture = false;
    std::uint64_t engineId = 0;
    Worker* worker = nullptr;  // while in flight
    // Atomic because the transfer polls it without holding mutex_.
    std::atomic<bool> cancelled{false};
    HttpResult result;
    std::shared_ptr<Texture> texture;
};

struct HttpClient::Worker {
    std::thread thread;
    // Made by the worker itself before its first transfer (libcurl is loaded there); read by the
    // main thread to cut a wait short.
    std::atomic<CURLM*> multi{nullptr};
};

// Sits in an engine's end-of-frame handler; its destruction means that engine is gone (or we let go).
struct HttpClient::EngineHook {
    HttpClient* client = nullptr;
    std::uint64_t engineId = 0;
    // client is null when the client let go first; otherwise the engine is dropping its handlers,
    // and engineGone() must forget it without calling into it.
    ~EngineHook() {
        if (client) client->engineGone(engineId);
    }
};

namespace {

using net::CurlLibrary;

// Wakes a worker blocked in curl_multi_poll, if it has started using libcurl.
void wakeUp(const std::atomic<CURLM*>& multi) {
    // A null handle means the worker has no transfer to interrupt. A set one means libcurl is
    // already loaded, so curl() returns at once and the main thread never pays for the loading.
    if (CURLM* m = multi.load())
        if (const CurlLibrary* lib = net::curl()) lib->multi_wakeup(m);
}

std::string schemeOf(const std::string& url) {
    auto colon = url.find("://");
    if (colon == std::string::npos) return {};
    std::string s = url.substr(0, colon);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string guessType(const std::string& url) {
    auto dot = url.rfind('.');
    std::string ext = dot == std::string::npos ? "" : url.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "json") return "application/json";
    if (ext == "xml") return "application/xml";
    if (ext == "png") return "image/png";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "txt") return "text/plain";
    return "application/octet-stream";
}

struct Sink {
    std::string* body;
    size_t max;
    bool tooLarge = false;
};

// libcurl calls this for each piece of the body; returning a count other than the one offered
// makes it fail the transfer. With a limit of 100 and 90 bytes held, a piece of 10 is taken and a
// piece of 11 is refused whole.
size_t writeBody(char* data, size_t size, size_t n, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t bytes = size * n;
    if (sink->body->size() + bytes > sink->max) {
        sink->tooLarge = true;
        return 0;  // aborts the transfer
    }
    sink->body->append(data, bytes);
    return bytes;
}

// One GET on `multi`, polling `aborted` between waits (curl_multi_wakeup cuts a wait short).
template <typename Abort>
HttpResult transfer(const CurlLibrary& c, const std::string& url, const HttpOptions& options, CURLM* multi,
                    Abort aborted) {
    HttpResult res;
    res.url = url;
    std::string scheme = schemeOf(url);
    CURL* easy = c.easy_init();
    if (!easy) {
        res.error = "could not start the transfer";
        return res;
    }
    char errbuf[CURL_ERROR_SIZE] = {0};
    Sink sink{&res.body, options.maxBodyBytes};
    c.easy_setopt(easy, CURLOPT_URL, url.c_str());
    c.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    c.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");  // a redirect never reaches local files
    c.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    c.easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    // Transfers run off the main thread, where libcurl must not use signals for its timeouts.
    c.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    c.easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // Seconds become whole milliseconds: 0.5 gives 500. Anything under 0.001 becomes 0, which
    // libcurl takes as its default connect limit here and as no limit at all for the total below.
    c.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutSeconds * 1000));
    c.easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeoutSeconds * 1000));
    // Lets libcurl refuse early when the size is announced; writeBody() enforces the same limit on
    // what arrives.
    c.easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    c.easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeBody);
    c.easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    c.easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
    c.easy_setopt(easy, CURLOPT_USERAGENT, "Wordsight/1.0");

    c.multi_add_handle(multi, easy);
    CURLcode code = CURLE_OK;
    bool finished = false, cancelled = false;
    while (!finished) {
        int running = 0;
        if (c.multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        // The result has to be read from the message queue: multi_perform reports only the state
        // of the handle, not how this transfer ended.
        while (CURLMsg* msg = c.multi_info_read(multi, &queued))
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                code = msg->data.result;
                finished = true;
            }
        if (finished) break;
        if (aborted()) {
            cancelled = true;
            break;
        }
        // Sleeps until there is network activity, a wake-up or 200 ms have passed, so an abort is
        // noticed soon even without a wake-up. A wake-up sent just before the call is not lost: it
        // makes this poll return at once.
        c.multi_poll(multi, nullptr, 0, 200, nullptr);
        if (aborted()) {
            cancelled = true;
            break;
        }
    }

    // The order matters: a body refused by writeBody() ends as a write error in code, so tooLarge
    // is tested before the general case to give the real reason.
    if (cancelled) {
        res.error = "cancelled";
    } else if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        res.error = "response too large";
    } else if (code != CURLE_OK) {
        // libcurl leaves the buffer empty when it has no details; the general text for the code
        // stands in.
        std::string detail = errbuf[0] ? errbuf : c.easy_strerror(code);
        res.error = code == CURLE_OPERATION_TIMEDOUT ? "timed out: " + detail : detail;
    }
    if (!cancelled) {
        long status = 0;
        c.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        // The string belongs to the easy handle, so it is copied into the result before the
        // cleanup below.
        char* type = nullptr;
        c.easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type);
        if (scheme != "file") {
            res.status = status;
            if (type) res.contentType = type;
        } else if (code == CURLE_OK) {
            res.contentType = guessType(url);
        }
        // A transfer that ends well may still carry an error status: 204 is ok, 404 becomes "HTTP
        // 404" with its body kept.
        if (code == CURLE_OK && res.error.empty()) {
            if (scheme == "file" || (status >= 200 && status < 300)) {
                res.ok = true;
            } else {
                res.error = "HTTP " + std::to_string(status);
            }
        }
    }
    // Drops the part received before the limit was hit. The text must match the one set above.
    if (!res.ok && res.error == "response too large") res.body.clear();
    // The easy handle leaves the multi handle before it is freed. The multi handle stays with the
    // caller, so a worker's next request can reuse its open connections.
    c.multi_remove_handle(multi, easy);
    c.easy_cleanup(easy);
    return res;
}

}  // namespace

bool HttpClient::allowedUrl(const std::string& url) {
    std::string s = schemeOf(url);
    return s == "http" || s == "https" || s == "file";
}

HttpResult HttpClient::fetch(const std::string& url, const HttpOptions& options) {
    if (!allowedUrl(url)) {
        HttpResult r;
        r.url = url;
        r.error = "address not allowed (only http, https and file): " + url;
        return r;
    }
    std::string error;
    const CurlLibrary* lib = net::curl(&error);
    CURLM* multi = lib ? lib->multi_init() : nullptr;
    if (!multi) {
        HttpResult r;
        r.url = url;
        r.error = lib ? "could not start the transfer" : error;
        return r;
    }
    // Nothing can abort this one: it ends by finishing, failing or reaching the timeouts in
    // options.
    HttpResult r = transfer(*lib, url, options, multi, [] { return false; });
    lib->multi_cleanup(multi);
    return r;
}

HttpClient::HttpClient(int threads) {
    // Zero or a negative count still gives one worker, as the queue would otherwise never be
    // served.
    threads = std::max(1, threads);
    for (int i = 0; i < threads; ++i) workers_.push_back(std::make_unique<Worker>());
    for (auto& w : workers_) w->thread = std::thread([this, wp = w.get()] { workerLoop(*wp); });
}

HttpClient::~HttpClient() {
    alive_.reset();  // results already handed to an engine are dropped
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that a worker between testing the wait condition and falling
        // asleep cannot miss the notification.
        stopping_ = true;
        queue_.clear();
        for (auto& r : active_) r->cancelled = true;
        done_.clear();
    }
    wake_.notify_all();
    // A worker that makes its handle after this loop still sees stopping_ before it takes a
    // request, so the joins below do not wait for a new transfer.
    for (auto& w : workers_) wakeUp(w->multi);
    for (auto& w : workers_)
        if (w->thread.joinable()) w->thread.join();
    // Freed only after the joins, since a worker uses its handle until it returns. A set handle
    // proves curl() is not null.
    for (auto& w : workers_)
        if (CURLM* m = w->multi.load()) net::curl()->multi_cleanup(m);
    for (auto& [id, h] : engines_)
        if (auto hook = h.hook.lock()) {
            // Cleared before the handler is removed: the hook's destructor would otherwise call
            // engineGone(), which erases from the map this loop is walking.
            hook->client = nullptr;
            h.engine->onEndOfFrame.remove(h.token);
        }
}

namespace {
std::unique_ptr<HttpClient>& sharedClient() {
    static std::unique_ptr<HttpClient> client;
    return client;
}
}  // namespace

HttpClient& HttpClient::shared() {
    auto& c = sharedClient();
    if (!c) c = std::make_unique<HttpClient>();
    return *c;
}

void HttpClient::shutdownShared() { sharedClient().reset(); }

HttpRequestId HttpClient::get(const std::string& url, const HttpOptions& options, Callback callback) {
    auto r = std::make_shared<Request>();
    r->url = url;
    r->options = options;
    r->callback = std::move(callback);
    return submit(std::move(r));
}

HttpRequestId HttpClient::downloadTexture(const std::string& url, TextureCallback callback,
                                          const HttpOptions& options) {
    auto r = std::make_shared<Request>();
    r->url = url;
    r->options = options;
    r->textureCallback = std::move(callback);
    r->decodeTexture = true;
    return submit(std::move(r));
}

HttpRequestId HttpClient::submit(std::shared_ptr<Request> r) {
    // Without an engine there is no frame to answer in, so the callback never runs. Ids start at
    // 1, so 0 never names a request.
    if (!Engine::hasCurrent()) {
        Log::warning("HttpClient: no engine is running; request for " + r->url + " dropped");
        return 0;
    }
    r->id = ++nextId_;
    r->engineId = hookCurrentEngine();
    pending_[r->id] = r->engineId;
    // Copied now because r is moved away before the return.
    HttpRequestId id = r->id;
    if (!allowedUrl(r->url)) {
        // Refused without touching the network, and still answered on the main thread.
        r->result.url = r->url;
        r->result.error = "address not allowed (only http, https and file): " + r->url;
        std::uint64_t engineId = r->engineId;
        post(engineId, std::move(r));
        return id;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(r));
    }
    wake_.notify_one();
    Engine::current().requestFrame();
    return id;
}

void HttpClient::cancel(HttpRequestId id) {
    // Unknown, answered and already cancelled ids stop here. For a result already posted to the
    // engine this erase is enough: the posted task finds no entry and skips the callback.
    if (!pending_.erase(id)) return;
    std::lock_guard lock(mutex_);
    auto match = [id](const std::shared_ptr<Request>& r) { return r->id == id; };
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(), match), queue_.end());
    done_.erase(std::remove_if(done_.begin(), done_.end(), match), done_.end());
    for (auto& r : active_)
        if (r->id == id) {
            r->cancelled = true;
            if (r->worker) wakeUp(r->worker->multi);
        }
}

size_t HttpClient::pendingCount() const { return pending_.size(); }

void HttpClient::workerLoop(Worker& w) {
    struct TlsCleanup {
        ~TlsCleanup() { SDL_TLSCleanup(); }  // SDL keeps per-thread error text for the decoder
    } tlsCleanup;
    const CurlLibrary* lib = nullptr;
    std::string unavailable;
    while (true) {
        std::shared_ptr<Request> r;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
        }
        // Done without holding mutex_, so submit() is not held up while libcurl loads. A failure
        // is remembered in unavailable, and this worker answers its later requests with that
        // reason instead of trying again.
        if (!lib && unavailable.empty()) {
            // First request for this worker: libcurl is loaded here, off the main thread.
            lib = net::curl(&unavailable);
            CURLM* m = lib ? lib->multi_init() : nullptr;
            if (lib && !m) unavailable = "could not start the transfer";
            w.multi = m;
        }
        {
            std::unique_lock lock(mutex_);
            if (stopping_) return;
            if (queue_.empty()) continue;  // another worker took it meanwhile
            r = std::move(queue_.front());
            queue_.pop_front();
            // Set under the lock together with the entry in active_, so cancel() and engineGone()
            // know whose wait to cut short.
            r->worker = &w;
            active_.push_back(r);
        }
        HttpResult res;
        if (CURLM* m = w.multi.load()) {
            res = transfer(*lib, r->url, r->options, m, [&] { return stopping_ || r->cancelled; });
        } else {
            res.url = r->url;
            res.error = unavailable;
        }
        std::shared_ptr<Texture> texture;
        // Decoding happens before the lock is taken again, so a large picture does not block the
        // main thread or the other workers.
        if (r->decodeTexture && res.ok) {
            std::string error;
            texture = Texture::decode(res.body.data(), res.body.size(), r->url, &error);
            if (!texture) {
                res.ok = false;
                res.error = "not a picture: " + error;
            }
        }
        std::lock_guard lock(mutex_);
        active_.erase(std::remove(active_.begin(), active_.end(), r), active_.end());
        r->worker = nullptr;
        // Tested under the lock that cancel() holds, so a request cancelled during its transfer or
        // decoding never reaches done_. When stopping, the next wait returns at once and the loop
        // ends.
        if (stopping_ || r->cancelled) continue;
        r->result = std::move(res);
        r->texture = std::move(texture);
        done_.push_back(std::move(r));
    }
}

// --- main thread ---

void HttpClient::post(std::uint64_t engineId, std::shared_ptr<Request> r) {
    auto it = engines_.find(engineId);
    if (it == engines_.end()) return;
    // The task may outlive the client in the engine's queue; the weak pointer expires with alive_,
    // so the task tests it before touching any member.
    std::weak_ptr<bool> alive = alive_;
    it->second.engine->post([this, alive, r] {
        if (alive.expired() || !pending_.erase(r->id)) return;  // client gone or request cancelled
        if (r->decodeTexture) {
            if (r->textureCallback) r->textureCallback(r->texture, r->result);
        } else if (r->callback) {
            r->callback(r->result);
        }
    });
}

void HttpClient::deliver(std::uint64_t engineId) {
    std::vector<std::shared_ptr<Request>> ready;
    bool inFlight = false;
    {
        std::lock_guard lock(mutex_);
        auto mine = [engineId](const std::shared_ptr<Request>& r) { return r->engineId == engineId; };
        for (auto& r : done_)
            if (mine(r)) ready.push_back(r);
        done_.erase(std::remove_if(done_.begin(), done_.end(), mine), done_.end());
        // Counted under the same lock as the collection above: a request a worker is finishing is
        // seen either in active_ or in done_, never in neither.
        inFlight = std::any_of(queue_.begin(), queue_.end(), mine) || std::any_of(active_.begin(), active_.end(), mine);
    }
    for (auto& r : ready) post(engineId, std::move(r));
    // Keep frames coming while answers are due, so an idle loop picks them up.
    if (inFlight) engines_[engineId].engine->requestFrame();
}

std::uint64_t HttpClient::hookCurrentEngine() {
    Engine* e = &Engine::current();
    // An entry counts only while its hook lives. Requests carry the number rather than the
    // engine's address, which a later engine could reuse.
    for (auto& [id, h] : engines_)
        if (h.engine == e && !h.hook.expired()) return id;
    auto hook = std::make_shared<EngineHook>();
    hook->client = this;
    hook->engineId = ++nextEngineId_;
    Hooked h;
    h.engine = e;
    // Kept weak on purpose: the handler below holds the lasting reference, so the hook dies with
    // the engine's handlers and not with this map.
    h.hook = hook;
    h.token = e->onEndOfFrame.add([hook] {
        if (hook->client) hook->client->deliver(hook->engineId);
    });
    engines_[hook->engineId] = h;
    return hook->engineId;
}

void HttpClient::engineGone(std::uint64_t engineId) {
    engines_.erase(engineId);
    for (auto it = pending_.begin(); it != pending_.end();)
        it = it->second == engineId ? pending_.erase(it) : std::next(it);
    std::lock_guard lock(mutex_);
    auto mine = [engineId](const std::shared_ptr<Request>& r) { return r->engineId == engineId; };
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(), mine), queue_.end());
    done_.erase(std::remove_if(done_.begin(), done_.end(), mine), done_.end());
    // Requests in flight cannot be removed here, as a worker is using them; they are marked and
    // woken, and the worker drops them itself.
    for (auto& r : active_)
        if (mine(r)) {
            r->cancelled = true;
            if (r->worker) wakeUp(r->worker->multi);
        }
}

}  // namespace eng
