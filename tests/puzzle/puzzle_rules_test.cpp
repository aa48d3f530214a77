/*
 * Checks the puzzle's rule functions on plain rows of letters, with no scene, tiles on screen or
 * clock. Test rows are written as strings, turned into letter vectors by Row, handed to the rules
 * and, for deals, turned back by Letters. The two hint planners are judged by the slot and tile
 * indexes in the plan they return. DealLetters reorders the filler set passed to it, so tests read
 * that set after the call to know which fillers to expect. Where a choice is random, a test either
 * supplies the picker itself or checks only what holds for every outcome.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "foundation/text.h"
#include "puzzle/puzzle_rules.h"

using puzzle::Letter;

namespace {

// A default Letter is an empty slot, distinct from every character, so no letter value has to be
// reserved for it.
std::vector<Letter> Row(std::u32string_view s) {
    // '_' stands for an empty slot.
    std::vector<Letter> out;
    for (char32_t c : s) out.push_back(c == U'_' ? Letter() : Letter(c));
    return out;
}

// The reverse of Row: empty entries come back as '_', which lets whole rows be compared as
// strings.
std::u32string Letters(const std::vector<Letter>& v) {
    std::u32string s;
    for (auto& l : v) s.push_back(l ? *l : U'_');
    return s;
}

}  // namespace

// Eight slots of 110 make a row of 880. Beyond that the side is 880 / n rounded down: 880 / 9 =
// 97.8 gives 97, and 880 / 14 = 62.9 gives 62. Zero slots must give the full size rather than
// divide.
TEST(SlotSide, FullSizeUpToEightThenTheRowKeepsItsWidth) {
    struct Case {
        int n, side;
    } cases[] = {{0, 110}, {1, 110}, {4, 110}, {8, 110}, {9, 97}, {10, 88}, {11, 80}, {12, 73}, {14, 62}};
    for (auto c : cases) EXPECT_EQ(puzzle::SlotSide(c.n), c.side) << c.n;
}

TEST(Deal, BeforeTheTutorialTheAnswerLeadsInOrderFollowedByTheShuffledSet) {
    auto set = puzzle::DefaultCharacterSet();
    auto deal = puzzle::DealLetters(U"CAT", set, 12, /*shuffleDeal=*/false);
    ASSERT_EQ(deal.size(), 12u);
    EXPECT_EQ(Letters(deal).substr(0, 3), U"CAT");
    // Fillers are taken at the tile's own index: tile 3 gets set[3], and the set's first three
    // entries are skipped because the answer sits there.
    for (size_t i = 3; i < 12; ++i) EXPECT_EQ(deal[i], Letter(set[i])) << i;
    // The set is a permutation of A..Z and keeps its new order.
    auto sorted = set;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, puzzle::DefaultCharacterSet());
}

TEST(Deal, AfterTheTutorialTheSameLettersComeInAnyOrder) {
    std::multiset<char32_t> orders;
    bool sawOtherStart = false;
    // A shuffled deal can still begin with CAT by chance, so the letters are compared in every run
    // while one different start among twenty is enough.
    for (int run = 0; run < 20; ++run) {
        auto set = puzzle::DefaultCharacterSet();
        auto deal = puzzle::DealLetters(U"CAT", set, 12, /*shuffleDeal=*/true);
        // A multiset, because a filler may equal an answer letter and such a repeat has to be
        // counted.
        std::multiset<char32_t> got;
        for (auto& l : deal) got.insert(*l);
        std::multiset<char32_t> want{U'C', U'A', U'T'};
        for (size_t i = 3; i < 12; ++i) want.insert(set[i]);
        EXPECT_EQ(got, want);
        if (Letters(deal).substr(0, 3) != U"CAT") sawOtherStart = true;
    }
    EXPECT_TRUE(sawOtherStart);
}

