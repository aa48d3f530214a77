// Timelines on the headless clock: which markers fire, when and in what order, and the game-event
// markers raising their events through the receiver.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/animator.h"
#include "engine/ui/timeline.h"
#include "events/game_event_marker.h"

using namespace com::Tarvix::GameEvents;
using eng::ui::SignalMarker;
using eng::ui::TimelineAsset;
using eng::ui::TimelinePlayer;

namespace {

// Sits on the same object as the player and writes down the id of each notification it hears,
// which turns the firing order into a list of strings.
struct Recorder : eng::ComponentT<Recorder>, eng::ui::INotificationReceiver {
    // Has to be set before the timeline plays, since OnNotify uses it without a check.
    std::vector<std::string>* log = nullptr;
    void OnNotify(TimelinePlayer*, eng::ui::INotification* n, void*) override { log->push_back(n->id()); }
};

// `options` takes the trigger flags, such as Retroactive or TriggerOnce; the default 0 is a plain
// marker.
std::shared_ptr<SignalMarker> signal(std::string name, double t, int options = 0) {
    auto m = std::make_shared<SignalMarker>();
    m->name = std::move(name);
    m->time = t;
    m->options = options;
    return m;
}

class TimelineTest : public ::testing::Test {
protected:
    void SetUp() override { eng::Log::setEcho(false); }
    // The recorder is attached here, so a test that uses this helper only has to play and compare
    // `fired`. The timeline does not start until play() is called.
    TimelinePlayer* player(std::shared_ptr<TimelineAsset> a, bool loop = false) {
        auto* o = e.createObject("Director");
        o->addComponent<Recorder>()->log = &fired;
        auto* p = o->addComponent<TimelinePlayer>();
        p->asset = std::move(a);
        p->loop = loop;
        return p;
    }
    std::shared_ptr<TimelineAsset> asset(double duration,
                                         std::vector<std::vector<std::shared_ptr<SignalMarker>>> tracks) {
        auto a = std::make_shared<TimelineAsset>();
        a->duration = duration;
        for (auto& t : tracks) {
            eng::ui::TimelineTrack tr;
            // Markers keep the order in which the test lists them and are not sorted by time, so a
            // test can check that the player does the ordering.
            for (auto& m : t) tr.markers.push_back(m);
            a->tracks.push_back(tr);
        }
        return a;
    }
    eng::Engine e;
    std::vector<std::string> fired;
};

}  // namespace

TEST_F(TimelineTest, MarkersPassedInOneLongFrameFireOnceEachInTimeOrder) {
    // The times are out of order both within the first track and across the two: 0.5 and 0.3, then
    // 0.2 and 0. The expected result is one merged order, d, c, b, a.
    auto* p = player(asset(2, {{signal("a", 0.5), signal("b", 0.3)}, {signal("c", 0.2), signal("d", 0)}}));
    p->play();
    // One step passes all four markers, including the one at time 0, which must not be lost
    // because playback begins exactly on it.
    e.step(1.0);
    EXPECT_EQ(fired, (std::vector<std::string>{"d", "c", "b", "a"}));
    e.step(0.5);
    // The total of 2.5 s exceeds the duration of 2, and without looping the player stops.
    e.step(1.0);  // to the end: nothing more, and it stops
    EXPECT_EQ(fired.size(), 4u);
    EXPECT_FALSE(p->isPlaying());
}

TEST_F(TimelineTest, LoopingWrapsInsideTheFrameAndEmitOnceFiresOnce) {
    auto* p =
        player(asset(1, {{signal("start", 0), signal("end", 0.9), signal("once", 0.5, eng::ui::TriggerOnce)}}), true);
    p->play();
    for (int i = 0; i < 4; ++i) e.step(0.25);  // 0.25 .. 1.0: the last frame wraps to 0
    // "start" appears twice: at the beginning, and again when the fourth step reaches 1.0 and
    // wraps. "end" at 0.9 belongs to the old pass, so it comes before that second "start".
    EXPECT_EQ(fired, (std::vector<std::string>{"start", "once", "end", "start"}));
    fired.clear();
    // From time 0 a step of 2.5 covers two whole loops and ends at 0.5. "end" and "start" are
    // still heard once each, and "once" stays silent because it fired in the first pass.
    e.step(2.5);  // more than a whole loop in one frame: each marker once
    EXPECT_EQ(fired, (std::vector<std::string>{"end", "start"}));
    // Compared with a tolerance, because the wrapped time comes from floating-point arithmetic.
    EXPECT_NEAR(p->time(), 0.5, 1e-9);
}

