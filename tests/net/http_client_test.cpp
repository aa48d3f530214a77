#include "engine/net/http_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace fs = std::filesystem;
using eng::HttpClient;
using eng::HttpOptions;
using eng::HttpResult;

namespace {

// A one-file HTTP/1.1 server on 127.0.0.1 with canned answers, one thread per connection.
class TinyServer {
public:
    struct Route {
        int status = 200;
        std::string contentType = "text/plain";
        std::string body;
        double delaySeconds = 0;  // before answering
        bool sendLength = true;
        std::string extraHeaders;
    };
    static Route answer(int status, std::string type, std::string body, double delay = 0, bool sendLength = true,
                        std::string extraHeaders = {}) {
        return {status, std::move(type), std::move(body), delay, sendLength, std::move(extraHeaders)};
    }

    explicit TinyServer(std::map<std::string, Route> routes) : routes_(std::move(routes)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0) return;
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~TinyServer() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        stopped_.notify_all();
        if (acceptor_.joinable()) acceptor_.join();
        for (auto& t : connections_) t.join();
        ::close(fd_);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }
    int requests() const { return requests_; }

private:
    void acceptLoop() {
        while (true) {
            {
                std::lock_guard lock(mutex_);
                if (stop_) return;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            connections_.emplace_back([this, c] { serve(c); });
        }
    }
    void serve(int c) {
        std::string req;
        char buf[4096];
        while (req.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            req.append(buf, static_cast<size_t>(n));
        }
        ++requests_;
        auto sp1 = req.find(' '), sp2 = req.find(' ', sp1 + 1);
        std::string path = sp1 == std::string::npos ? "" : req.substr(sp1 + 1, sp2 - sp1 - 1);
        Route route = answer(404, "text/plain", "not here");
        if (auto it = routes_.find(path); it != routes_.end()) route = it->second;
        if (route.delaySeconds > 0) {
            std::unique_lock lock(mutex_);
            stopped_.wait_for(lock, std::chrono::duration<double>(route.delaySeconds), [&] { return stop_; });
        }
        std::string head = "HTTP/1.1 " + std::to_string(route.status) + " X\r\nContent-Type: " + route.contentType +
                           "\r\nConnection: close\r\n" + route.extraHeaders;
        if (route.sendLength) head += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
        std::string all = head + "\r\n" + route.body;
        for (size_t off = 0; off < all.size();) {
            ssize_t n = ::send(c, all.data() + off, all.size() - off, MSG_NOSIGNAL);
            if (n <= 0) break;  // the client hung up (size cap, cancellation)
            off += static_cast<size_t>(n);
        }
        ::close(c);
    }

    std::map<std::string, Route> routes_;
    int fd_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> connections_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::atomic<int> requests_{0};
};

const std::string kJson = R"({"ads_freq_interstitial": "4"})";
const std::string kHuge(9 * 1024 * 1024, 'x');

std::string pngBytes() {
    auto t = eng::Texture::create(5, 3, eng::Color::rgba8(0, 128, 255, 255));
    return t->encodePng();
}

class HttpTest : public ::testing::Test {
protected:
    HttpTest()
        : server({
              {"/json", TinyServer::answer(200, "application/json", kJson)},
              {"/huge", TinyServer::answer(200, "text/plain", kHuge)},
              {"/huge-unsized", TinyServer::answer(200, "text/plain", kHuge, 0, false)},
              {"/slow", TinyServer::answer(200, "text/plain", "late", 5)},
              {"/pic.png", TinyServer::answer(200, "image/png", pngBytes())},
              {"/to-file", TinyServer::answer(302, "text/plain", "", 0, true, "Location: file:///etc/hostname\r\n")},
          }) {}
    void SetUp() override { eng::Log::setEcho(false); }
    void TearDown() override { eng::Log::setEcho(true); }