TEST(Deal, FillersAreDistinctAndMayRepeatAnAnswerLetter) {
    auto set = puzzle::DefaultCharacterSet();
    auto deal = puzzle::DealLetters(U"ÅÄÖ", set, 14, false);
    std::set<char32_t> fillers;
    for (size_t i = 3; i < 14; ++i) fillers.insert(*deal[i]);
    // 14 tiles less 3 answer letters leave 11 fillers, and none may occur twice among themselves.
    EXPECT_EQ(fillers.size(), 11u);
    EXPECT_EQ(Letters(deal).substr(0, 3), U"ÅÄÖ");
}

TEST(Deal, OddSizesNeverOverrun) {
    // An answer longer than the pool only gets its first letters dealt.
    auto set = puzzle::DefaultCharacterSet();
    auto deal = puzzle::DealLetters(U"ABCDEFGHIJKLMNOP", set, 14, false);
    EXPECT_EQ(Letters(deal), U"ABCDEFGHIJKLMN");
    // A pool larger than the filler set leaves the last tiles without a letter.
    std::vector<char32_t> small{U'X', U'Y'};
    deal = puzzle::DealLetters(U"A", small, 4, false);
    // Tile 1 takes small[1], read after the call because the set may have been reordered. Tiles 2
    // and 3 lie past the end of the two-letter set and stay empty.
    EXPECT_EQ(Letters(deal), U"A" + std::u32string(1, small[1]) + U"__");
}

// Case is changed one code point at a time, so accented letters match, but ß never becomes two
// letters: STRASSE and straße stay different.
TEST(AnswerCheck, UpperCasesBothSidesPerCodePoint) {
    struct Case {
        const char* word;
        const char* answer;
        bool right;
    } cases[] = {
        {"CAT", "CAT", true}, {"CAT", "cat", true},         {"CAT", "Cat", true}, {"CAT", "CAR", false},
        {"CA", "CAT", false}, {"ÉTÉ", "été", true},         {"ÅÄÖ", "åäö", true}, {"ÑU", "ñu", true},
        {"", "", true},       {"STRASSE", "straße", false},
    };
    for (auto& c : cases) EXPECT_EQ(puzzle::IsRightAnswer(c.word, c.answer), c.right) << c.word << " / " << c.answer;
}

// Unlike IsRightAnswer there is no case folding here, so the answer must already be in the tiles'
// upper case. An empty slot counts as wrong.
TEST(WrongSlots, ComparesWithTheStoredAnswerExactly) {
    struct Case {
        std::u32string slots, answer;
        std::vector<int> wrong;
    } cases[] = {
        {U"CTA", U"CAT", {1, 2}},    {U"C_T", U"CAT", {1}},
        {U"CAT", U"CAT", {}},        {U"CAT", U"cat", {0, 1, 2}},  // tiles carry upper case
        {U"___", U"CAT", {0, 1, 2}}, {U"CA", U"CAT", {}},  // a row shorter than the answer is read as far as it goes
    };
    for (auto& c : cases) EXPECT_EQ(puzzle::WrongSlots(Row(c.slots), c.answer), c.wrong) << text::Encode(c.slots);
}

// Kept tiles are listed in answer order, the first unused match for each letter. For LOOP on
// OLOXPO that is L at 1, O at 0, O at 2 and P at 4, leaving 3 and 5 to remove. Slots to send back
// include empty ones.
TEST(RemoveHint, KeepsOneTilePerAnswerLetterAndSendsBackWrongSlots) {
    struct Case {
        const char* what;
        std::u32string answer, tiles, slots;
        std::vector<int> sendBack, kept, removed;
    } cases[] = {
        {"row A_T, one tile per letter", U"CAT", U"XCYATZ", U"A_T", {0, 1}, {1, 3, 4}, {0, 2, 5}},
        {"earlier filler with an answer letter is the kept one", U"CAT", U"TCAXT", U"__T", {0, 1}, {1, 2, 0}, {3, 4}},
        {"repeated letters keep as many tiles", U"LOOP", U"OLOXPO", U"____", {0, 1, 2, 3}, {1, 0, 2, 4}, {3, 5}},
        {"full wrong row gives everything back", U"CAT", U"TACQ", U"TAC", {0, 2}, {2, 1, 0}, {3}},
        {"right letters already placed stay", U"CAT", U"CATQR", U"CA_", {2}, {0, 1, 2}, {3, 4}},
    };
    for (auto& c : cases) {
        auto plan = puzzle::PlanRemoveExtraLetters(c.answer, Row(c.tiles), Row(c.slots));
        EXPECT_EQ(plan.slotsToSendBack, c.sendBack) << c.what;
        EXPECT_EQ(plan.keptTiles, c.kept) << c.what;
        EXPECT_EQ(plan.tilesToRemove, c.removed) << c.what;
    }
}

