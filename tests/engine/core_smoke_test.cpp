/*
 * Steps an engine by hand to check two basics: the order of a component's callbacks, which
 * Recorder appends to g_log, and the frame on which a timed wait resumes. The list is global, so
 * the test empties it before it creates the engine.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"

namespace {

std::vector<std::string> g_log;

struct Recorder : eng::ComponentT<Recorder> {
    void awake() override { g_log.push_back("awake"); }
    void onEnable() override { g_log.push_back("enable"); }
    void start() override { g_log.push_back("start"); }
    void update() override { g_log.push_back("update"); }
    void onDisable() override { g_log.push_back("disable"); }
    void onDestroy() override { g_log.push_back("destroy"); }
};

eng::Routine waitThenMark(std::uint64_t* frameSeen, eng::Engine* e) {
    co_await eng::wait_seconds(0.5);
    *frameSeen = e->time().frameCount;
}

}  // namespace

TEST(CoreSmoke, LifecycleAndRoutine) {
    g_log.clear();
    eng::Engine e;
    auto* o = e.createObject("A");
    auto* r = o->addComponent<Recorder>();
    e.step(0.1);
    o->setActive(false);
    e.destroy(o);
    e.step(0.1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"awake", "enable", "start", "update", "disable", "destroy"}));
    (void)r;

    std::uint64_t frame = 0;
    auto* h = e.createObject("H")->addComponent<Recorder>();
    h->startRoutine(waitThenMark(&frame, &e));
    for (int i = 0; i < 40; ++i) e.step(0.02);
    // Two steps were taken before the routine started, and 25 steps of 0.02 s make up its 0.5 s
    // wait, so it resumes on frame 27.
    EXPECT_EQ(frame, 2u + 25u);
}
