// The step runner on the engine's exact clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "events/sequence.h"

using namespace com::Tarvix::Sequence;
using com::Tarvix::GameEvents::GameEvent;
using com::Tarvix::GameEvents::MultiEventType;

namespace {

// Steps made by this fixture write to two shared lists: `fired` holds step names and "end", while
// `frames` holds only the frame numbers of steps, so the two line up until an end is recorded.
class SequenceTest : public ::testing::Test {
protected:
    void SetUp() override { eng::Log::setEcho(false); }

    Sequence* sequence() { return e.createObject("Seq")->addComponent<Sequence>(); }
    // A step that records its name and the frame it fired on.
    SequenceItem step(std::string name, float before = 0, float after = 0, bool autocomplete = true) {
        SequenceItem it;
        it._waitBefore = before;
        it._waitAfter = after;
        it._autocomplete = autocomplete;
        // The name is captured by value because the listener is stored in the item and runs long
        // after step() has returned.
        it._event._uevent.AddListener([this, name] {
            fired.push_back(name);
            frames.push_back(e.time().frameCount);
        });
        return it;
    }
    void onEnd(Sequence* s) {
        s->_endEvt._uevent.AddListener([this] { fired.push_back("end"); });
    }

    eng::Engine e;
    std::vector<std::string> fired;
    std::vector<std::uint64_t> frames;
};

}  // namespace

// Every row runs two steps, A with the row's waits and B with none, so B's frame shows A's two
// waits added together.
TEST_F(SequenceTest, WaitsEndOnTheFirstFrameAtOrAfterTheirEndTime) {
    struct Case {
        float before, after;
        double frameDt;
        // Counted from Run(), which happens on frame 0. With waits of 0.5 s and 0.25 s at 60
        // frames per second, A fires on frame 30 and B 15 frames later, on 45.
        std::uint64_t firstFrame, secondFrame;  // frames on which steps A and B fire
    };
    const Case cases[] = {
        {0, 0, 1.0 / 60, 0, 0},       // no waits: both inside Run()
        {-1, -1, 1.0 / 60, 0, 0},     // negative is no wait
        {0.5f, 0, 1.0 / 60, 30, 30},  // 0.5 s at 60 fps
        {0.01f, 0, 1.0 / 60, 1, 1},   // a wait lasts at least a frame
        {0.5f, 0, 0.2, 3, 3},         // 0.6 s is the first frame past 0.5 s
        {0.5f, 0.25f, 1.0 / 60, 30, 45},
        {0, 0.1f, 0.05, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("before " + std::to_string(c.before) + " after " + std::to_string(c.after) + " dt " +
                     std::to_string(c.frameDt));
        // A new engine per row keeps the expected frame numbers absolute; on a shared one they
        // would be shifted by the rows before.
        eng::Engine fresh;  // the clock from 0
        auto* s = fresh.createObject("Seq")->addComponent<Sequence>();
        std::vector<std::uint64_t> at;
        for (auto [before, after] : {std::pair{c.before, c.after}, std::pair{0.f, 0.f}}) {
            SequenceItem it;
            it._waitBefore = before;
            it._waitAfter = after;
            it._event._uevent.AddListener([&] { at.push_back(fresh.time().frameCount); });
            s->_items.push_back(it);
        }
        s->Run();
        // Steps fired inside Run() are already in the list, so rows without waits do not step at
        // all. The limit of 60 frames lies above the largest expected value, 45, and stops the
        // loop if a step never fires.
        for (int i = 0; i < 60 && at.size() < 2; ++i) fresh.step(c.frameDt);
        // Must be an ASSERT, since the lines below index both entries.
        ASSERT_EQ(at.size(), 2u);
        EXPECT_EQ(at[0], c.firstFrame);
        EXPECT_EQ(at[1], c.secondFrame);
    }
}

TEST_F(SequenceTest, InactiveStepsAreSkippedAndTheRunEndsInOneCall) {
    auto* s = sequence();
    s->_items = {step("A"), step("B"), step("C")};
    // Only the middle step is switched off, so the run has to go past it and still reach C; its
    // state stays OFF instead of becoming FINISHED.
    s->_items[1]._active = false;
    onEnd(s);
    s->Run();
    // No frame has been stepped, so the steps and the end all ran inside Run().
    EXPECT_EQ(fired, (std::vector<std::string>{"A", "C", "end"}));
    EXPECT_EQ(s->_items[0].State(), SequenceState::FINISHED);
    EXPECT_EQ(s->_items[1].State(), SequenceState::OFF);
    EXPECT_EQ(s->_items[2].State(), SequenceState::FINISHED);

    auto* empty = sequence();
    onEnd(empty);
    fired.clear();
    // A sequence without items has nothing to wait for and still reports its end at once.
    empty->Run();
    EXPECT_EQ(fired, (std::vector<std::string>{"end"}));
}

TEST_F(SequenceTest, StepWaitsForItemCompleteInStateExecuting) {
    eng::LogCapture log;
    auto* s = sequence();
    // A does not complete by itself, so the run stays on it however many frames pass, until
    // ItemComplete() is called.
    s->_items = {step("A", 0, 0, false), step("B")};
    onEnd(s);
    s->Run();
    e.stepFrames(5);
    EXPECT_EQ(fired, (std::vector<std::string>{"A"}));
    EXPECT_EQ(s->_items[0].State(), SequenceState::EXECUTING);
    s->ItemComplete();
    // The first report is only noted and the run moves on with the next frame, so the second call
    // still meets the same step and draws the warning.
    s->ItemComplete();  // twice before the next step
    EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "called autocomplete more than one time for the same item ?"));
    e.step(1.0 / 60);
    EXPECT_EQ(fired, (std::vector<std::string>{"A", "B", "end"}));
    // Run() was on frame 0, five frames passed while waiting, and B fires on the sixth. Index 1 is
    // B, because the end adds no frame number.
    EXPECT_EQ(frames[1], 6u);  // the frame after the report

    // Reporting for a self-completing step, or with none running, only warns.
    s->_items = {step("C", 1)};
    s->Run();
    s->ItemComplete();
    EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "Called ItemComplete for an item not waiting for ItemComplete."));
    // This sequence was created here and never run, which gives the second kind of warning.
    sequence()->ItemComplete();
    EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "with no step running"));
}

