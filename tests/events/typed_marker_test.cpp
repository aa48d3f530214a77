// Typed game-event markers read from a timeline's JSON: the arguments reach the listeners with the
// types the event was declared with, and every authoring mistake leaves the marker out with an
// error naming the file and the marker.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ui/timeline.h"
#include "events/game_event_marker.h"

using namespace com::Tarvix::GameEvents;
using eng::ui::TimelineAsset;
using eng::ui::TimelinePlayer;

namespace {

// The overload picked records the type an argument arrives with, not just its value: 2 delivered
// as an int reads "int 2", as a float "float 2". A conversion on the way to the listener therefore
// changes the text that the tests compare.
std::string shown(int v) { return "int " + std::to_string(v); }
// A stream leaves out trailing zeros, so 2.0f gives "float 2" and 0.25f gives "float 0.25", as the
// table expects; std::to_string would give "2.000000".
std::string shown(float v) {
    std::ostringstream s;
    s << "float " << v;
    return s.str();
}
std::string shown(bool v) { return std::string("bool ") + (v ? "true" : "false"); }
std::string shown(const std::string& v) { return "text '" + v + "'"; }

// Hears an event and writes down each raise as "int 5, text 'gold'": the types show.
template <typename... A>
struct Heard : IGameEventNRegister<A...> {
    // Must be set before the first raise, since OnEventRaised uses it unchecked; hear() does so
    // before it registers the listener. The fixture's four listeners share one log, which keeps
    // the order of raises across events.
    std::vector<std::string>* log = nullptr;
    void OnEventRaised(TypedGameEvent<A...>*, A... a) override {
        // The fold runs from left to right and s is empty only for the first argument, so the
        // separator goes between arguments: "int 5", then ", text 'gold'".
        std::string s;
        ((s += (s.empty() ? "" : ", ") + shown(a)), ...);
        log->push_back(s);
    }
};

std::string errors(const eng::LogCapture& log) {
    std::string out;
    for (auto& t : log.texts(eng::LogLevel::Error)) out += t + "\n";
    return out;
}

// In every row exactly one of heard and error has text. The unused one is "" and not null, because
// the test reads its first character to tell the two outcomes apart.
struct Case {
    const char* name;
    const char* marker;  // one marker, without its "time"
    const char* heard;   // what the listeners hear; empty: the marker is left out
    const char* error;   // part of the error when left out
};

// The event's declaration decides the type, not the way the number is written: "param": 3 reaches
// a float event as "float 3", while 1.5 for an int is refused and not rounded. 3000000000 is a
// whole number but above 2147483647, the largest 32-bit int, so it is refused too.
const Case kCases[] = {
    {"TwoArguments", R"("type": "GameEvent2Marker", "event": "TypedTest2", "param": 5, "param2": "gold")",
     "int 5, text 'gold'", ""},
    {"ThreeWithAWholeNumberForAFloat",
     R"("type": "GameEvent3Marker", "event": "TypedTest3", "param": 2, "param2": true, "param3": "x")",
     "float 2, bool true, text 'x'", ""},
    {"FourArguments",
     R"("type": "GameEvent4Marker", "event": "TypedTest4", "param": -1, "param2": 0.25, "param3": false, "param4": 7)",
     "int -1, float 0.25, bool false, int 7", ""},
    {"OneArgumentTypedByItsEvent", R"("type": "GameEvent1Marker", "event": "TypedTest1", "param": 3)", "float 3", ""},
    {"MissingArgument", R"("type": "GameEvent2Marker", "event": "TypedTest2", "param": 5)", "",
     "carries 2 arguments: param2 is missing"},
    {"ArgumentTooMany", R"("type": "GameEvent2Marker", "event": "TypedTest2", "param": 5, "param2": "a", "param3": 1)",
     "", "carries 2 arguments: param3 is one too many"},
    {"NumberForText", R"("type": "GameEvent2Marker", "event": "TypedTest2", "param": 5, "param2": 6)", "",
     "event 'TypedTest2': param2 must be text, is 6"},
    {"FractionForAnInteger", R"("type": "GameEvent2Marker", "event": "TypedTest2", "param": 1.5, "param2": "a")", "",
     "param must be an integer, is 1.5"},
    {"IntegerTooLargeForInt",
     R"("type": "GameEvent2Marker", "event": "TypedTest2", "param": 3000000000, "param2": "a")", "",
     "param must be an integer, is 3000000000"},
    {"TextForABool", R"("type": "GameEvent3Marker", "event": "TypedTest3", "param": 1, "param2": "yes", "param3": "x")",
     "", "param2 must be a bool, is \"yes\""},
    {"NotAValue", R"("type": "GameEvent2Marker", "event": "TypedTest2", "param": [1], "param2": "a")", "",
     "param must be a bool, a number or text, is [1]"},
    {"MarkerWiderThanItsEvent",
     R"("type": "GameEvent3Marker", "event": "TypedTest2", "param": 5, "param2": "a", "param3": true)", "",
     "event 'TypedTest2' carries 2 (an integer, text) arguments, the marker 3"},
    {"EventWithoutArguments", R"("type": "GameEvent2Marker", "event": "TypedTestPlain", "param": 1, "param2": "a")", "",
     "event 'TypedTestPlain' carries no arguments, the marker 2"},
    {"UndeclaredEvent", R"("type": "GameEvent2Marker", "event": "TypedTestNobody", "param": 1, "param2": "a")", "",
     "no event 'TypedTestNobody' is declared"},
    {"NoEventNamed", R"("type": "GameEvent3Marker", "param": 1, "param2": true, "param3": "x")", "", "needs \"event\""},
};

class TypedMarker : public ::testing::TestWithParam<Case> {
protected:
    // Marker types and events have to be known before a test body parses its timeline, because the
    // arguments are checked against the declared event at that point. TypedTestPlain is declared
    // without a listener; its row only needs the event to exist with no arguments.
    void SetUp() override {
        eng::Log::setEcho(false);
        RegisterGameEventMarkerTypes();
        // What the listening code declares, before the timeline is read.
        GameEventAssets::Get<GameEvent>("TypedTestPlain");
        hear(GameEventAssets::Get<GameEvent1<float>>("TypedTest1"), one);
        hear(GameEventAssets::Get<GameEvent2<int, std::string>>("TypedTest2"), two);
        hear(GameEventAssets::Get<GameEvent3<float, bool, std::string>>("TypedTest3"), three);
        hear(GameEventAssets::Get<GameEvent4<int, float, bool, int>>("TypedTest4"), four);
    }
    // Runs while the fixture's members still exist, so each listener is taken off its event before
    // it is destroyed.
    void TearDown() override {
        for (auto& undo : unregister) undo();
    }
    template <typename E, typename L>
    void hear(std::shared_ptr<E> evt, L& listener) {
        // A failed assertion here leaves only hear(), not SetUp, so the remaining events are still
        // set up.
        ASSERT_NE(evt, nullptr);
        listener.log = &heard;
        evt->RegisterListener(&listener);
        // The closure holds the event by shared pointer, which keeps it alive until the undo has
        // run. The listener is held by reference, which works because it is a fixture member and
        // outlives TearDown.
        unregister.push_back([evt, &listener] { evt->UnregisterListener(&listener); });
    }
    eng::Engine e;
    std::vector<std::string> heard;
    Heard<float> one;
    Heard<int, std::string> two;
    Heard<float, bool, std::string> three;
    Heard<int, float, bool, int> four;
    std::vector<std::function<void()>> unregister;
};

}  // namespace

