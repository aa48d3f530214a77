/*
 * Exercises the remote configuration service directly, against a local stub server. Values pass
 * through separate stages: defaults are set, a fetch brings in new ones, and only activation makes
 * these visible to GetValue. The tests also cover failed fetches, cache age and refused addresses.
 * The service is a shared instance, so the order of calls within a test matters.
 */
#include "startup_fixture.h"
#include "tests/support/http_stub_server.h"

namespace fb = platform::firebase;

namespace {

using wstest::StubServer;

class RemoteConfigService : public StartupTest {
protected:
    // Frames until the task has finished (answers come from the HTTP workers).
    template <typename T>
    bool finish(const platform::Task<T>& task) {
        // Steps the engine while it waits. The result must be asserted before the task is read, as
        // it is false if the task never completed.
        return stepUntil([&] { return task.isCompleted(); });
    }
    fb::RemoteConfig& rc = fb::RemoteConfig::DefaultInstance();
};

}  // namespace

TEST_F(RemoteConfigService, DefaultsAreTextAndActivatedValuesWin) {
    auto d = rc.SetDefaultsAsync({{"n", 4}, {"b", true}, {"s", "x"}, {"f", 0.5}});
    ASSERT_TRUE(finish(d));
    EXPECT_EQ(rc.GetValue("n").StringValue(), "4");
    EXPECT_EQ(rc.GetValue("b").StringValue(), "true");
    EXPECT_EQ(rc.GetValue("f").StringValue(), "0.5");
    // An unknown key yields empty text, not an error; only Source tells it apart from a key whose
    // value is empty.
    EXPECT_EQ(rc.GetValue("missing").StringValue(), "");
    EXPECT_EQ(rc.GetValue("missing").Source, fb::ValueSource::StaticValue);

    StubServer server({{"/a", {200, R"({"n": "9", "num": 3, "obj": {"k": 1}})"}}, {"/bad", {200, "oops"}}});
    eng::Settings::set("remoteConfigUrl", server.url("/a"));
    auto f = rc.FetchAsync(0);
    ASSERT_TRUE(finish(f));
    EXPECT_TRUE(f.isCompletedSuccessfully());
    EXPECT_EQ(rc.GetValue("n").StringValue(), "4");  // not yet activated
    auto a = rc.ActivateAsync();
    ASSERT_TRUE(finish(a));
    EXPECT_TRUE(a.result());
    EXPECT_EQ(rc.GetValue("n").StringValue(), "9");
    EXPECT_EQ(rc.GetValue("num").StringValue(), "3");
    // Values need not be strings on the server: the number 3 reads as "3" and a nested object as
    // its compact JSON text.
    EXPECT_EQ(rc.GetValue("obj").StringValue(), R"({"k":1})");
    EXPECT_EQ(rc.GetValue("s").StringValue(), "x");  // defaults fill what the server leaves out

    // A later fetch that fails leaves the activated values in place.
    eng::Settings::set("remoteConfigUrl", server.url("/bad"));
    auto f2 = rc.FetchAsync(0);
    ASSERT_TRUE(finish(f2));
    EXPECT_TRUE(f2.isFaulted());
    EXPECT_FALSE(rc.lastFetchError().empty());
    auto a2 = rc.ActivateAsync();
    ASSERT_TRUE(finish(a2));
    // False here means there was nothing new to activate, since the last fetch failed; "n" keeps
    // the "9" activated earlier.
    EXPECT_FALSE(a2.result());
    EXPECT_EQ(rc.GetValue("n").StringValue(), "9");
}

TEST_F(RemoteConfigService, CacheExpirationZeroAlwaysFetches) {
    StubServer server({{"/a", {200, R"({"n": "1"})"}}});
    eng::Settings::set("remoteConfigUrl", server.url("/a"));
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(finish(rc.FetchAsync(0)));
    EXPECT_EQ(server.requests(), 2);
    // The argument is the greatest age in seconds at which the last fetch still counts. It was
    // made moments ago, well under 3600, so the server's count stays at 2.
    ASSERT_TRUE(finish(rc.FetchAsync(3600)));
    EXPECT_EQ(server.requests(), 2);  // young enough: served from the cache
}

TEST_F(RemoteConfigService, OnlyWebAndFileAddressesAreFetched) {
    eng::Settings::set("remoteConfigUrl", "ftp://127.0.0.1/config");
    auto f = rc.FetchAsync(0);
    // A refused address still completes the task, as faulted, so a caller waiting for completion
    // is not left hanging. An empty address ends the same way.
    ASSERT_TRUE(finish(f));
    EXPECT_TRUE(f.isFaulted());
    eng::Settings::set("remoteConfigUrl", "");
    auto g = rc.FetchAsync(0);
    ASSERT_TRUE(finish(g));
    EXPECT_TRUE(g.isFaulted());
}
