#pragma once
// The row of answer slots: made anew for every level from a slot template, read back as a word,
// and asked for its empty and wrongly filled slots.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "puzzle/game_char.h"

class AnswerPanel : public eng::ComponentT<AnswerPanel> {
public:
    // The slot template: an object carrying an AnswerChar (kept outside the container, which is
    // cleared for every level).
    eng::Object* answerButtonTemplate = nullptr;
    // What a tap on a slot of this row does; the scene binds it to GamePlay::RemoveCharacterFromAnswer.
    // Unset on display-only rows.
    std::function<void(AnswerChar*)> onSlotPressed;

    void awake() override { answerPanel = object(); }

    // Slots for a level of `answerCharacters` letters, named "btn-char-<i>", empty.
    void PrepareAnswerPanel(int answerCharacters);
    // A word shown in a row of slots, for display only; the slot list is left as it was.
    void PrepareAnswerPanel(const std::string& answer);

    // The slot at a row position; nullptr outside the row or once it is gone.
    AnswerChar* GetAnswerChar(int idx) const;
    int GetAnswerCharCount() const { return static_cast<int>(answerChars.size()); }
    AnswerChar* GetEmptyChar() const;
    std::vector<AnswerChar*> GetAllEmptyChar() const;
    bool isAnswerPanelFull() const;
    // The letters in row order; empty slots add nothing.
    std::string GetAnswerString() const;
    void OnWrongAnswerEntered();
    void ResetWrongAnswer();
    // Slots whose letter is not the stored answer's letter at their position (exact comparison).
    std::vector<AnswerChar*> GetAllWrongAnswerInputs() const;
    // Destroys the slot objects (at the end of the frame); the list is left as it is.
    void Clear();

    eng::Object* container() const { return answerPanel; }

private:
    eng::Object* makeSlot(int i);

    std::vector<eng::Ref<AnswerChar>> answerChars;
    eng::Object* answerPanel = nullptr;
};
