#pragma once
// The pool of letter tiles: deals the answer's letters and fillers for each level, and carries out
// the two hints (reveal a letter, remove the extra letters).
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "puzzle/game_char.h"
#include "puzzle/puzzle_rules.h"

class InputPanel : public eng::ComponentT<InputPanel> {
public:
    // Scene references and colours.
    std::vector<eng::Ref<InputChar>> puzzleCharaterButtons;  // pool order; its length is the pool size
    eng::Color textDefaultColor = eng::Color::black();
    eng::Color textHighlightColor = eng::Color::rgba8(230, 120, 20);
    eng::ui::Button* btnRemoveLetters = nullptr;  // carries a CanvasGroup
    // The filler alphabet; its order changes with every deal.
    std::vector<char32_t> characterSet = puzzle::DefaultCharacterSet();

    static constexpr const char* kHelpShownKey = "HelpShown";
    static constexpr float kRemovedButtonAlpha = 0.7f;

    // Deals the pool for a level; `answer` comes upper-cased from the level reader.
    void PrepareInputPanel(const std::string& answer);

    void RevealLetter();
    void RevealLetterAfterDelay(float delay);
    void RemoveExtraLetters();
    void RemoveExtraLettersAfterDelay(float delay);
    // Hint buttons: open the hint's dialog when the input lock lets the press through.
    void OnRevealLetterButtonPressed();
    void OnRemoveExtraLetterButtonPressed();

    // The tile with this characterId shows its letter again and is clickable.
    void ResetInputChar(int characterId);
    // Tutorial colouring of the first tiles, as many as the answer has letters.
    void HightlightForHelp();
    void ResetHelp();

    // The dealt answer (upper-cased code points).
    const std::u32string& thisLevelAnswer() const { return thisLevelAnswer_; }
    int poolSize() const { return static_cast<int>(puzzleCharaterButtons.size()); }
    InputChar* tile(int i) const;

    void remap(const eng::CloneMap& m) override;

private:
    std::vector<puzzle::Letter> tileLetters() const;
    void colourFirstTiles(eng::Color c);
    void warnAboutAnswer(const std::u32string& answer) const;

    std::u32string thisLevelAnswer_;
};
