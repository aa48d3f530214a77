#pragma once
// The rules of the letter puzzle, apart from any widget: slot sizes, the deal of the pool, the
// answer check and the two hints as plans that the widgets then carry out. Letters are Unicode
// code points; an empty optional is an empty slot (or a tile that was never dealt).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace puzzle {

using Letter = std::optional<char32_t>;

// Side of one answer slot in design units for a row of n slots: 110 up to 8 slots, then the row
// keeps about 880 units in all.
int SlotSide(int slotCount);

// The filler alphabet the pool starts with: A to Z.
std::vector<char32_t> DefaultCharacterSet();

// Deals a pool of `poolSize` letters: shuffles `characterSet` in place (the caller keeps the new
// order), then the answer's letters in order followed by the shuffled set from position
// answer-length on. The deal itself is shuffled only when `shuffleDeal` (the tutorial has been
// shown). An answer longer than the pool only gets its first letters dealt; a pool larger than the
// set gets empty tiles at the end.
std::vector<Letter> DealLetters(std::u32string_view answer, std::vector<char32_t>& characterSet, size_t poolSize,
                                bool shuffleDeal);

// The row's word is right: both sides upper-cased per code point, then compared exactly.
bool IsRightAnswer(std::string_view word, std::string_view answer);

// Positions whose letter differs from the stored answer (exact comparison, so an empty slot and a
// lower-case answer letter always count as wrong). Positions past the row are skipped.
std::vector<int> WrongSlots(const std::vector<Letter>& slots, std::u32string_view storedAnswer);

// Remove-letters hint. One tile is kept per letter of the answer (repeats counted), the first in
// pool order carrying it; every slot whose letter is not the answer's is handed back.
struct RemovePlan {
    std::vector<int> slotsToSendBack;  // row positions, in row order (empty ones included: a no-op)
    std::vector<int> keptTiles;        // pool positions
    std::vector<int> tilesToRemove;    // pool positions, in pool order
};
RemovePlan PlanRemoveExtraLetters(std::u32string_view answer, const std::vector<Letter>& tileLetters,
                                  const std::vector<Letter>& slots);

// Reveal hint: one candidate slot (the wrong ones of a full row, else the empty ones) chosen by
// `pick(count)` returning 0..count-1, and the first tile in pool order carrying the answer's
// letter at that position. Nothing when there is no candidate or no tile with that letter.
struct RevealPlan {
    int slot = -1;
    int tile = -1;
    char32_t letter = 0;
    bool sendBackFirst = false;  // the row was full and the slot holds a wrong letter
};
std::optional<RevealPlan> PlanRevealLetter(std::u32string_view answer, const std::vector<Letter>& tileLetters,
                                           const std::vector<Letter>& slots, const std::function<int(int)>& pick);

// The game's shared random source, for the reveal hint's choice. Range is [lo, hi); hi <= lo gives lo.
class SharedRandom {
public:
    static int Range(int lo, int hi);
    static void Seed(std::uint32_t seed);
};

}  // namespace puzzle
