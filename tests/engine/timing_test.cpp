/*
 * Checks on which frame, and in which part of it, waiting routines and delayed calls resume. The
 * tests start them on a Host component and move the clock with step() or advance(), so no real
 * waiting is involved. Routines report through pointers to the test's own variables, which must
 * therefore stay alive as long as the routine may run. Notifications and work posted from another
 * thread are checked as well.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/engine.h"

namespace {

struct Host : eng::ComponentT<Host> {};

constexpr double kFrame = 1.0 / 60.0;

// The wait is passed in, so the same routine serves scaled and real time. The caller's frame
// number starts at 0 and stays 0 until the wait is over, which the tests read as "not resumed".
eng::Routine recordAfter(eng::WaitSeconds w, std::uint64_t* frame) {
    co_await w;
    *frame = eng::time().frameCount;
}

eng::Routine sequence(std::vector<std::string>* log) {
    log->push_back("begin");
    co_await eng::next_frame();
    log->push_back("frame");
    co_await eng::end_of_frame();
    log->push_back("eof");
    co_await eng::fixed_step();
    log->push_back("fixed");
    // The condition already holds when it is first checked, since begin, frame, eof and fixed make
    // four entries.
    co_await eng::wait_until([log] { return log->size() >= 4; });
    log->push_back("until");
}

eng::Routine child(std::vector<std::string>* log) {
    log->push_back("child.begin");
    co_await eng::wait_seconds(0.1);
    log->push_back("child.end");
}

eng::Routine parent(std::vector<std::string>* log) {
    log->push_back("parent.begin");
    co_await child(log);
    log->push_back("parent.end");
}

class Timing : public ::testing::Test {
protected:
    // The engine must be declared before host, whose initializer uses it; members are built in the
    // order of declaration.
    eng::Engine e;
    Host* host = e.createObject("Host")->addComponent<Host>();
};

}  // namespace

TEST_F(Timing, WaitSecondsLandsOnFirstFrameAtOrPastTheDelay) {
    // At 60 frames a second 0.5 s is 30 frames, while 0.51 s is 30.6 and so lands on frame 31. A
    // delay of 0 still waits for the next frame, and a delay of exactly one frame does not slip to
    // the second.
    struct Case {
        double delay;
        std::uint64_t frame;  // frame counted from the start at frame 0
    } cases[] = {{0.5, 30}, {0.0, 1}, {1.0 / 60.0, 1}, {0.51, 31}};
    for (auto c : cases) {
        // Each case gets its own engine, so that its frames count from 0.
        eng::Engine local;
        auto* h = local.createObject("H")->addComponent<Host>();
        std::uint64_t seen = 0;
        h->startRoutine(recordAfter(eng::wait_seconds(c.delay), &seen));
        for (int i = 0; i < 40 && !seen; ++i) local.step(kFrame);
        EXPECT_EQ(seen, c.frame) << "delay " << c.delay;
    }
}

TEST_F(Timing, TimeScaleZeroHoldsSecondsButNotRealtime) {
    std::uint64_t scaled = 0, real = 0;
    host->startRoutine(recordAfter(eng::wait_seconds(0.1), &scaled));
    host->startRoutine(recordAfter(eng::wait_realtime(0.1), &real));
    e.setTimeScale(0);
    // One second is ten times the delay, yet only the real-time wait ends, because scaled time
    // stands still.
    e.advance(1.0, kFrame);
    EXPECT_EQ(scaled, 0u);
    EXPECT_NE(real, 0u);
    e.setTimeScale(1);
    e.advance(0.2, kFrame);
    EXPECT_NE(scaled, 0u);
}

TEST_F(Timing, FrameWaitsResumeInTheirPhases) {
    std::vector<std::string> log;
    // startRoutine runs the body up to its first wait at once, so begin is logged before any step.
    host->startRoutine(sequence(&log));
    EXPECT_EQ(log, (std::vector<std::string>{"begin"}));
    e.step(0.01);  // no fixed step yet (10 ms)
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "frame", "eof"}));
    e.step(0.01);  // 20 ms: fixed step, then wait_until checked in the update phase
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "frame", "eof", "fixed", "until"}));
}

TEST_F(Timing, AwaitedRoutineRunsToEndBeforeParentContinues) {
    std::vector<std::string> log;
    host->startRoutine(parent(&log));
    e.advance(0.2, kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"parent.begin", "child.begin", "child.end", "parent.end"}));
}

TEST_F(Timing, StoppingByHandleByNameAndWithHost) {
    std::uint64_t a = 0, b = 0, c = 0;
    auto ha = host->startRoutine(recordAfter(eng::wait_seconds(0.1), &a));
    host->startRoutine(recordAfter(eng::wait_seconds(0.1), &b), "Named");
    auto* other = e.createObject("Other")->addComponent<Host>();
    other->startRoutine(recordAfter(eng::wait_seconds(0.1), &c));
    EXPECT_TRUE(e.isRunning(ha));
    host->stopRoutine(ha);
    host->stopRoutine("Named");
    // Deactivating the object that hosts a routine stops it too, which is the third way tested
    // here.
    other->object()->setActive(false);
    e.advance(0.5, kFrame);
    // The frame numbers are unsigned, so a sum of 0 means that none of the three routines resumed.
    EXPECT_EQ(a + b + c, 0u);
    EXPECT_FALSE(e.isRunning(ha));
    EXPECT_EQ(e.routineCount(), 0u);
}

TEST_F(Timing, StoppedParentDestroysAwaitedChild) {
    std::vector<std::string> log;
    auto h = host->startRoutine(parent(&log));
    // The parent is stopped while its child is inside the 0.1 s wait. The 0.3 s that follow would
    // be enough for child.end to appear if the child had lived on.
    host->stopRoutine(h);
    e.advance(0.3, kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"parent.begin", "child.begin"}));
}

TEST_F(Timing, DelayedCallsByName) {
    std::vector<std::string> log;
    // The calls are queued latest first, to show that the due time decides the order. With frames
    // of 0.05 s, 0.1 s falls on frame 2 and 0.2 s on frame 4.
    host->invoke("Second", 0.2f, [&] { log.push_back("second@" + std::to_string(e.time().frameCount)); });
    host->invoke("First", 0.1f, [&] { log.push_back("first@" + std::to_string(e.time().frameCount)); });
    host->invoke("Cancelled", 0.05f, [&] { log.push_back("cancelled"); });
    EXPECT_TRUE(host->isInvoking("First"));
    host->cancelInvoke("Cancelled");
    EXPECT_FALSE(host->isInvoking("Cancelled"));
    e.advance(0.25, 0.05);
    EXPECT_EQ(log, (std::vector<std::string>{"first@2", "second@4"}));
    EXPECT_FALSE(host->isInvoking());
}

TEST_F(Timing, DelayedCallOfDestroyedComponentNeverRuns) {
    bool ran = false;
    host->invoke("Later", 0.1f, [&] { ran = true; });
    // The object goes at the end of the first frame, about 0.017 s in and well before the call is
    // due at 0.1 s.
    eng::destroy(host->object());
    e.advance(0.5, kFrame);
    EXPECT_FALSE(ran);
}

TEST_F(Timing, RepeatingCallAndIdleTimer) {
    int n = 0;
    host->invokeRepeating("Tick", 0.1f, 0.1f, [&] { ++n; });
    // A step of zero length runs a frame without using up any of the delay, so the first tick is
    // still 0.1 s away.
    e.step(0.0);
    e.clearDirty();
    EXPECT_NEAR(e.secondsUntilNextWork(), 0.1, 1e-6);
    e.advance(0.35, 0.05);
    // The ticks within 0.35 s come at 0.1, 0.2 and 0.3 s; the next would be at 0.4 s.
    EXPECT_EQ(n, 3);
}

TEST_F(Timing, NotificationRemovalDuringRaiseAndByMember) {
    struct Listener {
        int hits = 0;
        void on(int v) { hits += v; }
    };
    eng::Notification<int> n;
    Listener l;
    eng::NotificationToken self = 0;
    int selfHits = 0;
    // The callback captures self by reference, because its token is known only once add() has
    // returned.
    self = n.add([&](int) {
        ++selfHits;
        n.remove(self);
    });
    n.add(&l, &Listener::on);
    n.raise(2);
    n.raise(3);
    EXPECT_EQ(selfHits, 1);
    // 2 + 3: the member listener misses nothing when the callback before it removes itself during
    // the first raise.
    EXPECT_EQ(l.hits, 5);
    n.remove(&l, &Listener::on);
    n.raise(10);
    EXPECT_EQ(l.hits, 5);
    EXPECT_TRUE(n.empty());
}

TEST_F(Timing, PostedWorkRunsAtStartOfNextFrame) {
    std::vector<std::string> log;
    struct Upd : eng::ComponentT<Upd> {
        std::vector<std::string>* log = nullptr;
        void update() override {
            if (log) log->push_back("update");
        }
    };
    auto* u = e.createObject("U")->addComponent<Upd>();
    u->log = &log;
    // Joining the thread makes sure the work is queued before the step. It is not run by post()
    // itself, but ahead of the frame's updates.
    std::thread([&] { e.post([&] { log.push_back("posted"); }); }).join();
    e.step(kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"posted", "update"}));
}
