/*
 * Runs the whole start-up routine against a stub server, from the dependency check to the raised
 * FirebaseInitialized flag. A started FirstStart sets defaults, fetches, activates, saves the
 * level change to the preferences, reorders the episode and updates the promotion list, and the
 * tests follow this through log lines and results. They cover good answers, failing ones,
 * unavailable dependencies, a silent server and a later start without network. The remote
 * instance, the flag and the preferences outlive a start, so tests with several starts reset what
 * the next one must not inherit.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "startup_fixture.h"
#include "tests/support/http_stub_server.h"

using eng::LogLevel;
namespace fb = platform::firebase;

namespace {

using wstest::StubServer;

// The level change and the promotion are JSON documents carried as text inside JSON, hence the
// escaped quotes. Parsing the outer document removes one layer, and the inner text is what gets
// stored and parsed again later.
const std::string kServed = R"({
  "ads_freq_interstitial": "6",
  "use_test_ads": "false",
  "levels_order_change": "{\"items\":[{\"levelResult\":\"C\",\"newIdx\":1}]}",
  "crosspromotion": "{\"items\":[{\"game\":\"Orbit\",\"urlIcon\":\"https://example.com/o.png\",\"urlDownloadGP\":\"https://play.example/o\",\"urlDownloadApple\":\"https://apps.example/o\"}]}",
  "version": "2.0"
})";

// A single recognisable entry: "Garden" still in the list means that no remote list was applied,
// "Orbit" that the served one replaced it.
std::shared_ptr<CrosspromoAsset> authoredPromo() {
    auto p = std::make_shared<CrosspromoAsset>();
    p->items.push_back({"Garden", "https://example.com/g.png", "https://play.example/g", "https://apps.example/g"});
    return p;
}

}  // namespace

TEST_F(StartupTest, RoutineWithServedValuesAppliesEverything) {
    StubServer server({{"/config.json", {200, kServed}}});
    eng::Settings::set("remoteConfigUrl", server.url("/config.json"));
    auto levels = episode({"A", "B", "C"});
    auto promo = authoredPromo();
    // The capture begins before the start, because the routine's first lines are part of the exact
    // list compared below.
    eng::LogCapture cap;
    FirstStart* fs = start(levels, promo);
    // The fetch is answered outside the frame loop, so frames are stepped until the flag rises,
    // which marks the end of the routine.
    ASSERT_TRUE(stepUntil([] { return GameSystems::FirebaseInitialized; }));
    EXPECT_TRUE(fs->dependencyCheckAnswered());

    const std::string change = R"({"items":[{"levelResult":"C","newIdx":1}]})";
    // The full sequence, in order: the change is saved to the preferences before the reordering
    // starts, because the reordering reads it from there. The promotion follows, and "Ended"
    // closes the routine.
    std::vector<std::string> expected = {
        " Firebase RemoteConfig: Start",
        " Firebase RemoteConfig: set Defaults",
        " Firebase RemoteConfig: Getting remote data",
        " Firebase RemoteConfig: Activating fetched data -> completed:True | faulted:False | iscanceled: False | "
        "Exception: ",
        " Firebase RemoteConfig: Saving remote level change data to keyvaluestore",
        "Level Order Change: Start",
        "Level Order Change: Got level changes with value: " + change,
        "Level Order Change: Detected level changes, activating",
        "Level Order Change: Finalized level Changes",
        " Firebase RemoteConfig:  found crosspromo data:\n " + fs->crosspromodata,
        " Firebase RemoteConfig: Ended",
    };
    EXPECT_EQ(routineLines(cap), expected);
    EXPECT_EQ(cap.count(LogLevel::Warning), 0u);
    EXPECT_EQ(server.requests(), 1);

    EXPECT_EQ(eng::KeyValueStore::prefs().getString("levels_order_change"), change);
    EXPECT_EQ(answersOf(*levels), (std::vector<std::string>{"C", "A", "B"}));
    ASSERT_EQ(promo->items.size(), 1u);
    EXPECT_EQ(promo->items[0].game, "Orbit");
    auto& rc = fb::RemoteConfig::DefaultInstance();
    EXPECT_EQ(rc.GetValue("ads_freq_interstitial").StringValue(), "6");
    // The server does not send "info_url", so the value set as a default still answers for it
    // after activation.
    EXPECT_EQ(rc.GetValue("info_url").Source, fb::ValueSource::DefaultValue);
}

TEST_F(StartupTest, FaultedFetchesStillReachTheEndWithDefaults) {
    // Each path fails differently. "/array" is valid JSON but not an object, "/error" has a valid
    // body under status 500, and "/slow" serves the good body, so the time limits must fail it and
    // not its content.
    StubServer server({
        {"/garbage", {200, "<html>surely not JSON"}},
        {"/array", {200, "[1, 2, 3]"}},
        {"/error", {500, "{}"}},
        {"/huge", {200, std::string(600 * 1024, ' ')}},
        {"/slow", {200, kServed, 2.0}},
        {"/silent", {200, "", 0, true}},
    });
    // Short limits keep the test quick, as several of the addresses are failed only by running out
    // of time.
    eng::Settings::set("remoteConfigTimeoutSeconds", "0.4");
    eng::Settings::set("remoteConfigConnectTimeoutSeconds", "0.4");
    const std::string urls[] = {StubServer::closedPortUrl(), server.url("/garbage"), server.url("/array"),
                                server.url("/error"),        server.url("/huge"),    server.url("/slow"),
                                server.url("/silent")};
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        fb::RemoteConfig::DefaultInstance().ResetForTesting();
        // Without this the flag from the previous address would still be up and the wait below
        // would end at once, before the routine had done anything.
        GameSystems::FirebaseInitialized = false;
        eng::KeyValueStore::prefs().setInt("coinBalance", 70);  // saved data must survive
        // Not valid JSON on purpose: if it were left in place, it would show up in the check of
        // the stored value below.
        eng::KeyValueStore::prefs().setString("levels_order_change", "stale");
        eng::Settings::set("remoteConfigUrl", url);
        auto levels = episode({"A", "B"});
        auto promo = authoredPromo();
        eng::LogCapture cap;
        FirstStart* fs = start(levels, promo);
        ASSERT_TRUE(stepUntil([] { return GameSystems::FirebaseInitialized; }));
        auto lines = routineLines(cap);
        ASSERT_GE(lines.size(), 4u);
        // A find at position 0 tests for a prefix; the exception text after it differs between the
        // failures and is left open.
        EXPECT_EQ(lines[3].rfind(" Firebase RemoteConfig: Activating fetched data -> completed:True | faulted:True | "
                                 "iscanceled: False | Exception: ",
                                 0),
                  0u)
            << lines[3];
        EXPECT_EQ(lines.back(), " Firebase RemoteConfig: Ended");
        EXPECT_TRUE(cap.contains(LogLevel::Warning, "Remote configuration fetch failed: "));
        // The defaults apply: no re-ordering, the authored list, the default cadence.
        EXPECT_EQ(eng::KeyValueStore::prefs().getString("levels_order_change", "absent"), "");
        EXPECT_EQ(answersOf(*levels), (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(promo->items[0].game, "Garden");
        EXPECT_EQ(fb::RemoteConfig::DefaultInstance().GetValue("ads_freq_interstitial").StringValue(), "4");
        EXPECT_EQ(fb::RemoteConfig::DefaultInstance().GetValue("use_test_ads").StringValue(), "false");
        EXPECT_EQ(eng::KeyValueStore::prefs().getInt("coinBalance"), 70);
        e.destroy(fs->object());
        e.step(0.016);
    }
}

TEST_F(StartupTest, ShippedDefaultsFileWorksOffline) {
    // No override: the settings point at the file in content/.
    auto levels = episode({"A", "B"});
    start(levels, authoredPromo());
    ASSERT_TRUE(stepUntil([] { return GameSystems::FirebaseInitialized; }));
    auto& rc = fb::RemoteConfig::DefaultInstance();
    // Even offline the values count as remote, because the file goes through the same fetch and
    // activation as a server's answer.
    EXPECT_EQ(rc.GetValue("ads_freq_interstitial").Source, fb::ValueSource::RemoteValue);
    EXPECT_EQ(answersOf(*levels), (std::vector<std::string>{"A", "B"}));
}

TEST_F(StartupTest, DependenciesUnavailableStartNothing) {
    eng::Settings::set("remoteDependencyAvailable", "false");
    // A valid change that would give B, A if it were applied, so the unchanged order at the end
    // shows that the routine never got that far.
    eng::KeyValueStore::prefs().setString("levels_order_change", R"({"items":[{"levelResult":"B","newIdx":1}]})");
    auto levels = episode({"A", "B"});
    eng::LogCapture cap;
    FirstStart* fs = start(levels);
    // Two seconds of frames give a wrongly started routine time to show itself before the checks
    // that nothing happened.
    e.advance(2.0);
    EXPECT_TRUE(cap.contains(LogLevel::Error, "Could not resolve all Firebase dependencies: UnavailableOther"));
    // The check counts as answered even when the answer is negative; it says nothing about whether
    // the routine ran.
    EXPECT_TRUE(fs->dependencyCheckAnswered());
    EXPECT_TRUE(routineLines(cap).empty());
    EXPECT_FALSE(GameSystems::FirebaseInitialized);
    EXPECT_EQ(answersOf(*levels), (std::vector<std::string>{"A", "B"}));  // the stored change is not applied
}

TEST_F(StartupTest, SilentServerLeavesTheGameRunning) {
    StubServer server({{"/silent", {200, "", 0, true}}});
    eng::Settings::set("remoteConfigUrl", server.url("/silent"));
    start(episode({"A"}));
    EXPECT_TRUE(forced->activeSelf());  // the gate is up before any answer
    e.stepFrames(30);
    // After 30 frames the fetch is still open and the routine has not ended, yet the gate must
    // work: accepting and reaching the home screen do not wait for the network.
    EXPECT_FALSE(GameSystems::FirebaseInitialized);
    EXPECT_TRUE(ui.input().tap(forced->find("Panel/Accept")));
    EXPECT_TRUE(home->activeSelf());
}

TEST_F(StartupTest, LastActivatedValuesServeAStartWithoutTheNetwork) {
    std::string dir = (std::filesystem::temp_directory_path() / "ws-remote-XXXXXX").string();
    // mkdtemp writes the final name over the six X characters in place, so it needs the string's
    // own buffer and not a constant copy.
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    // The preferences get a real directory, since the second half depends on the activated values
    // having reached the disk there.
    eng::KeyValueStore::open(dir);
    {
        StubServer server({{"/config.json", {200, kServed}}});
        eng::Settings::set("remoteConfigUrl", server.url("/config.json"));
        auto levels = episode({"A", "B", "C"});
        FirstStart* fs = start(levels);
        ASSERT_TRUE(stepUntil([] { return GameSystems::FirebaseInitialized; }));
        EXPECT_EQ(answersOf(*levels), (std::vector<std::string>{"C", "A", "B"}));
        e.destroy(fs->object());
        e.step(0.016);
    }
    // The next run: a new process knows only what is on disk, and the server is gone.
    fb::RemoteConfig::DefaultInstance().ResetForTesting();
    GameSystems::FirebaseInitialized = false;
    eng::Settings::set("remoteConfigUrl", StubServer::closedPortUrl());
    // A fresh episode in its authored order: with the server out of reach, C can only come first
    // through values kept from the earlier run.
    auto levels = episode({"A", "B", "C"});
    start(levels);
    ASSERT_TRUE(stepUntil([] { return GameSystems::FirebaseInitialized; }));
    EXPECT_EQ(answersOf(*levels), (std::vector<std::string>{"C", "A", "B"}));
    // "6" is the served value; had the start fallen back on its defaults, this would read "4".
    EXPECT_EQ(fb::RemoteConfig::DefaultInstance().GetValue("ads_freq_interstitial").StringValue(), "6");

    // A damaged file: the defaults, with a warning.
    eng::KeyValueStore::close();
    { std::ofstream(std::filesystem::path(dir) / "remote_config.json") << "{broken"; }
    // The store was closed before the file was overwritten, and the braces end the stream's life,
    // so the broken text is written out before the directory is opened again.
    eng::KeyValueStore::open(dir);
    fb::RemoteConfig::DefaultInstance().ResetForTesting();
    eng::LogCapture cap;
    // Empty, not "4": the reset instance has been given no defaults, as these are set by the
    // start-up routine, which does not run here.
    EXPECT_EQ(fb::RemoteConfig::DefaultInstance().GetValue("ads_freq_interstitial").StringValue(), "");
    EXPECT_TRUE(cap.contains(eng::LogLevel::Warning, "remote_config.json is unreadable"));
    // Closed before the directory is removed, so the store no longer has it open when its files
    // go.
    eng::KeyValueStore::close();
    std::filesystem::remove_all(dir);
}