TEST(RevealHint, PicksAmongEmptySlotsOrWrongOnesOfAFullRow) {
    struct Case {
        const char* what;
        std::u32string answer, tiles, slots;
        std::vector<int> candidates;  // slots the pick may land on
        bool sendBack;
    } cases[] = {
        {"empty slots only", U"CAT", U"CATXY", U"C__", {1, 2}, false},
        {"full wrong row: wrong slots only", U"CAT", U"CATXY", U"CTA", {1, 2}, true},
        {"full row, one wrong", U"CAT", U"CATXY", U"CAX", {2}, true},
        {"repeated letter", U"LOOP", U"PLOOX", U"L_O_", {1, 3}, false},
    };
    for (auto& c : cases) {
        // Tries each candidate in turn. The picker receives the number of candidates and returns
        // an index into them, not a slot: for L_O_ it is offered 2, and index 1 means slot 3,
        // letter P, tile 0 of PLOOX.
        for (int k = 0; k < static_cast<int>(c.candidates.size()); ++k) {
            int offered = -1;
            auto plan = puzzle::PlanRevealLetter(c.answer, Row(c.tiles), Row(c.slots), [&](int n) {
                offered = n;
                return k;
            });
            ASSERT_TRUE(plan) << c.what;
            EXPECT_EQ(offered, static_cast<int>(c.candidates.size())) << c.what;
            EXPECT_EQ(plan->slot, c.candidates[static_cast<size_t>(k)]) << c.what;
            EXPECT_EQ(plan->letter, c.answer[static_cast<size_t>(plan->slot)]) << c.what;
            // The first tile in pool order with that letter, whatever its state.
            EXPECT_EQ(plan->tile, static_cast<int>(c.tiles.find(plan->letter))) << c.what;
            // Only a full row needs its wrong letter sent back first; in the other cases the
            // chosen slot is already empty.
            EXPECT_EQ(plan->sendBackFirst, c.sendBack) << c.what;
        }
    }
}

TEST(RevealHint, DoesNothingWithoutACandidateOrATile) {
    auto pick0 = [](int) { return 0; };
    EXPECT_FALSE(puzzle::PlanRevealLetter(U"CAT", Row(U"CATX"), Row(U"CAT"), pick0));  // solved row
    EXPECT_FALSE(puzzle::PlanRevealLetter(U"", Row(U"CATX"), Row(U""), pick0));        // no slot
    // Slot 1 needs an A, and none of the tiles C, X, Y, Z has one.
    EXPECT_FALSE(puzzle::PlanRevealLetter(U"CAT", Row(U"CXYZ"), Row(U"C__"), [](int) { return 0; }));
}

TEST(RevealHint, ASlotShowingItsRightLetterIsNeverReplaced) {
    // Authored in lower case: the row's letters are compared with the dealt upper-case answer.
    for (int k = 0; k < 3; ++k) {
        // Only slot 2 is wrong, so it is the result even when the picker returns 1 or 2, beyond
        // the single candidate.
        auto plan = puzzle::PlanRevealLetter(U"CAT", Row(U"CATQ"), Row(U"CAQ"), [&](int) { return k; });
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->slot, 2);
    }
}

// The upper bound is exclusive, so 0 to 3 yields 0, 1 and 2, and all three must turn up in 200
// draws. Equal bounds return that bound. The fixed seed makes the draws repeatable.
TEST(SharedRandom, StaysInRange) {
    puzzle::SharedRandom::Seed(7);
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        int v = puzzle::SharedRandom::Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(puzzle::SharedRandom::Range(5, 5), 5);
}
