/*
 * Runs the HTTP client against a stub server inside the test process, so real transfers are
 * exercised without an outside network. Requests are queued with get() or downloadTexture(), and
 * their callbacks arrive only while an engine steps, so the fixture pumps frames until the
 * expected answers are in. Around each step it raises a flag that callbacks can check to prove
 * when they ran. The tests cover results and limits, allowed schemes, picture decoding, and what
 * happens to pending requests when they are cancelled or when their client or engine goes away.
 * The blocking fetch() is the exception and needs no engine.
 */
#include "engine/net/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "tests/support/http_stub_server.h"

namespace fs = std::filesystem;
using eng::HttpClient;
using eng::HttpOptions;
using eng::HttpResult;

namespace {

using TinyServer = wstest::StubServer;

const std::string kJson = R"({"ads_freq_interstitial": "4"})";
// 9 MiB, more than the default body cap, so requests with default options must refuse it.
const std::string kHuge(9 * 1024 * 1024, 'x');

// Width and height differ so that swapped dimensions would show.
std::string pngBytes() {
    auto t = eng::Texture::create(5, 3, eng::Color::rgba8(0, 128, 255, 255));
    return t->encodePng();
}

class HttpTest : public ::testing::Test {
protected:
    // One route per behaviour: /huge-unsized sends the big body without announcing its length,
    // /slow holds its answer for 5 s, and /to-file redirects from HTTP to a local file.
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
        // The limit is real time, not engine time, because the transfers do not follow the
        // simulated clock. On false the caller's ASSERT ends the test.
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            // True only while step() runs, so a callback made from get() or between frames would
            // see false.
            stepping = true;
            e.step(0.01);
            stepping = false;
            // Gives the transfers real time to progress instead of spinning through frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    TinyServer server;
    eng::Engine e;
    bool stepping = false;
    // Taken when the fixture is constructed, on the thread that also runs the test body.
    std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(HttpTest, AnswersArriveOnTheMainThreadDuringAFrame) {
    struct Case {
        const char* name;
        std::string url;
        HttpOptions options;
        bool ok;
        long status;
        // An empty fragment is found in any string, so for the redirect case only the later check
        // for a non-empty error counts.
        const char* error;  // fragment
        std::string body;
    };
    HttpOptions shortTimeout;
    // Far below the 5 s the /slow route waits, so the client gives up first and the status stays
    // 0.
    shortTimeout.totalTimeoutSeconds = 0.3;
    HttpOptions tinyCap;
    // The JSON body is 30 bytes, so a cap of 4 is passed even by this small answer.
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
        // The name is copied into the callback, since answers may come in any order and each must
        // be filed under its own case.
        client.get(c.url, c.options, [&, name = std::string(c.name)](const HttpResult& r) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            EXPECT_TRUE(stepping);
            got[name] = r;
        });
    }
    // Nothing can have been delivered yet because no frame has run, so all requests are still
    // pending.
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
        // An empty expected body means "not compared"; the size check below still applies to it.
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
    // The same path with ".none" added does not exist, so the failure comes from the missing file
    // and not from the scheme.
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
    // The addresses point at the stub's real port, so an attempted request could show up in its
    // count.
    const std::string port = std::to_string(server.port());
    const std::vector<std::string> urls = {"ftp://127.0.0.1:" + port + "/json", "gopher://127.0.0.1:" + port + "/",
                                           "dict://127.0.0.1:" + port + "/", "127.0.0.1:" + port + "/json", ""};
    HttpClient client;
    std::vector<HttpResult> got;
    for (auto& u : urls) client.get(u, [&](const HttpResult& r) { got.push_back(r); });
    EXPECT_TRUE(got.empty());  // never answered inside get()
    // A single frame is enough, with no waiting, because the refusal needs no transfer.
    stepping = true;
    e.step(0.01);
    stepping = false;
    ASSERT_EQ(got.size(), urls.size());
    for (auto& r : got) {
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("not allowed"), std::string::npos) << r.url;
    }
    EXPECT_EQ(server.requests(), 0);
    // The blocking call applies the same scheme rule.
    EXPECT_FALSE(HttpClient::fetch("ftp://127.0.0.1:" + port + "/json").ok);
    EXPECT_EQ(server.requests(), 0);
}

TEST_F(HttpTest, DownloadedPicturesAreDecoded) {
    HttpClient client;
    // notPic starts out non-null, so finding it null later proves that the callback handed over a
    // null texture.
    std::shared_ptr<eng::Texture> pic, notPic = eng::Texture::create(1, 1);
    HttpResult notPicResult;
    int calls = 0;
    client.downloadTexture(server.url("/pic.png"), [&](std::shared_ptr<eng::Texture> t, const HttpResult& r) {
        EXPECT_TRUE(r.ok) << r.error;
        pic = std::move(t);
        ++calls;
    });
    // The transfer itself succeeds with status 200; it is the failed decoding that turns the
    // result into an error.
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
    // A second request to the same route acts as the control: once it has answered, the cancelled
    // one has had a comparable chance to arrive.
    client.get(server.url("/json"), [&](const HttpResult&) { controlCalled = true; });
    client.cancel(id);
    // Cancelling takes the request off the count at once, without a frame.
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
    // Waits until the server has seen both requests, so the client is destroyed with transfers
    // under way and not merely queued.
    ASSERT_TRUE(stepUntil([&] { return server.requests() == 2; }));
    auto start = std::chrono::steady_clock::now();
    client.reset();  // the server would answer only after 5 s
    // A destructor that waited for the answers would take about 5 s; 2 s leaves room for a slow
    // machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    e.stepFrames(3);
    EXPECT_FALSE(called);
}

TEST_F(HttpTest, AnswersForAGoneEngineAreDropped) {
    HttpClient client;
    bool called = false;
    {
        // While it lives, the inner engine is the current one, so the request belongs to it.
        eng::Engine other;
        client.get(server.url("/json"), [&](const HttpResult&) { called = true; });
        EXPECT_EQ(client.pendingCount(), 1u);
    }
    // The count falls from 1 to 0 as the inner engine is destroyed, although the client lives on
    // and no frame has run.
    EXPECT_EQ(client.pendingCount(), 0u);
    // The outer engine is current again and gets its own answers, never the gone engine's.
    bool mine = false;
    client.get(server.url("/json"), [&](const HttpResult&) { mine = true; });
    ASSERT_TRUE(stepUntil([&] { return mine; }));
    e.stepFrames(3);
    EXPECT_FALSE(called);
}

// Uses no fixture and no engine: fetch() returns the result directly instead of waiting for a
// frame.
TEST(HttpFetch, BlockingFetchForTools) {
    TinyServer server({{"/json", TinyServer::answer(200, "application/json", kJson)}});
    HttpResult r = HttpClient::fetch(server.url("/json"));
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.body, kJson);
}

}  // namespace