TEST_F(SequenceTest, CompletionReportedDuringTheEventMovesOnWithoutAFrame) {
    auto* s = sequence();
    s->_items = {step("A", 0, 0, false), step("B")};
    // Added after the recording listener from step(), and it reports completion while A's event is
    // still being raised. The run then continues in the same call, unlike a report that comes
    // after the event, which takes effect on the next frame.
    s->_items[0]._event._uevent.AddListener([s] { s->ItemComplete(); });
    s->Run();
    EXPECT_EQ(fired, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{0, 0}));
}

TEST_F(SequenceTest, WaitStatesAndAStoppedClock) {
    auto* s = sequence();
    s->_items = {step("A", 0.5f, 0.5f)};
    s->Run();
    EXPECT_EQ(s->_items[0].State(), SequenceState::WAITING_BEFORE);
    e.advance(0.5);
    // The end of the first wait, the event and the start of the second wait all fall on one frame,
    // so the state goes straight to WAITING_AFTER.
    EXPECT_EQ(s->_items[0].State(), SequenceState::WAITING_AFTER);
    e.setTimeScale(0);
    // Ten times the remaining wait passes with the time scale at zero, and the step must not move:
    // waits count scaled time.
    e.advance(5);
    EXPECT_EQ(s->_items[0].State(), SequenceState::WAITING_AFTER);
    e.setTimeScale(1);
    // The full 0.5 s is still needed here, because the stopped period contributed nothing.
    e.advance(0.5);
    EXPECT_EQ(s->_items[0].State(), SequenceState::FINISHED);
}

TEST_F(SequenceTest, AutoRunStartsAtCreationAndStepsCanRaiseGameEvents) {
    auto evt = std::make_shared<GameEvent>("OnStep");
    struct Counter : com::Tarvix::GameEvents::IGameEventRegister {
        int n = 0;
        void OnEventRaised(GameEvent*) override { ++n; }
    } counter;
    evt->RegisterListener(&counter);

    auto tmpl = eng::Object::makeTemplate("Intro");
    auto* s = tmpl->addComponent<Sequence>();
    s->_autoRun = true;
    SequenceItem it;
    it._waitBefore = 0.2f;
    // The type selects which target the step raises; with GAME_EVENT it is the shared event in
    // _gevent and not the _uevent used by the other tests.
    it._event._type = MultiEventType::GAME_EVENT;
    it._event._gevent = evt;
    s->_items = {it};
    auto* copy = e.instantiate(*tmpl)->getComponent<Sequence>();
    // The copy is already waiting although the test has not called Run() on it.
    EXPECT_EQ(copy->_items[0].State(), SequenceState::WAITING_BEFORE);
    e.advance(0.2);
    EXPECT_EQ(counter.n, 1);
    EXPECT_EQ(s->_items[0].State(), SequenceState::OFF);  // the template itself never runs

    // Waits stop with the sequence's object.
    copy->Run();
    // The second run is cut off inside its 0.2 s wait. A further second would be plenty for the
    // event, so a count still at 1 shows that the wait stopped.
    copy->obj().setActive(false);
    e.advance(1);
    EXPECT_EQ(counter.n, 1);
}