TEST_F(TimelineTest, PausedTimelineHoldsItsTimeAndSpeedScalesIt) {
    auto* p = player(asset(3, {{signal("m", 1.0)}}));
    p->speed = 2;
    p->play();
    // At speed 2 a quarter of a second moves the timeline to 0.5, half way to the marker.
    e.step(0.25);
    p->pause();
    // Five seconds while paused would pass the marker many times over if the time still ran.
    e.step(5);
    EXPECT_TRUE(fired.empty());
    EXPECT_DOUBLE_EQ(p->time(), 0.5);
    p->play();
    e.step(0.25);
    // The second quarter brings the time to exactly 1.0, so a marker fires when its time is
    // reached and need not be passed.
    EXPECT_EQ(fired, (std::vector<std::string>{"m"}));

    // Stop goes back to the start without firing; the clock's time scale holds it too.
    p->stop();
    EXPECT_EQ(p->time(), 0);
    p->play();
    e.setTimeScale(0);
    // The player is running again here; only the time scale of zero keeps it at the start.
    e.step(1);
    EXPECT_EQ(p->time(), 0);
}

TEST_F(TimelineTest, StartingPastMarkersFiresOnlyTheRetroactiveOnes) {
    auto* p =
        player(asset(2, {{signal("plain", 0.3), signal("retro", 0.5, eng::ui::Retroactive), signal("later", 1.0)}}));
    // Starts beyond "plain" at 0.3 and "retro" at 0.5, so both are already in the past when play()
    // is called.
    p->setTime(0.6);
    p->play();
    // Checked before any step: the retroactive marker is made up for inside play(), and the plain
    // one is dropped.
    EXPECT_EQ(fired, (std::vector<std::string>{"retro"}));
    // Moves from 0.6 to 1.1, past "later" at 1.0, to show that normal firing goes on and "retro"
    // is not repeated.
    e.step(0.5);
    EXPECT_EQ(fired, (std::vector<std::string>{"retro", "later"}));
}

TEST_F(TimelineTest, GameEventMarkersRaiseTheirEventsAndOtherNotificationsAreIgnored) {
    auto evt = std::make_shared<GameEvent1<int>>("OnScore");
    struct Listener : IGameEvent1Register<int> {
        std::vector<int> got;
        void OnEventRaised(GameEvent1<int>*, int v) override { got.push_back(v); }
    } listener;
    evt->RegisterListener(&listener);

    // The event type and its argument type are both template arguments, so the value in _param
    // goes to the listeners with the right type.
    auto marker = std::make_shared<GameEvent1Marker<GameEvent1<int>, int>>();
    marker->_evt = evt;
    marker->_param = 5;
    marker->time = 0.1;
    auto a = std::make_shared<TimelineAsset>();
    a->duration = 1;
    // The plain signal is there to reach GameEventsReceiver as well, which must pass over a
    // notification that is not a game-event marker.
    a->tracks.push_back({"Events", false, {marker, signal("other", 0.2)}});
    auto* o = e.createObject("Director");
    o->addComponent<GameEventsReceiver>();
    auto* p = o->addComponent<TimelinePlayer>();
    p->asset = a;
    p->play();
    e.step(0.5);
    // A single 5 shows that the event was raised once, with the marker's parameter.
    EXPECT_EQ(listener.got, (std::vector<int>{5}));
    EXPECT_EQ(marker->id(), "OnScore");

    // Options: edit mode always, retroactive 2, fire-once 4.
    GameEventMarker m;
    // The flags add up: 1 is always present, so retroactive gives 1 + 2 = 3, fire-once gives 1 + 4
    // = 5 and both give 7. Clearing m_Retroactive in between checks that its bit goes away again.
    EXPECT_EQ(m.flags(), 1);
    m.m_Retroactive = true;
    EXPECT_EQ(m.flags(), 3);
    m.m_Retroactive = false;
    m.m_EmitOnce = true;
    EXPECT_EQ(m.flags(), 5);
    m.m_Retroactive = true;
    EXPECT_EQ(m.flags(), 7);
    EXPECT_EQ(m.id(), "");

    // Without an event: logged, nothing raised, nothing thrown.
    eng::LogCapture log;
    // Called directly, without a timeline, on a marker whose event was never set.
    m.RaiseEvent();
    EXPECT_TRUE(log.contains(eng::LogLevel::Error, "has no event set"));
}

