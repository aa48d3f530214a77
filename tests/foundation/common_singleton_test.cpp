/*
 * Checks the framework's shared helpers against small engines that live for one test each. The
 * singleton tests follow one accessor through its states: unresolved, resolved by creating a host
 * or by finding a placed component, and ended once a component of the type is destroyed. That
 * state belongs to the type and not to the engine, so a fixture resets it around each of these
 * tests. The remaining tests cover persistence, quitting, routines started without a host of one's
 * own, and small text, template and list helpers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/application.h"
#include "foundation/common_singleton.h"
#include "foundation/extensions.h"

namespace {

using com::Tarvix::Common::Singleton;

// Counts its hooks, so a test can tell an instance made by the accessor (both counters at 1) from
// a placed one (awakes only).
struct Registry : Singleton<Registry> {
    int dynamicCreations = 0;
    int awakes = 0;
    void OnDynamicCreation() override { ++dynamicCreations; }
    void OnAwake() override { ++awakes; }
};

class FrameworkSingleton : public ::testing::Test {
protected:
    // Reset on both sides of a test: the accessor's state is shared by the whole process, and a
    // destroyed Registry ends it for good, which would make the next test receive null. TearDown
    // runs after the test's local engine is gone, so it also clears what that engine's end left
    // behind.
    void SetUp() override { Registry::ResetForTesting(); }
    void TearDown() override { Registry::ResetForTesting(); }
};

}  // namespace

TEST_F(FrameworkSingleton, CreatesPersistentNamedHostOnDemandAndCallsDynamicCreationOnce) {
    eng::Engine e;
    eng::LogCapture log;
    Registry* r = Registry::Instance();
    ASSERT_NE(r, nullptr);
    const std::string type = TypeNameOf<Registry>();
    EXPECT_EQ(r->object()->name(), "(singleton) " + type);
    EXPECT_TRUE(r->object()->persistent());
    EXPECT_EQ(r->dynamicCreations, 1);
    EXPECT_EQ(r->awakes, 1);
    EXPECT_EQ(
        log.texts(eng::LogLevel::Info),
        std::vector<std::string>{"[Singleton] An instance of " + type + " is needed in the scene, so '(singleton) " +
                                 type + " (eng::Object)' was created with setPersistent(true)."});
    // Emptied so that the check below sees only what the second call logs, which must be nothing.
    log.clear();
    EXPECT_EQ(Registry::Instance(), r);
    EXPECT_EQ(r->dynamicCreations, 1);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(FrameworkSingleton, PlacedInstanceIsResolvedAtItsCreationWithOneLogLine) {
    eng::Engine e;
    eng::LogCapture log;
    // Adding the component already resolves the accessor, so Exists() is true before the first
    // Instance(). The single log line read at the end shows that Instance() did not resolve it
    // again.
    auto* placed = e.createObject("Registry")->addComponent<Registry>();
    EXPECT_TRUE(Registry::Exists());
    EXPECT_EQ(Registry::Instance(), placed);
    EXPECT_EQ(placed->dynamicCreations, 0);
    EXPECT_EQ(log.texts(eng::LogLevel::Info),
              std::vector<std::string>{"[Singleton] Using instance already created: Registry"});
}

TEST_F(FrameworkSingleton, DuplicatesLogAnErrorPerResolutionAndDestroyNothing) {
    eng::Engine e;
    // Templates get no creation step, so copying two of them places duplicates without resolving.
    auto tmpl = eng::Object::makeTemplate("Reg");
    tmpl->addComponent<Registry>();
    tmpl->setActive(false);
    auto* a = e.instantiate(*tmpl);
    auto* b = e.instantiate(*tmpl);
    a->setActive(true);
    b->setActive(true);
    Registry::ResetForTesting();  // both awakes resolved; start again unresolved

    eng::LogCapture log;
    Registry* found = Registry::Instance();
    ASSERT_NE(found, nullptr);
    // Either copy is accepted, as the test fixes only that one of the two is returned and not
    // which.
    EXPECT_TRUE(found == a->getComponent<Registry>() || found == b->getComponent<Registry>());
    EXPECT_EQ(log.texts(eng::LogLevel::Error),
              std::vector<std::string>{"[Singleton] Something went really wrong  - there should never be more than 1 "
                                       "singleton! Reopening the scene might fix it."});
    EXPECT_EQ(Registry::Instance(), found);  // resolved now: no second error
    EXPECT_EQ(log.count(eng::LogLevel::Error), 1u);
    // Destruction takes effect in a step, so the count is taken after one; straight after the call
    // it would be 2 even if a duplicate had been marked for removal.
    e.step(0.016);
    EXPECT_EQ(e.findObjectsOfType<Registry>().size(), 2u);
}

TEST_F(FrameworkSingleton, DestroyingAnyComponentOfTheTypeEndsTheAccessorForGood) {
    eng::Engine e;
    auto* kept = e.createObject("Kept")->addComponent<Registry>();
    auto* gone = e.createObject("Gone");
    gone->addComponent<Registry>();
    // Destroys the second component, not the one created first. The accessor still ends, and the
    // check that "Kept" is alive shows that the null below does not come from a lost instance.
    e.destroy(gone);
    e.step(0.016);
    ASSERT_FALSE(kept->destroyed());

    eng::LogCapture log;
    // Asks twice because the warning is expected once per call, not only the first time.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Registry::Instance(), nullptr);
    const std::string warning = "[Singleton] Instance '" + TypeNameOf<Registry>() +
                                "' already destroyed on application quit. Won't create again - returning null.";
    EXPECT_EQ(log.texts(eng::LogLevel::Warning), (std::vector<std::string>{warning, warning}));
    // A component created while quitting still gets its own creation hook, but resolves nothing.
    auto* late = e.createObject("Late")->addComponent<Registry>();
    EXPECT_EQ(late->awakes, 1);
    EXPECT_EQ(log.count(eng::LogLevel::Info), 0u);
}

TEST_F(FrameworkSingleton, TwoThreadsAskingAtOnceGetOneInstance) {
    eng::Engine e;
    eng::Log::setEcho(false);
    // Both threads spin on this flag until it is set, so their first Instance() calls start as
    // close together as possible. Without it, the first thread could be done before the second one
    // starts.
    std::atomic<bool> go{false};
    Registry* seen[2] = {nullptr, nullptr};
    std::thread t1([&] {
        while (!go) {
        }
        seen[0] = Registry::Instance();
    });
    std::thread t2([&] {
        while (!go) {
        }
        seen[1] = Registry::Instance();
    });
    go = true;
    // The entries of seen are plain pointers written by the threads; joining first makes reading
    // them here free of a data race.
    t1.join();
    t2.join();
    eng::Log::setEcho(true);
    EXPECT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(e.findObjectsOfType<Registry>().size(), 1u);
    // The creation hook must also run once: a second call would show both threads passing through
    // the creation step, even if they ended with the same pointer.
    EXPECT_EQ(seen[0]->dynamicCreations, 1);
}

TEST(ApplicationLifetime, PersistentSceneObjectMarksItsObject) {
    eng::Engine e;
    auto* o = e.createObject("Keep");
    EXPECT_FALSE(o->persistent());
    o->addComponent<PersistentSceneObject>();
    EXPECT_TRUE(o->persistent());
}

// Quitting only calls the engine's move-to-back hook: the count goes up by one while neither
// quitting() nor exitRequested() turns true.
TEST(ApplicationLifetime, QuitGameSendsTheGameToTheBackAndKeepsItRunning) {
    eng::Engine e;
    int toBack = 0;
    e.onMoveToBack = [&] { ++toBack; };
    RuntimeApplication::QuitGame();
    EXPECT_EQ(toBack, 1);
    EXPECT_FALSE(e.quitting());
    EXPECT_FALSE(e.exitRequested());
    e.onMoveToBack = nullptr;
    RuntimeApplication::QuitGame();  // no backend hook: nothing happens
    EXPECT_TRUE(RuntimeApplication::isPlaying());
    RuntimeApplication::isQuittingEditor = true;
    EXPECT_FALSE(RuntimeApplication::isPlaying());
    // The flag is static and outlives the engine, so it has to be put back, or later tests in this
    // process would see isPlaying() as false.
    RuntimeApplication::isQuittingEditor = false;
}

namespace {
// Waits before it counts, so n is the number of frames after which the routine was resumed. It
// never ends by itself: it has to be stopped, and the int must outlive it.
eng::Routine countFrames(int* n) {
    for (;;) {
        co_await eng::next_frame();
        ++*n;
    }
}
}  // namespace

TEST(Extensions, StartRoutineMakesOnePersistentHostAndStopByNameOrHandle) {
    using com::Tarvix::Common::Extensions;
    eng::Engine e;
    int a = 0, b = 0;
    auto ha = Extensions::StartRoutine(countFrames(&a), "A");
    Extensions::StartRoutine(countFrames(&b), "B");
    ASSERT_TRUE(Extensions::cHelper);
    EXPECT_EQ(Extensions::cHelper->object()->name(), "RoutineHost");
    EXPECT_TRUE(Extensions::cHelper->object()->persistent());
    EXPECT_EQ(e.findObjectsOfType<RoutineHost>().size(), 1u);
    // Two frames bring both counters to 2. The three frames after the stops must leave them there,
    // which shows that stopping by handle and by name both work.
    e.stepFrames(2);
    Extensions::StopRoutine(ha);
    Extensions::StopRoutine("B");
    e.stepFrames(3);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);
}

TEST(Extensions, StopRoutineWithoutHostDoesNothing) {
    using com::Tarvix::Common::Extensions;
    eng::Engine e;
    // The helper is static, so it must read as empty under a new engine, even if an earlier test
    // made a host in an engine of its own.
    EXPECT_FALSE(Extensions::cHelper);
    Extensions::StopRoutine("none");
    Extensions::StopRoutine(eng::RoutineHandle{});
    // Stopping must not create the host on demand as starting does, so the scene stays without
    // objects.
    EXPECT_TRUE(e.roots().empty());
}

TEST(Extensions, ContainsTable) {
    using com::Tarvix::Common::Extensions;
    using com::Tarvix::Common::StringComparison;
    // A missing text on either side gives false, even when both are missing, whereas an empty
    // search text is found in any present one. The "ÄPPLE" rows need case folding beyond ASCII,
    // since Ä and ä differ in their UTF-8 bytes.
    struct Case {
        std::optional<std::string_view> source, toCheck;
        StringComparison mode;
        bool expected;
    } cases[] = {
        {std::nullopt, "a", StringComparison::Ordinal, false},
        {"abc", std::nullopt, StringComparison::Ordinal, false},
        {std::nullopt, std::nullopt, StringComparison::OrdinalIgnoreCase, false},
        {"Hello", "ell", StringComparison::Ordinal, true},
        {"Hello", "ELL", StringComparison::Ordinal, false},
        {"Hello", "ELL", StringComparison::OrdinalIgnoreCase, true},
        {"ÄPPLE", "äpp", StringComparison::CurrentCultureIgnoreCase, true},
        {"ÄPPLE", "äpp", StringComparison::CurrentCulture, false},
        {"abc", "", StringComparison::Ordinal, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Extensions::Contains(c.source, c.toCheck, c.mode), c.expected)
            << (c.source ? *c.source : "<missing>") << " / " << (c.toCheck ? *c.toCheck : "<missing>");
}

TEST(Extensions, IsTemplateOnlyForObjectsOutsideTheScene) {
    using com::Tarvix::Common::Extensions;
    eng::Engine e;
    auto tmpl = eng::Object::makeTemplate("Screen");
    auto* inTemplate = tmpl->addComponent<RoutineHost>();
    // The same component type is taken once from the template and once from its placed copy, so
    // only where the object lives can make the answers differ.
    auto* placed = e.instantiate(*tmpl)->getComponent<RoutineHost>();
    EXPECT_TRUE(Extensions::IsTemplate(inTemplate));
    EXPECT_FALSE(Extensions::IsTemplate(placed));
}

TEST(Extensions, FillWithReplacesTheContent) {
    using com::Tarvix::Common::Extensions;
    // Starts longer than the new content, so that leftovers would show: writing 1, 2 over the
    // front alone would give 1, 2, 9, 9.
    std::vector<int> target{9, 9, 9, 9};
    Extensions::FillWith(target, std::vector<int>{1, 2});
    EXPECT_EQ(target, (std::vector<int>{1, 2}));
    Extensions::FillWith(target, std::vector<int>{});
    EXPECT_TRUE(target.empty());
}

TEST(GameSystemsFlags, StartFalse) {
    // The flags are static, so this holds only as long as nothing earlier in the same process has
    // set them.
    EXPECT_FALSE(GameSystems::FirebaseInitialized);
    EXPECT_FALSE(GameSystems::AdsInitialized);
}
