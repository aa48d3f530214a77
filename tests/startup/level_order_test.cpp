/*
 * Checks how ChangeLevelsOrder turns the text stored under "levels_order_change" into a new level
 * order. The test writes that text to the preferences, hands an episode to a FirstStart on an
 * inactive object, calls the operation directly and compares answers, level numbers and log lines.
 * The rule throughout is all or nothing: one bad entry leaves the episode as it was. Two further
 * tests cover repeating a change and seeing it through the shared episode record.
 */
#include "startup_fixture.h"

using eng::LogLevel;

namespace {

struct OrderCase {
    const char* name;
    std::vector<std::string> episode;
    std::string stored;
    std::vector<std::string> expected;  // empty: unchanged
    std::string warning;                // fragment of the warning; empty: none
};

class LevelOrder : public StartupTest, public ::testing::WithParamInterface<OrderCase> {
protected:
    // The operation alone, on a start-up object that has not started.
    FirstStart* idleStart(std::shared_ptr<LevelInfo> levels) {
        // Deactivated before the component is added, so start-up does not run its own reordering
        // before the test has stored its text and begun its log capture.
        auto* o = e.createObject("Idle");
        o->setActive(false);
        auto* fs = o->addComponent<FirstStart>();
        fs->lvlContent = std::move(levels);
        return fs;
    }
};

// Opens the usual wrapper; a row appends its entries and then has to close both brackets itself
// with "]}".
const std::string kItems = R"({"items":[)";

}  // namespace

TEST_P(LevelOrder, AppliesValidMovesAndLeavesTheEpisodeWholeOtherwise) {
    const OrderCase& c = GetParam();
    auto levels = episode(c.episode);
    // Numbers that are not 1..N show whether the operation renumbered.
    for (size_t i = 0; i < levels->allLevels.size(); ++i) levels->allLevels[i].levelNumber = "n" + std::to_string(i);
    // Taken after the numbers were replaced by "n0", "n1" and so on, so a refused change can be
    // told from one that kept the order but renumbered.
    const auto before = numbersOf(*levels);
    eng::KeyValueStore::prefs().setString("levels_order_change", c.stored);
    FirstStart* fs = idleStart(levels);
    eng::LogCapture cap;
    fs->ChangeLevelsOrder();

    auto lines = routineLines(cap);
    // Fatal on failure, because the next two checks index the first two lines.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Level Order Change: Start");
    EXPECT_EQ(lines[1], "Level Order Change: Got level changes with value: " + c.stored);
    if (c.expected.empty()) {
        // Both answers and numbers must match the state before the call, so a change cannot be
        // half applied. In SamePosition, A to 2 would be fine alone, but C also asks for 2 and
        // neither level moves.
        EXPECT_EQ(answersOf(*levels), c.episode);
        EXPECT_EQ(numbersOf(*levels), before);
        EXPECT_FALSE(cap.contains("Finalized level Changes"));
    } else {
        EXPECT_EQ(answersOf(*levels), c.expected);
        std::vector<std::string> oneToN;
        for (size_t i = 1; i <= c.expected.size(); ++i) oneToN.push_back(std::to_string(i));
        // An accepted change renumbers the whole episode from 1, even if nothing moved.
        // OwnPlaceRenumbers sends B to position 2, where it already is: the answers stay A, B, C
        // while the numbers go from "n0", "n1", "n2" to "1", "2", "3".
        EXPECT_EQ(numbersOf(*levels), oneToN);
        EXPECT_EQ(lines.back(), "Level Order Change: Finalized level Changes");
    }
    if (c.warning.empty()) {
        EXPECT_EQ(cap.count(LogLevel::Warning), 0u);
    } else {
        // Exactly one warning for a refused change, so a single reason is reported for the whole
        // text.
        EXPECT_EQ(cap.count(LogLevel::Warning), 1u);
        EXPECT_TRUE(cap.contains(LogLevel::Warning, c.warning)) << c.warning;
    }
    // Empty text and an empty item list are not errors: the routine logs its start and the value
    // it got, then stops without a warning.
    if (c.stored.empty() || c.stored == R"({"items":[]})") {
        EXPECT_EQ(lines.size(), 2u);
    }
}