TEST_F(TimelineTest, AssetsAreReadFromJsonWithEventsByName) {
    // Comes before the parsing, because the JSON names its marker types as strings that have to be
    // known by then.
    RegisterGameEventMarkerTypes();
    // Fetched by the same name that the JSON uses, so a listener registered here hears the event
    // raised by the loaded marker.
    auto shown = GameEventAssets::Get<GameEvent>("OnTimelineTestShown");
    struct Counter : IGameEventRegister {
        int n = 0;
        void OnEventRaised(GameEvent*) override { ++n; }
    } counter;
    shown->RegisterListener(&counter);
    eng::LogCapture log;
    auto a = TimelineAsset::fromJson(nlohmann::json::parse(R"({"duration": 1.5, "tracks": [
        {"name": "Events", "markers": [
            {"type": "GameEventMarker", "time": 0.5, "event": "OnTimelineTestShown", "emitOnce": true},
            {"type": "GameEvent1Marker", "time": 0.7, "event": "OnTimelineTestScore", "param": 7},
            {"type": "Confetti", "time": 0.8}]},
        {"name": "Muted", "muted": true, "markers": [{"time": 0.1, "name": "hidden"}]}]})"),
                                     "Timelines/Test");
    // The asset is dereferenced below, so a failed load has to end the test here.
    ASSERT_TRUE(a);
    EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "marker type 'Confetti' is unknown"));
    // Three markers are listed; the unknown "Confetti" is left out with a warning and does not
    // make the whole asset fail.
    ASSERT_EQ(a->tracks[0].markers.size(), 2u);
    // 5 is the base flag 1 plus 4 for "emitOnce", read from the JSON.
    EXPECT_EQ(dynamic_cast<GameEventMarker*>(a->tracks[0].markers[0].get())->flags(), 5);
    auto* o = e.createObject("Director");
    // Two receivers share the object: this one raises the events while the recorder notes the ids,
    // so both effects can be checked from one run.
    o->addComponent<GameEventsReceiver>();
    o->addComponent<Recorder>()->log = &fired;
    auto* p = o->addComponent<TimelinePlayer>();
    p->asset = a;
    p->play();
    e.step(1.0);
    EXPECT_EQ(counter.n, 1);
    // "hidden" at 0.1 is absent although the step passed it, because its track is muted.
    EXPECT_EQ(fired, (std::vector<std::string>{"OnTimelineTestShown", "OnTimelineTestScore"}));
    // The name is taken by a one-argument event: asking for another type is refused.
    EXPECT_EQ(GameEventAssets::Get<GameEvent>("OnTimelineTestScore"), nullptr);
    // The counter is a local, so it is taken off the event before it goes out of scope; the event
    // is looked up by name and may live longer.
    shown->UnregisterListener(&counter);
}

TEST_F(TimelineTest, AnimationMarkersPlayAnimatorStatesOnTheTimelinesClock) {
    auto a = TimelineAsset::fromJson(nlohmann::json::parse(R"({"duration": 2, "tracks": [{"markers": [
        {"type": "Animation", "time": 0.5, "target": "Logo", "state": "Pop"},
        {"type": "Animation", "time": 0.7, "target": "Missing", "state": "Pop"}]}]})"),
                                     "Timelines/Anim");
    auto* p = player(a);
    // Created as a child of the player's object, which is where the marker's target "Logo" is
    // looked for.
    auto* logo = e.createObject("Logo", &p->obj());
    auto clip = std::make_shared<eng::ui::AnimationClip>();
    clip->duration = 1;
    clip->tween("", eng::ui::AnimProperty::LocalScale, {1, 1}, {2, 2});
    auto* anim = logo->addComponent<eng::ui::Animator>();
    // The state name must match the "state" in the JSON, since that is how the marker picks the
    // clip.
    anim->addState("Pop", clip);
    eng::LogCapture log;
    p->play();
    // The time is 0.25, still short of the marker at 0.5, so the animator must be idle; the next
    // step reaches 0.5 exactly and starts the state.
    e.step(0.25);
    EXPECT_FALSE(anim->isPlaying());
    e.step(0.25);
    EXPECT_EQ(anim->currentState(), "Pop");
    // Moves to 0.75, past the marker at 0.7 whose target does not exist: that gives a warning and
    // the timeline carries on.
    e.step(0.25);
    EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "no Animator at 'Missing'"));
    EXPECT_TRUE(fired.empty());  // not notifications: receivers hear nothing
}