    // Runs frames until `done` holds, for at most a few seconds of real time (the network is real).
    template <typename Pred>
    bool stepUntil(Pred done, double seconds = 8) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            stepping = true;
            e.step(0.01);
            stepping = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    TinyServer server;
    eng::Engine e;
    bool stepping = false;
    std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(HttpTest, AnswersArriveOnTheMainThreadDuringAFrame) {
    struct Case {
        const char* name;
        std::string url;
        HttpOptions options;
        bool ok;
        long status;
        const char* error;  // fragment
        std::string body;
    };
    HttpOptions shortTimeout;
    shortTimeout.totalTimeoutSeconds = 0.3;
    HttpOptions tinyCap;
    tinyCap.maxBodyBytes = 4;
    const std::vector<Case> cases = {
        {"json", server.url("/json"), {}, true, 200, "", kJson},
        {"missing", server.url("/nothing"), {}, false, 404, "HTTP 404", "not here"},
        {"huge", server.url("/huge"), {}, false, 200, "response too large", ""},
        {"huge without length", server.url("/huge-unsized"), {}, false, 200, "response too large", ""},
        {"over a small cap", server.url("/json"), tinyCap, false, 200, "response too large", ""},
        {"slow", server.url("/slow"), shortTimeout, false, 0, "timed out", ""},
        {"redirect to a file", server.url("/to-file"), {}, false, 302, "", ""},
    };
    HttpClient client;
    std::map<std::string, HttpResult> got;
    for (const auto& c : cases) {
        client.get(c.url, c.options, [&, name = std::string(c.name)](const HttpResult& r) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            EXPECT_TRUE(stepping);
            got[name] = r;
        });
    }
    EXPECT_EQ(client.pendingCount(), cases.size());
    ASSERT_TRUE(stepUntil([&] { return got.size() == cases.size(); }));
    EXPECT_EQ(client.pendingCount(), 0u);
    for (const auto& c : cases) {
        const HttpResult& r = got[c.name];
        EXPECT_EQ(r.ok, c.ok) << c.name << ": " << r.error;
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
        if (!c.ok) {
            EXPECT_FALSE(r.error.empty()) << c.name;
        }
        if (!c.body.empty()) {
            EXPECT_EQ(r.body, c.body) << c.name;
        }
        EXPECT_LE(r.body.size(), c.options.maxBodyBytes) << c.name;
    }
    EXPECT_EQ(got["json"].contentType, "application/json");
}

TEST_F(HttpTest, FileAddresses) {
    fs::path file = fs::temp_directory_path() / ("ws-http-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << kJson;
    HttpClient client;
    HttpResult found, missing;
    int calls = 0;
    client.get("file://" + file.string(), [&](const HttpResult& r) { found = r, ++calls; });
    client.get("file://" + file.string() + ".none", [&](const HttpResult& r) { missing = r, ++calls; });
    ASSERT_TRUE(stepUntil([&] { return calls == 2; }));
    EXPECT_TRUE(found.ok) << found.error;
    EXPECT_EQ(found.body, kJson);
    EXPECT_EQ(found.contentType, "application/json");
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.empty());
    fs::remove(file);
}

TEST_F(HttpTest, OtherSchemesFailWithoutTouchingTheNetwork) {
    const std::string port = std::to_string(server.port());
    const std::vector<std::string> urls = {"ftp://127.0.0.1:" + port + "/json", "gopher://127.0.0.1:" + port + "/",
                                           "dict://127.0.0.1:" + port + "/", "127.0.0.1:" + port + "/json", ""};
    HttpClient client;
    std::vector<HttpResult> got;
    for (auto& u : urls) client.get(u, [&](const HttpResult& r) { got.push_back(r); });
    EXPECT_TRUE(got.empty());  // never answered inside get()
    stepping = true;
    e.step(0.01);
    stepping = false;
    ASSERT_EQ(got.size(), urls.size());
    for (auto& r : got) {
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("not allowed"), std::string::npos) << r.url;
    }
    EXPECT_EQ(server.requests(), 0);
    EXPECT_FALSE(HttpClient::fetch("ftp://127.0.0.1:" + port + "/json").ok);
    EXPECT_EQ(server.requests(), 0);
}

TEST_F(HttpTest, DownloadedPicturesAreDecoded) {
    HttpClient client;
    std::shared_ptr<eng::Texture> pic, notPic = eng::Texture::create(1, 1);
    HttpResult notPicResult;
    int calls = 0;
    client.downloadTexture(server.url("/pic.png"), [&](std::shared_ptr<eng::Texture> t, const HttpResult& r) {
        EXPECT_TRUE(r.ok) << r.error;
        pic = std::move(t);
        ++calls;
    });
    client.downloadTexture(server.url("/json"), [&](std::shared_ptr<eng::Texture> t, const HttpResult& r) {
        notPic = std::move(t);
        notPicResult = r;
        ++calls;
    });
    ASSERT_TRUE(stepUntil([&] { return calls == 2; }));
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->width(), 5);
    EXPECT_EQ(pic->height(), 3);
    EXPECT_EQ(pic->surface()->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32));
    EXPECT_FALSE(notPic);
    EXPECT_FALSE(notPicResult.ok);
    EXPECT_NE(notPicResult.error.find("not a picture"), std::string::npos);
}

TEST_F(HttpTest, CancelledRequestsNeverCallBack) {
    HttpClient client;
    bool cancelledCalled = false, controlCalled = false;
    auto id = client.get(server.url("/json"), [&](const HttpResult&) { cancelledCalled = true; });
    client.get(server.url("/json"), [&](const HttpResult&) { controlCalled = true; });
    client.cancel(id);
    EXPECT_EQ(client.pendingCount(), 1u);
    ASSERT_TRUE(stepUntil([&] { return controlCalled; }));
    e.stepFrames(3);
    EXPECT_FALSE(cancelledCalled);
}

TEST_F(HttpTest, DestroyingTheClientAbortsTransfersInFlight) {
    bool called = false;
    auto client = std::make_unique<HttpClient>();
    client->get(server.url("/slow"), [&](const HttpResult&) { called = true; });
    client->get(server.url("/slow"), [&](const HttpResult&) { called = true; });
    ASSERT_TRUE(stepUntil([&] { return server.requests() == 2; }));
    auto start = std::chrono::steady_clock::now();
    client.reset();  // the server would answer only after 5 s
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    e.stepFrames(3);
    EXPECT_FALSE(called);
}

TEST_F(HttpTest, AnswersForAGoneEngineAreDropped) {
    HttpClient client;
    bool called = false;
    {
        eng::Engine other;
        client.get(server.url("/json"), [&](const HttpResult&) { called = true; });
        EXPECT_EQ(client.pendingCount(), 1u);
    }
    EXPECT_EQ(client.pendingCount(), 0u);
    // The outer engine is current again and gets its own answers, never the gone engine's.
    bool mine = false;
    client.get(server.url("/json"), [&](const HttpResult&) { mine = true; });
    ASSERT_TRUE(stepUntil([&] { return mine; }));
    e.stepFrames(3);
    EXPECT_FALSE(called);
}

TEST(HttpFetch, BlockingFetchForTools) {
    TinyServer server({{"/json", TinyServer::answer(200, "application/json", kJson)}});
    HttpResult r = HttpClient::fetch(server.url("/json"));
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.body, kJson);
}

}  // namespace
