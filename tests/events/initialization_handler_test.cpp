// Dependency-ordered start-up: orders, disabled and duplicated items, authoring errors and
// destruction, polled once per frame on the headless engine.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "events/initialization_handler.h"

using namespace com::Tarvix::InitializationHandler;

namespace {

// Records the frame it was started on and finishes on the next frame (or at once when `sync`).
struct Item : eng::ComponentT<Item, InitWrapperItemBase> {
    // Points at the fixture's shared list, so the starts of all items land in one sequence whose
    // order can be compared; while it is null, starts are not recorded.
    std::vector<std::pair<std::string, std::uint64_t>>* starts = nullptr;
    bool sync = false;
    int inits = 0;
    std::uint64_t startedAt = 0;
    void Init() override {
        ++inits;
        // Remembering the start frame lets update() hold the item in INITIALIZING until a later
        // frame.
        startedAt = eng::time().frameCount;
        if (starts) starts->push_back({obj().name(), startedAt});
        // Reports completion from inside Init(), before the call returns to the handler, so
        // dependants can become startable without a frame passing.
        if (sync) InitData().InitState(InitState::INITIALIZED);
    }
    void update() override {
        // The strict comparison matters: an update that runs on the starting frame itself must not
        // finish the item, or a dependant could start on that same frame and order() would show
        // ',' where a ';' is expected.
        if (InitData().InitState() == InitState::INITIALIZING && eng::time().frameCount > startedAt)
            InitData().InitState(InitState::INITIALIZED);
    }
};

class InitHandlerTest : public ::testing::Test {
protected:
    void SetUp() override { eng::Log::setEcho(false); }

    // Items by name: "A:B,C" is item A depending on B and C; a leading '-' makes it disabled;
    // a leading '+' creates it outside the handler's list.
    InitializationHandler* build(const std::vector<std::string>& specs) {
        handler = e.createObject("Init")->addComponent<InitializationHandler>();
        handler->_endEvt.AddListener([this] { ++ends; });
        // Dependencies are gathered first and linked in a second pass, because a spec may name an
        // item that comes later: in {"A:B", "B"} there is no B yet while A is being created.
        std::vector<std::pair<Item*, std::string>> deps;
        for (std::string s : specs) {
            bool disabled = s[0] == '-', outside = s[0] == '+';
            if (disabled || outside) s.erase(0, 1);
            auto colon = s.find(':');
            auto* item = e.createObject(s.substr(0, colon))->addComponent<Item>();
            item->starts = &starts;
            item->setEnabled(!disabled);
            items[item->obj().name()] = item;
            // An outside item still goes into the name map, so others can depend on it although
            // the handler was never told to start it. That is the set-up of the "missing" case.
            if (!outside) handler->_initializationItems.push_back(item);
            if (colon != std::string::npos) deps.push_back({item, s.substr(colon + 1)});
        }
        for (auto& [item, list] : deps)
            for (size_t at = 0; at <= list.size();) {
                // Taking the smaller of the comma position and the list size makes the last name
                // end at the end of the string. For "B,C" the first pass cuts "B" and moves to 2,
                // the second cuts "C" and moves to 4, which is past the size of 3 and ends the
                // loop. A name that was not created makes items.at throw.
                size_t comma = std::min(list.find(',', at), list.size());
                item->InitData()._list.push_back(items.at(list.substr(at, comma - at)));
                at = comma + 1;
            }
        return handler;
    }
    // Starts as "C;B;A": ';' between frames, ',' between items started on one frame.
    std::string order() const {
        std::string out;
        for (size_t i = 0; i < starts.size(); ++i) {
            // Compares each start with the one before it, so items from one frame are joined by
            // ',' and a change of frame gives ';'. In the diamond case B and C both wait for A and
            // then start together, which reads "A;B,C;D".
            if (i) out += starts[i].second == starts[i - 1].second ? "," : ";";
            out += starts[i].first;
        }
        return out;
    }

    eng::Engine e;
    InitializationHandler* handler = nullptr;
    std::map<std::string, Item*> items;
    std::vector<std::pair<std::string, std::uint64_t>> starts;
    int ends = 0;
};

}  // namespace

