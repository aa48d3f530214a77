/*
 * Works out the puzzle's letter logic on plain values, without touching a widget. DealLetters lays
 * out the pool; the two plan functions read lists of tile and slot letters and return positions in
 * them for the caller to act on. Those positions are valid only as long as pool and row keep their
 * order and size. The reveal's choice comes in through a callback, so the same input and the same
 * pick give the same plan.
 */
#include "puzzle/puzzle_rules.h"

#include <algorithm>
#include <random>

#include "foundation/text.h"
#include "foundation/ui_extentions.h"

namespace puzzle {

int SlotSide(int slotCount) {
    if (slotCount < 9) return 110;
    // Integer division: 9 slots give 97 each, 873 in all, and 10 give 88. Counts of zero or less
    // have already returned above, so there is no division by zero.
    return 880 / slotCount;
}

std::vector<char32_t> DefaultCharacterSet() {
    std::vector<char32_t> set;
    for (char32_t c = U'A'; c <= U'Z'; ++c) set.push_back(c);
    return set;
}

std::vector<Letter> DealLetters(std::u32string_view answer, std::vector<char32_t>& characterSet, size_t poolSize,
                                bool shuffleDeal) {
    UIExtentions::Shuffle(characterSet);
    std::vector<Letter> deal;
    deal.reserve(std::max(poolSize, answer.size()));
    for (char32_t c : answer) deal.emplace_back(c);
    // Fillers start at set position answer.size(), not at 0: a 5-letter answer in a pool of 12
    // takes entries 5 to 11. A filler may repeat a letter of the answer.
    for (size_t i = answer.size(); i < poolSize; ++i)
        deal.push_back(i < characterSet.size() ? Letter(characterSet[i]) : Letter());
    if (shuffleDeal) UIExtentions::Shuffle(deal);
    // Only cuts when the answer is longer than the pool; otherwise the size already matches.
    deal.resize(poolSize);
    return deal;
}

bool IsRightAnswer(std::string_view word, std::string_view answer) {
    return text::ToUpper(word) == text::ToUpper(answer);
}

std::vector<int> WrongSlots(const std::vector<Letter>& slots, std::u32string_view storedAnswer) {
    std::vector<int> wrong;
    size_t n = std::min(slots.size(), storedAnswer.size());
    for (size_t i = 0; i < n; ++i)
        if (slots[i] != storedAnswer[i]) wrong.push_back(static_cast<int>(i));
    return wrong;
}

RemovePlan PlanRemoveExtraLetters(std::u32string_view answer, const std::vector<Letter>& tileLetters,
                                  const std::vector<Letter>& slots) {
    RemovePlan plan;
    std::vector<bool> kept(tileLetters.size(), false);
    for (size_t i = 0; i < answer.size(); ++i) {
        char32_t c = answer[i];
        // A kept tile is not taken twice. For BOOK on tiles K O B O X, B keeps 2, the first O
        // keeps 1, the second O keeps 3 and K keeps 0, so only tile 4 is removed.
        for (size_t t = 0; t < tileLetters.size(); ++t) {
            if (!kept[t] && tileLetters[t] == c) {
                kept[t] = true;
                plan.keptTiles.push_back(static_cast<int>(t));
                break;
            }
        }
        if (i < slots.size() && slots[i] != c) plan.slotsToSendBack.push_back(static_cast<int>(i));
    }
    for (size_t t = 0; t < tileLetters.size(); ++t)
        if (!kept[t]) plan.tilesToRemove.push_back(static_cast<int>(t));
    return plan;
}

std::optional<RevealPlan> PlanRevealLetter(std::u32string_view answer, const std::vector<Letter>& tileLetters,
                                           const std::vector<Letter>& slots, const std::function<int(int)>& pick) {
    // An empty row counts as full here; WrongSlots then finds no candidates and the result is
    // nothing.
    bool full = std::none_of(slots.begin(), slots.end(), [](const Letter& l) { return !l.has_value(); });
    std::vector<int> candidates;
    if (full) {
        // Against the dealt (upper-cased) answer: a slot that already shows its right letter is never
        // a candidate, whatever the case the answer was authored in.
        candidates = WrongSlots(slots, answer);
    } else {
        for (size_t i = 0; i < slots.size(); ++i)
            if (!slots[i]) candidates.push_back(static_cast<int>(i));
    }
    if (candidates.empty()) return std::nullopt;

    int k = pick(static_cast<int>(candidates.size()));
    // Keeps the index valid whatever pick returns. The list is not empty at this point, so the
    // upper bound is at least 0.
    k = std::clamp(k, 0, static_cast<int>(candidates.size()) - 1);
    RevealPlan plan;
    plan.slot = candidates[static_cast<size_t>(k)];
    // A row with more slots than the answer has letters can offer an empty slot past its end,
    // where there is no letter to reveal.
    if (static_cast<size_t>(plan.slot) >= answer.size()) return std::nullopt;
    plan.letter = answer[static_cast<size_t>(plan.slot)];
    auto it = std::find(tileLetters.begin(), tileLetters.end(), Letter(plan.letter));
    if (it == tileLetters.end()) return std::nullopt;
    plan.tile = static_cast<int>(it - tileLetters.begin());
    plan.sendBackFirst = full && slots[static_cast<size_t>(plan.slot)].has_value();
    return plan;
}

namespace {
std::mt19937& rng() {
    // Created and seeded on first use, then shared by later calls.
    static std::mt19937 r{std::random_device{}()};
    return r;
}
}  // namespace

int SharedRandom::Range(int lo, int hi) {
    if (hi <= lo) return lo;
    // The distribution includes both ends, hence hi - 1: Range(0, 3) gives 0, 1 or 2. The check
    // above is needed because a lower bound above the upper one is undefined behaviour.
    return std::uniform_int_distribution<int>(lo, hi - 1)(rng());
}

void SharedRandom::Seed(std::uint32_t seed) { rng().seed(seed); }

}  // namespace puzzle
