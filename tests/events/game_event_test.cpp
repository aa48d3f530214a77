/*
 * Exercises events that call their registered listeners from last to first, and the handles,
 * components, references, callers and multi events built on them. Probe notes its name in the
 * fixture's calls list and can run a hook during the raise, which is how tests change the listener
 * list midway or make a listener fail. A handle stands between an event and many callbacks: it
 * registers itself once and passes the raise on. Log tests switch on showDebugLogs for one event
 * and compare the captured lines exactly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "events/game_event.h"
#include "events/game_event_caller.h"
#include "events/game_event_handle.h"
#include "events/game_event_listener.h"
#include "events/game_event_ref.h"
#include "events/multi_event.h"

using namespace com::Tarvix::GameEvents;

namespace {

// A plain listener that records its calls and can act during them.
struct Probe : IGameEventRegister {
    Probe(std::string n, std::vector<std::string>* log) : name(std::move(n)), log(log) {}
    void OnEventRaised(GameEvent* evt) override {
        // The name is noted before the hook runs, so a listener that throws or removes itself
        // still shows up in the log.
        log->push_back(name);
        if (during) during(evt);
    }
    std::string name;
    std::vector<std::string>* log;
    std::function<void(GameEvent*)> during;
};

class Events : public ::testing::Test {
protected:
    void SetUp() override { eng::Log::setEcho(false); }
    std::shared_ptr<GameEvent> makeEvent(std::string name = "OnThing") {
        return std::make_shared<GameEvent>(std::move(name));
    }
    eng::Engine e;
    std::vector<std::string> calls;
};

}  // namespace

TEST_F(Events, RaiseWalksFromLastRegisteredToFirst) {
    auto evt = makeEvent();
    Probe a("A", &calls), b("B", &calls), c("C", &calls);
    evt->RegisterListener(&a);
    evt->RegisterListener(&b);
    evt->RegisterListener(&c);
    evt->Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"C", "B", "A"}));
}

TEST_F(Events, ListenersChangingTheListDuringARaise) {
    auto evt = makeEvent();
    Probe a("A", &calls), b("B", &calls), c("C", &calls), late("Late", &calls);
    evt->RegisterListener(&a);
    evt->RegisterListener(&b);
    evt->RegisterListener(&c);

    // Self-removal: the others still run, once each.
    b.during = [&](GameEvent* ev) { ev->UnregisterListener(&b); };
    // The walk goes C at index 2, B at 1, A at 0. B's removal moves nothing below it, so A is
    // still met at index 0.
    evt->Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(evt->eventListeners.size(), 2u);

    // A listener registered during the raise waits for the next one.
    calls.clear();
    b.during = nullptr;
    // C is called first and Late is added at the end of the list, behind the walk. On the next
    // raise that same place makes Late the first to be called.
    c.during = [&](GameEvent* ev) { ev->RegisterListener(&late); };
    evt->Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"C", "A"}));
    calls.clear();
    c.during = nullptr;
    evt->Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"Late", "C", "A"}));

    // Removing two others at once: the removed ones are skipped, nobody runs twice.
    Probe x("X", &calls), y("Y", &calls), z("Z", &calls);
    auto evt2 = makeEvent("Other");
    for (auto* p : {&x, &y, &z}) evt2->RegisterListener(p);
    calls.clear();
    // Z, at index 2, cuts the list X, Y, Z down to X alone. The next index would be 1, past the
    // end, so the walk has to cope with a list that shrinks by more than one entry.
    z.during = [&](GameEvent* ev) {
        ev->UnregisterListener(&z);
        ev->UnregisterListener(&y);
    };
    evt2->Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"Z", "X"}));
}

TEST_F(Events, RegisteringTwiceHoldsOnce) {
    auto evt = makeEvent();
    Probe a("A", &calls);
    evt->RegisterListener(&a);
    // The second registration is ignored; if it were kept, the single removal below would leave
    // one entry and the raise would still reach A.
    evt->RegisterListener(&a);
    EXPECT_EQ(evt->eventListeners.size(), 1u);
    evt->UnregisterListener(&a);
    evt->Raise();
    EXPECT_TRUE(calls.empty());
}

TEST_F(Events, ResetDataDropsListeners) {
    auto evt = makeEvent();
    Probe a("A", &calls);
    evt->RegisterListener(&a);
    evt->ResetData();
    // Raising an event that has no listeners is allowed and does nothing here.
    evt->Raise();
    EXPECT_TRUE(calls.empty());
}

TEST_F(Events, ListenerFailureEndsTheRaiseAndReachesTheRaiser) {
    auto evt = makeEvent();
    Probe a("A", &calls), b("B", &calls);
    evt->RegisterListener(&a);
    evt->RegisterListener(&b);
    // B registered last and so is called first. Its exception leaves Raise at once, which is why A
    // is missing from the calls.
    b.during = [](GameEvent*) { throw std::runtime_error("boom"); };
    EXPECT_THROW(evt->Raise(), std::runtime_error);
    EXPECT_EQ(calls, (std::vector<std::string>{"B"}));
}

TEST_F(Events, BaseRaiseIsNotImplemented) {
    // The base class has no raise of its own and throws logic_error, so a kind of event has to
    // supply one.
    GameEventBase base("Bare");
    EXPECT_THROW(base.Raise(), std::logic_error);
}

TEST_F(Events, AssetsWithTheSameNameCompareEqual) {
    auto a = makeEvent("Same");
    auto b = makeEvent("Same");
    auto typed = std::make_shared<GameEvent1<int>>("Same");
    EXPECT_TRUE(*a == *b);
    EXPECT_TRUE(*a == *typed);                   // classes are not compared
    EXPECT_FALSE(a->EqualsObject(typed.get()));  // ...except by the object-level test
    EXPECT_TRUE(a->EqualsObject(b.get()));
    // Same() takes null pointers: two nulls are the same, but an event and a null are not.
    EXPECT_TRUE(com::Tarvix::Common::IDAsset::Same(nullptr, nullptr));
    EXPECT_FALSE(com::Tarvix::Common::IDAsset::Same(a.get(), nullptr));
}

// --- handles ---

TEST_F(Events, HandleRegistersFromFirstCallbackUntilLastRemoval) {
    auto evt = makeEvent();
    GameEventHandle h(evt);
    int first = 0, second = 0;
    auto t1 = h.AddEventListener([&] { ++first; });
    auto t2 = h.AddEventListener([&] { ++second; });
    // The count is of callbacks, whereas the event sees the handle as one listener however many
    // callbacks it holds: 2 against 1.
    EXPECT_EQ(h.listeners, 2);
    EXPECT_EQ(evt->eventListeners.size(), 1u);

    // Going from 2 to 1 leaves the handle registered; only the step from 1 to 0 takes it off the
    // event.
    h.RemoveEventListener(t1);
    EXPECT_EQ(h.listeners, 1);
    EXPECT_EQ(evt->eventListeners.size(), 1u);
    evt->Raise();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    h.RemoveEventListener(t2);
    EXPECT_EQ(h.listeners, 0);
    EXPECT_TRUE(evt->eventListeners.empty());
    evt->Raise();
    EXPECT_EQ(second, 1);

    // With the count at 0 a removal changes nothing but the callback list.
    h.RemoveEventListener(t2);
    EXPECT_EQ(h.listeners, 0);
    EXPECT_TRUE(evt->eventListeners.empty());
}

namespace {
struct Owner {
    int hits = 0;
    void OnPrivacy() { ++hits; }
};
}  // namespace

TEST_F(Events, HandleCallsDuplicatesTwiceAndRemovesTheLastOccurrence) {
    auto evt = makeEvent();
    GameEventHandle h(evt);
    Owner o;
    h.AddEventListener(&o, &Owner::OnPrivacy);
    h.AddEventListener(&o, &Owner::OnPrivacy);
    // The same object and method were added twice and are called twice, giving 2 hits. After one
    // removal the next raise adds 1, which makes 3.
    evt->Raise();
    EXPECT_EQ(o.hits, 2);
    h.RemoveEventListener(&o, &Owner::OnPrivacy);
    evt->Raise();
    EXPECT_EQ(o.hits, 3);
    // A removal of something never added still lowers the count.
    h.RemoveEventListener(eng::NotificationToken{999});
    // The count went from 2 to 1 with the first removal and to 0 with this one, and at 0 the
    // handle leaves the event.
    EXPECT_EQ(h.listeners, 0);
    EXPECT_TRUE(evt->eventListeners.empty());
}

TEST_F(Events, ChangingTheEventMovesTheHandle) {
    auto oldEvt = makeEvent("Old");
    auto newEvt = makeEvent("New");
    GameEventHandle plain(oldEvt);
    plain.AddEventListener([] {});
    // Setting another event takes the handle off the old one and registers it with the new one,
    // with no need to add the callbacks again.
    plain.Event(newEvt);
    EXPECT_TRUE(oldEvt->eventListeners.empty());
    EXPECT_EQ(newEvt->eventListeners.size(), 1u);
    EXPECT_EQ(plain.listeners, 1);  // the parameterless handle keeps its count

    auto oldTyped = std::make_shared<GameEvent1<int>>("OldT");
    auto newTyped = std::make_shared<GameEvent1<int>>("NewT");
    GameEvent1Handle<int> typed(oldTyped);
    int got = 0;
    typed.AddEventListener([&](int v) { got = v; });
    typed.Event(newTyped);
    EXPECT_EQ(typed.listeners, 0);  // typed handles reset it
    EXPECT_TRUE(oldTyped->eventListeners.empty());
    // A count of 0 does not mean detached here: the callback was kept and the handle is registered
    // with the new event, so the 7 arrives.
    newTyped->Raise(7);
    EXPECT_EQ(got, 7);
}

TEST_F(Events, HandleGoingAwayLeavesNoDanglingListener) {
    auto evt = makeEvent();
    {
        GameEventHandle h(evt);
        h.AddEventListener([] {});
        ASSERT_EQ(evt->eventListeners.size(), 1u);
    }
    EXPECT_TRUE(evt->eventListeners.empty());
    evt->Raise();
}

TEST_F(Events, NothingHappensWhileTheApplicationIsNotRunning) {
    auto evt = makeEvent();
    GameEventHandle h(evt);
    // This flag is shared by the whole process. While it is set, adding a callback neither counts
    // nor registers.
    RuntimeApplication::isQuittingEditor = true;
    auto t = h.AddEventListener([] {});
    EXPECT_EQ(h.listeners, 0);
    EXPECT_TRUE(evt->eventListeners.empty());
    // A count set by hand, to show that CanRemoveListener() not only refuses but also puts it back
    // to 0.
    h.listeners = 3;
    EXPECT_FALSE(h.CanRemoveListener());
    EXPECT_EQ(h.listeners, 0);
    h.RemoveEventListener(t);
    // Later tests would find their handles refusing to register if this were left on. The checks
    // above are EXPECT, not ASSERT, so that a failed one still lets the test get here.
    RuntimeApplication::isQuittingEditor = false;
}

// --- logs ---

TEST_F(Events, DebugLogsOnlyWhenAskedWithExactLines) {
    auto evt = makeEvent("PrivacyAccepted");
    Probe a("A", &calls);
    {
        // The block ends this capture before the second one starts, so the two never overlap.
        eng::LogCapture cap;
        evt->RegisterListener(&a);
        evt->Raise();
        evt->UnregisterListener(&a);
        EXPECT_TRUE(cap.lines().empty());
    }
    evt->showDebugLogs = true;
    GameEventHandle h(evt);
    eng::LogCapture cap;
    evt->RegisterListener(&a);
    evt->Raise();
    evt->UnregisterListener(&a);
    h.AddEventListener([] {});
    // The lines are read while h is still alive, so whatever its destruction logs is not among the
    // four.
    auto lines = cap.texts(eng::LogLevel::Info);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0],
              "<color=cyan><b>[GameEvent]</b></color> RegisterListener called for "
              "<color=green><b>PrivacyAccepted</b></color> with listener Probe");
    EXPECT_EQ(lines[1],
              "<color=cyan><b>[GameEvent]</b></color> Raise called for <color=green><b>PrivacyAccepted</b></color>");
    EXPECT_EQ(lines[2],
              "<color=cyan><b>[GameEvent]</b></color> UnregisterListener called for "
              "<color=green><b>PrivacyAccepted</b></color> with listener Probe");
    EXPECT_EQ(lines[3],
              "<color=cyan><b>[GameEvent]</b></color> RegisterListener called for "
              "<color=green><b>PrivacyAccepted</b></color> with listener GameEventHandle");
}

namespace {
// A named event class, needed to show that the log line carries the name of the actual class,
// ScoreEvent, and not that of the GameEvent2 template it derives from.
struct ScoreEvent : GameEvent2<std::string, int> {
    using TypedGameEvent::TypedGameEvent;
};
}  // namespace

TEST_F(Events, TypedRaiseLogLines) {
    // Each raise is wrapped in a function so that it happens inside the loop's capture, not while
    // this table is built. The expected colours alternate by position: the first and third
    // arguments have one, the second and fourth the other. A bool is written as True and 0.5f as
    // 0.5.
    struct Case {
        std::function<void()> raise;
        std::string expected;
    } cases[] = {
        {[] {
             GameEvent1<int> ev("Count");
             ev.showDebugLogs = true;
             ev.Raise(5);
         },
         "<color=cyan><b>[GameEvent1]</b></color> Raise called for <color=green><b>Count</b></color>"
         " with parameter <color=#add8e6ff>5</color>"},
        {[] {
             ScoreEvent ev("Score");
             ev.showDebugLogs = true;
             ev.arg0 = "ana";
             ev.arg1 = 12;
             ev.Raise();  // stored arguments
         },
         "<color=cyan><b>[ScoreEvent]</b></color> Raise called for <color=green><b>Score</b></color>"
         " with parameters <color=#add8e6ff>ana</color>, <color=teal>12</color>"},
        {[] {
             GameEvent3<bool, float, std::string> ev("Three");
             ev.showDebugLogs = true;
             ev.Raise(true, 0.5f, "x");
         },
         "<color=cyan><b>[GameEvent3]</b></color> Raise called for <color=green><b>Three</b></color>"
         " with parameters <color=#add8e6ff>True</color>, <color=teal>0.5</color>, <color=#add8e6ff>x</color>"},
        {[] {
             GameEvent4<int, int, int, int> ev("Four");
             ev.showDebugLogs = true;
             ev.Raise(1, 2, 3, 4);
         },
         "<color=cyan><b>[GameEvent4]</b></color> Raise called for <color=green><b>Four</b></color>"
         " with parameters <color=#add8e6ff>1</color>, <color=teal>2</color>, <color=#add8e6ff>3</color>, "
         "<color=teal>4</color>"},
    };
    for (auto& c : cases) {
        eng::LogCapture cap;
        c.raise();
        auto lines = cap.texts(eng::LogLevel::Info);
        // ASSERT, because the next line reads lines[0] and must not run on an empty list.
        ASSERT_EQ(lines.size(), 1u) << c.expected;
        EXPECT_EQ(lines[0], c.expected);
    }
}

// --- components, references, multi events ---

TEST_F(Events, ListenerComponentIsRegisteredExactlyWhileEnabled) {
    auto evt = std::make_shared<GameEvent1<int>>("Coins");
    evt->showDebugLogs = true;
    auto* o = e.createObject("Wallet");
    // The component registers when it is enabled, so the object stays inactive until Event and
    // Response are set; enabling it without an event would report an error.
    o->setActive(false);
    auto* l = o->addComponent<GameEvent1Listener<int>>();
    l->Event = evt;
    std::vector<int> got;
    l->Response.AddListener([&](int v) { got.push_back(v); });
    eng::LogCapture cap;
    o->setActive(true);
    // A listener component is logged under the name of its object, Wallet, where a plain listener
    // shows its class name.
    EXPECT_TRUE(cap.contains("RegisterListener called for <color=green><b>Coins</b></color> with listener Wallet"));
    evt->Raise(3);
    o->setActive(false);
    // The 4 is raised while the object is inactive and so never reaches the response; got holds
    // just the 3.
    evt->Raise(4);
    EXPECT_EQ(got, std::vector<int>{3});
    // Enabled again first, so that the destruction has a registration to remove. It takes effect
    // at the end of the step below.
    o->setActive(true);
    e.destroy(o);
    e.step(0.016);
    EXPECT_TRUE(evt->eventListeners.empty());
}

TEST_F(Events, ListenerWithoutEventIsReportedAndHarmless) {
    eng::LogCapture cap;
    // The object is active, so the component is enabled within addComponent, before an event could
    // be assigned. The error names the object, which tells which one to look at.
    e.createObject("Lonely")->addComponent<GameEventListener>();
    EXPECT_TRUE(cap.contains(eng::LogLevel::Error, "Lonely"));
}

TEST_F(Events, CallerRaisesWithItsAuthoredArguments) {
    auto evt = std::make_shared<GameEvent2<int, std::string>>("Pair");
    auto* caller = e.createObject("Button")->addComponent<GameEvent2Caller<int, std::string>>();
    caller->_Event = evt;
    // These arguments belong to the caller, not to the event: Raise() passes 9 and "nine" on,
    // which the callback joins to "9nine".
    caller->arg0 = 9;
    caller->arg1 = "nine";
    GameEvent2Handle<int, std::string> h(evt);
    std::string got;
    h.AddEventListener([&](int n, std::string s) { got = std::to_string(n) + s; });
    caller->Raise();
    EXPECT_EQ(got, "9nine");

    auto plainEvt = makeEvent();
    auto* plainCaller = e.createObject("Plain")->addComponent<GameEventCaller>();
    plainCaller->_gameEvent = plainEvt;
    Probe a("A", &calls);
    plainEvt->RegisterListener(&a);
    plainCaller->Raise();
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(Events, ReferencesForwardToTheirEvent) {
    auto evt = std::make_shared<GameEvent1<int>>("Ref");
    // Raise() without an argument sends this stored 11, whereas Raise(12) sends its own value.
    evt->arg0 = 11;
    GameEvent1Ref<GameEvent1<int>, int> ref(evt);
    GameEvent1Handle<int> h(evt);
    std::vector<int> got;
    h.AddEventListener([&](int v) { got.push_back(v); });
    ref.Raise();
    ref.Raise(12);
    EXPECT_EQ(got, (std::vector<int>{11, 12}));
    // A separate object with the same name: the reference compares events by name, so they count
    // as equal until the reference is set to null.
    auto other = std::make_shared<GameEvent1<int>>("Ref");
    EXPECT_TRUE(ref.Equals(other.get()));
    ref.Set(nullptr);
    EXPECT_FALSE(ref.Equals(other.get()));
    EXPECT_TRUE(ref.Equals(nullptr));
    eng::LogCapture cap;
    ref.Raise();  // missing event: reported, nothing raised
    EXPECT_EQ(cap.count(eng::LogLevel::Error), 1u);

    GameEventRef plain(makeEvent());
    Probe a("A", &calls);
    plain.RegisterListener(&a);
    plain.Raise();
    plain.UnregisterListener(&a);
    plain.Raise();
    // The count stays at 1 because the second raise came after the listener was removed.
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(Events, MultiEventRunsTheChosenKind) {
    MultiEvent m;
    int listHits = 0;
    m._uevent.AddListener([&] { ++listHits; });
    auto typed = std::make_shared<GameEvent1<int>>("Step");
    typed->arg0 = 5;
    // Both the callback list and the event are filled in, so each Execute() shows that the kind
    // not chosen stays silent.
    m._gevent = typed;
    GameEvent1Handle<int> h(typed);
    int got = 0;
    h.AddEventListener([&](int v) { got = v; });

    // _type has not been set yet, so this also pins the default: the callback list runs and the
    // event does not.
    m.Execute();
    EXPECT_EQ(listHits, 1);
    EXPECT_EQ(got, 0);
    m._type = MultiEventType::GAME_EVENT;
    m.Execute();
    EXPECT_EQ(listHits, 1);
    // Execute() passes no argument of its own, so the 5 stored in the event is what arrives.
    EXPECT_EQ(got, 5);
    // A value such as 7 does not fall back to the callback list, so listHits stays at 1.
    m._type = static_cast<MultiEventType>(7);
    m.Execute();
    EXPECT_EQ(listHits, 1);
}