// Each row builds a new handler on the same engine, runs it to the end and compares the start
// order, the number of end events and the error output.
TEST_F(InitHandlerTest, ItemsStartInDependencyOrderAndTheEndFiresOnce) {
    struct Case {
        const char* name;
        std::vector<std::string> items;
        std::string order;
        std::string error;  // fragment of the one error line expected ("" = none)
    };
    const Case cases[] = {
        {"chain", {"A:B", "B:C", "C"}, "C;B;A", ""},
        {"diamond", {"D:B,C", "B:A", "C:A", "A"}, "A;B,C;D", ""},
        {"independent", {"X", "Y"}, "X,Y", ""},
        {"disabled dependence", {"A:D", "-D"}, "A", ""},
        {"cycle",
         {"A:B", "B:A", "C"},
         "C",
         "Initialization of A (Item) cannot start: dependency cycle A (Item) -> B (Item) -> A (Item)."},
        {"missing",
         {"A:M", "+M", "C"},
         "C",
         "Initialization of A (Item) cannot start: it depends on M (Item), which this initialization handler does "
         "not start."},
        {"empty", {}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The engine outlives each row and names such as A come back, so the records are emptied
        // first; clearing the map drops only the pointers, not the engine's objects.
        starts.clear();
        items.clear();
        ends = 0;
        eng::LogCapture log;
        build(c.items)->Init();
        e.stepFrames(20);
        EXPECT_EQ(order(), c.order);
        // Holds for every row: the end fires once even when a cycle or a missing dependence leaves
        // items unstarted, and also when the list is empty.
        EXPECT_EQ(ends, 1);
        if (c.error.empty()) {
            EXPECT_EQ(log.count(eng::LogLevel::Error), 0u);
            EXPECT_TRUE(handler->Finished());
        } else {
            EXPECT_TRUE(log.contains(eng::LogLevel::Error, c.error))
                << (log.lines().empty() ? "" : log.lines()[0].text);
            // Items that could not start are reported as stuck, while unrelated ones such as C in
            // the cycle row still run.
            EXPECT_FALSE(handler->StuckItems().empty());
        }
        for (auto& [n, item] : items) {
            if (!item->enabled()) {
                EXPECT_EQ(item->inits, 0) << n;
            }
        }
        // The polling routine must be gone once the run is over, also when items got stuck.
        EXPECT_EQ(e.routineCount(), 0u);
    }
}

TEST_F(InitHandlerTest, ItemsFinishingInsideInitChainWithinOneCallAndStatesAreKept) {
    // A is listed before B, so the expected order "B,A" can only come from the dependence and not
    // from the list.
    build({"A:B", "B"});
    items["A"]->sync = items["B"]->sync = true;
    handler->Init();
    // No frame is stepped before this check: both starts carry the same frame number, and the end
    // has already fired inside Init().
    EXPECT_EQ(order(), "B,A");
    EXPECT_EQ(ends, 1);

    // Not finished yet: the dependant waits in WAITING_DEPENDENCE.
    build({"P:Q", "Q"});
    // The counter belongs to the fixture and still holds the end of the first handler, so it is
    // reset before the second run.
    ends = 0;
    handler->Init();
    EXPECT_EQ(items["Q"]->InitData().InitState(), InitState::INITIALIZING);
    EXPECT_EQ(items["P"]->InitData().InitState(), InitState::WAITING_DEPENDENCE);
    EXPECT_EQ(items["P"]->InitData().AvailableState(), AvailableState::AVAILABLE);
    EXPECT_EQ(items["P"]->InitData().RuntimeDependences().size(), 1u);
    e.stepFrames(10);
    EXPECT_EQ(items["P"]->InitData().InitState(), InitState::INITIALIZED);
    EXPECT_EQ(ends, 1);
}

TEST_F(InitHandlerTest, AnItemListedTwiceIsTakenInTwiceButStartedOnce) {
    build({"A"});
    // build() has already put A in the handler's list, and SetUp passes the same item again, which
    // gives two runtime entries for one component.
    handler->SetUp({items["A"]});
    handler->Init();
    EXPECT_EQ(handler->RuntimeItems().size(), 2u);
    e.stepFrames(5);
    EXPECT_EQ(items["A"]->inits, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(handler->Finished());
}

// An item that can never finish keeps the run open, and destroying the handler must close it: the
// item is reported as cancelled and whoever listens for the end still hears it.
TEST_F(InitHandlerTest, DestroyingTheHandlerCancelsItsItemsAndFiresTheEnd) {
    eng::LogCapture log;
    build({"Slow"});
    handler->Init();
    items["Slow"]->setEnabled(false);  // no update: it stays INITIALIZING
    e.stepFrames(3);
    EXPECT_EQ(ends, 0);
    e.destroy(&handler->obj());
    e.step(1.0 / 60);
    EXPECT_TRUE(log.contains(eng::LogLevel::Error, "Cancelled initialization of Slow (Item) due to exit application."));
    EXPECT_EQ(ends, 1);
    // More frames after the destruction must not fire the end a second time.
    e.stepFrames(3);
    EXPECT_EQ(ends, 1);
}

TEST_F(InitHandlerTest, AutorunStartsAtFirstRunAndAnInactiveHandlerStillPolls) {
    build({"A:B", "B"});
    // Nothing calls Init() here; the flag is set after the items are in place and before the first
    // frame.
    handler->autorun = true;
    e.step(1.0 / 60);
    // Only B has started, because it needs a later frame to finish and A waits for it.
    EXPECT_EQ(order(), "B");
    // The items sit on objects of their own, so B keeps updating and finishes; A starting
    // afterwards shows that the handler's polling does not depend on its object being active.
    handler->obj().setActive(false);
    e.stepFrames(10);
    EXPECT_EQ(order(), "B;A");
    EXPECT_EQ(ends, 1);
}