// Positions count from 1 and answers match by exact case. TwoInJsonOrder can be followed by hand:
// from A B C D E, moving E to 1 gives E A B C D, and moving B to 5 then gives E A C D B. An empty
// expected list stands for an unchanged episode, so a row that only renumbers, like
// OwnPlaceRenumbers, has to spell out its order.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelOrder,
    ::testing::Values(
        OrderCase{"OneToFront",
                  {"A", "B", "X", "C", "D"},
                  kItems + R"({"levelResult":"X","newIdx":1}]})",
                  {"X", "A", "B", "C", "D"},
                  ""},
        OrderCase{"TwoInJsonOrder",
                  {"A", "B", "C", "D", "E"},
                  kItems + R"({"levelResult":"E","newIdx":1},{"levelResult":"B","newIdx":5}]})",
                  {"E", "A", "C", "D", "B"},
                  ""},
        OrderCase{
            "OwnPlaceRenumbers", {"A", "B", "C"}, kItems + R"({"levelResult":"B","newIdx":2}]})", {"A", "B", "C"}, ""},
        OrderCase{"BareList", {"A", "B", "C"}, R"([{"levelResult":"C","newIdx":1}])", {"C", "A", "B"}, ""},
        OrderCase{"Empty", {"A", "B"}, "", {}, ""}, OrderCase{"NoEntries", {"A", "B"}, R"({"items":[]})", {}, ""},
        OrderCase{"CaseDiffers",
                  {"A", "B"},
                  kItems + R"({"levelResult":"b","newIdx":1}]})",
                  {},
                  "no level has the answer \"b\""},
        OrderCase{
            "Unknown", {"A", "B"}, kItems + R"({"levelResult":"Z","newIdx":1}]})", {}, "no level has the answer \"Z\""},
        OrderCase{"ListedTwice",
                  {"A", "B", "C"},
                  kItems + R"({"levelResult":"A","newIdx":2},{"levelResult":"A","newIdx":3}]})",
                  {},
                  "\"A\" is listed twice"},
        OrderCase{"HeldByTwo",
                  {"A", "B", "A"},
                  kItems + R"({"levelResult":"A","newIdx":2}]})",
                  {},
                  "\"A\" is held by 2 levels"},
        OrderCase{"SamePosition",
                  {"A", "B", "C"},
                  kItems + R"({"levelResult":"A","newIdx":2},{"levelResult":"C","newIdx":2}]})",
                  {},
                  "position 2 is given to two levels"},
        OrderCase{"PositionZero",
                  {"A", "B"},
                  kItems + R"({"levelResult":"A","newIdx":0}]})",
                  {},
                  "position 0 for \"A\" is outside 1..2"},
        OrderCase{"PositionPastEnd",
                  {"A", "B"},
                  kItems + R"({"levelResult":"A","newIdx":3}]})",
                  {},
                  "position 3 for \"A\" is outside 1..2"},
        OrderCase{"MissingPosition", {"A", "B"}, kItems + R"({"levelResult":"A"}]})", {}, "outside 1..2"},
        OrderCase{"PositionAsText",
                  {"A", "B"},
                  kItems + R"({"levelResult":"A","newIdx":"2"}]})",
                  {},
                  "\"newIdx\" is not a whole number"},
        OrderCase{"NotJson", {"A", "B"}, "{items: [", {}, "not valid JSON"},
        OrderCase{"NotAnObject", {"A", "B"}, "5", {}, "not a JSON object"},
        OrderCase{"ItemsNotAList", {"A", "B"}, R"({"items":{"levelResult":"A"}})", {}, "\"items\" is not a list"}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

// The stored text stays in the preferences and can meet an episode that is already reordered, so
// positions must be absolute targets. The first call gives E A C D B; in the second, E is already
// at 1 and B at 5, so nothing shifts.
TEST_F(StartupTest, ApplyingTheSameChangeTwiceEqualsOnce) {
    auto levels = episode({"A", "B", "C", "D", "E"});
    eng::KeyValueStore::prefs().setString(
        "levels_order_change", R"({"items":[{"levelResult":"E","newIdx":1},{"levelResult":"B","newIdx":5}]})");
    auto* o = e.createObject("Idle");
    o->setActive(false);
    auto* fs = o->addComponent<FirstStart>();
    fs->lvlContent = levels;
    fs->ChangeLevelsOrder();
    auto once = answersOf(*levels);
    fs->ChangeLevelsOrder();
    EXPECT_EQ(answersOf(*levels), once);
}

TEST_F(StartupTest, LevelReaderSeesTheReorderedEpisode) {
    // The shipped episode record is shared: the reader gets the very record the start-up rewrote.
    auto held = LevelInfo::Load(1);
    ASSERT_TRUE(held);
    ASSERT_GE(held->LevelsCount(), 3);
    // The answer is pasted into the JSON unescaped, so it must hold no quote or backslash. It must
    // also belong to one level only, as an answer held by two is refused.
    std::string third = held->allLevels[2].defaultAnswer;
    eng::KeyValueStore::prefs().setString("levels_order_change",
                                          R"({"items":[{"levelResult":")" + third + R"(","newIdx":1}]})");
    auto* o = e.createObject("Idle");
    o->setActive(false);
    auto* fs = o->addComponent<FirstStart>();
    fs->lvlContent = held;
    fs->ChangeLevelsOrder();
    auto again = LevelInfo::Load(1);
    // Same pointer, not just equal content: a second load while the first is still held returns
    // the record that was rewritten.
    EXPECT_EQ(again.get(), held.get());
    EXPECT_EQ(again->allLevels[0].defaultAnswer, third);
    EXPECT_EQ(again->allLevels[0].levelNumber, "1");
}
