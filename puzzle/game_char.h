#pragma once
// Letter tiles of the pool (InputChar) and answer slots of the row (AnswerChar), with the four
// operations the puzzle uses on both. Letters are Unicode code points.
#include <optional>

#include "engine/core/engine.h"
#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

class GameChar : public eng::Component {
public:
    // Identity within the row (slot position) or the pool (set by the scene, distinct per tile).
    int characterId = 0;

    virtual std::optional<char32_t> GetCharacter() const { return std::nullopt; }
    virtual void ResetCharacter() {}
    virtual bool isEmpty() const { return false; }
    virtual void SetEmpty() {}
};

// One tile: keeps the letter it was dealt for the whole level; empty while the letter sits in a slot.
class InputChar : public eng::ComponentT<InputChar, GameChar> {
public:
    // Scene references. The button's press is bound by the scene to GamePlay::AddCharacterToAnswer.
    eng::Ref<eng::ui::Label> txtChar;
    eng::Ref<eng::ui::Button> btn;
    eng::Ref<eng::Object> highlightParticle;  // may be absent

    void SetChacter(char32_t c);
    // No letter at all (a pool larger than its deal): blank and not clickable.
    void ClearCharacter();
    // The dealt letter, also while the tile is empty or removed.
    std::optional<char32_t> GetCharacter() const override { return defaultChar; }
    void ResetCharacter() override;
    bool isEmpty() const override;
    void SetEmpty() override;
    void Activate();
    void Deactivate();
    void Init();
    void Remove() {}

    void remap(const eng::CloneMap& m) override;

private:
    void setClickable(bool on);
    std::optional<char32_t> defaultChar;
};

// One answer slot: shows the letter placed in it and remembers the tile it came from.
class AnswerChar : public eng::ComponentT<AnswerChar, GameChar> {
public:
    int inputCharacterId = -1;

    // Template references (re-pointed on every copy).
    eng::Ref<eng::ui::Animator> animator;   // triggers "WrongAnswer" and "Reset"
    eng::Ref<eng::Object> letterHighlight;  // may be absent
    eng::Ref<eng::ui::Label> txtChar;

    void SetChacter(char32_t c, int _inputCharacterId);
    // The slot's letter, nothing when empty.
    std::optional<char32_t> GetCharacter() const override;
    void ResetCharacter() override;
    bool isEmpty() const override;
    // Clears the letter but keeps inputCharacterId.
    void SetEmpty() override;
    void PlayWrongAnswerAnimation();
    void ResetWrongAnswerAnimation();
    // The slot's own button.
    void SetInteractable(bool status);

    void remap(const eng::CloneMap& m) override;
};