// Each row puts its marker first in a track, followed by a good one. The whole path is run, from
// JSON through asset and player to the listeners, and then both what was heard and what was logged
// are compared.
TEST_P(TypedMarker, ReachesListenersWithItsTypesOrIsLeftOutWithTheFileAndMarkerNamed) {
    const Case& c = GetParam();
    // Capturing starts before the parse, because a refused marker is reported while the JSON is
    // read and not when the timeline plays.
    eng::LogCapture log;
    // A good marker after the one under test: a bad one takes nothing else with it.
    auto asset = TimelineAsset::fromJson(
        nlohmann::json::parse(
            std::string(R"({"duration": 1, "tracks": [{"name": "Beats", "markers": [{"time": 0.5, )") + c.marker +
            R"(}, {"type": "GameEvent2Marker", "time": 0.75, "event": "TypedTest2", "param": 0,
                                     "param2": "after"}]}]})"),
        "Timelines/Typed");
    // A bad marker costs only itself: the asset is expected in the error rows as well.
    ASSERT_TRUE(asset);
    auto* o = e.createObject("Director");
    o->addComponent<GameEventsReceiver>();
    auto* p = o->addComponent<TimelinePlayer>();
    p->asset = asset;
    p->play();
    // One step of 1 s passes both markers, at 0.5 s and 0.75 s, so both events are raised within
    // it, in time order.
    e.step(1.0);

    std::vector<std::string> expected;
    // Tests the first character: an empty string means that nothing is expected from the marker
    // under test, leaving only the "after" raise.
    if (*c.heard) expected.push_back(c.heard);
    expected.push_back("int 0, text 'after'");
    EXPECT_EQ(heard, expected);
    if (*c.error) {
        // Markers are numbered from 1 in the message, so the first one in the array is "marker 1".
        EXPECT_TRUE(log.contains(eng::LogLevel::Error, "Timeline: Timelines/Typed.json: track 'Beats', marker 1 ("))
            << errors(log);
        EXPECT_TRUE(log.contains(eng::LogLevel::Error, c.error)) << errors(log);
    } else {
        EXPECT_FALSE(log.contains(eng::LogLevel::Error, "Timeline")) << errors(log);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedMarker, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(TypedMarkerNames, TheErrorNamesTheMarkersEventAndTime) {
    eng::Log::setEcho(false);
    RegisterGameEventMarkerTypes();
    // Declaring the event is enough for the argument check; no listener is needed, as this
    // timeline is never played.
    GameEventAssets::Get<GameEvent2<int, std::string>>("TypedTestNamed");
    eng::LogCapture log;
    auto asset = TimelineAsset::fromJson(nlohmann::json::parse(R"({"tracks": [{"name": "A", "markers": []},
        {"name": "Beats", "markers": [{"type": "Signal", "time": 0.1},
          {"type": "GameEvent2Marker", "time": 1.5, "event": "TypedTestNamed", "param": "x", "param2": "y"}]}]})"),
                                         "Timelines/Named");
    ASSERT_TRUE(asset);
    // The Signal marker stays and only the typed one is dropped. The error below still says
    // "marker 2", so the number is the position in the JSON array, not among the markers kept.
    EXPECT_EQ(asset->tracks[1].markers.size(), 1u);
    EXPECT_TRUE(log.contains(eng::LogLevel::Error,
                             "Timeline: Timelines/Named.json: track 'Beats', marker 2 (GameEvent2Marker "
                             "'TypedTestNamed' at 1.5 s): event 'TypedTestNamed': param must be an integer, is \"x\""))
        << errors(log);
}
