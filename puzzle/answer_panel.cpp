/*
 * Builds a row of answer slots by cloning a template, then answers questions about the row from
 * the slots it tracks. Preparing by letter count refills answerChars, which the queries and
 * animations walk in row order; preparing from a word only creates objects and leaves that list
 * alone. The list holds references whose slot may be gone, so each use checks them first.
 */
#include "puzzle/answer_panel.h"

#include "engine/ui/rect_layout.h"
#include "foundation/text.h"
#include "foundation/ui_extentions.h"
#include "puzzle/game_play.h"
#include "puzzle/puzzle_rules.h"
#include "puzzle/puzzle_services.h"

namespace {
// Resizes the template itself before the copies are made, so they start with the side meant for a
// row of n slots.
void setTemplateSide(eng::Object* tmpl, int n) {
    float side = static_cast<float>(puzzle::SlotSide(n));
    if (tmpl->inScene())
        eng::ui::setSizeDelta(*tmpl, {side, side});
    else
        tmpl->rect.sizeDelta = {side, side};
}
}  // namespace

eng::Object* AnswerPanel::makeSlot(int i) {
    eng::Object* copy = eng::engine().instantiate(*answerButtonTemplate, answerPanel);
    copy->rect.rotation = 0;
    copy->setActive(true);
    copy->setName("btn-char-" + std::to_string(i));
    // Tested when the slot is made: a row prepared before onSlotPressed is set gets no listeners.
    // Once attached, a listener calls whatever handler is set at the time of the tap.
    if (onSlotPressed) {
        if (auto* b = copy->getComponent<eng::ui::Button>()) {
            // Held as a Ref and looked up on each tap, so a tap after the slot is gone does
            // nothing.
            eng::Ref<AnswerChar> slot(copy->getComponent<AnswerChar>());
            b->onClick.add([this, slot] {
                if (AnswerChar* s = slot.get(); s && onSlotPressed) onSlotPressed(s);
            });
        }
    }
    return copy;
}

void AnswerPanel::PrepareAnswerPanel(int answerCharacters) {
    // Emptied before the template check, so without a template the row has no slots rather than
    // stale ones.
    answerChars.clear();
    // Falls back to the panel's own object when awake() has not set the container yet.
    if (!answerPanel) answerPanel = object();
    UIExtentions::ClearAllChild(answerPanel);
    if (!answerButtonTemplate) return;
    setTemplateSide(answerButtonTemplate, answerCharacters);
    for (int i = 0; i < answerCharacters; ++i) {
        eng::Object* copy = makeSlot(i);
        eng::ui::setAnchoredPosition(*copy, {0, 0});
        auto* slot = copy->getComponent<AnswerChar>();
        // A copy without an AnswerChar stays on screen but is not tracked, and later list indexes
        // then fall behind characterId.
        if (!slot) continue;
        slot->characterId = i;
        answerChars.emplace_back(slot);
    }
}

void AnswerPanel::PrepareAnswerPanel(const std::string& answer) {
    if (!answerPanel) answerPanel = object();
    UIExtentions::ClearAllChild(answerPanel);
    if (!answerButtonTemplate) return;
    std::u32string letters = text::Decode(answer);
    setTemplateSide(answerButtonTemplate, static_cast<int>(letters.size()));
    for (size_t i = 0; i < letters.size(); ++i) {
        eng::Object* copy = makeSlot(static_cast<int>(i));
        // There is no source tile here, so the letter's position stands in as the input id.
        if (auto* slot = copy->getComponent<AnswerChar>()) slot->SetChacter(letters[i], static_cast<int>(i));
    }
}

AnswerChar* AnswerPanel::GetAnswerChar(int idx) const {
    if (idx < 0 || idx >= static_cast<int>(answerChars.size())) return nullptr;
    return answerChars[static_cast<size_t>(idx)].get();
}

AnswerChar* AnswerPanel::GetEmptyChar() const {
    for (auto& r : answerChars)
        if (AnswerChar* s = r.get(); s && s->isEmpty()) return s;
    return nullptr;
}

std::vector<AnswerChar*> AnswerPanel::GetAllEmptyChar() const {
    std::vector<AnswerChar*> out;
    for (auto& r : answerChars)
        if (AnswerChar* s = r.get(); s && s->isEmpty()) out.push_back(s);
    return out;
}

// A row with no tracked slots also counts as full, because no empty one is found.
bool AnswerPanel::isAnswerPanelFull() const { return GetEmptyChar() == nullptr; }

// Gaps close up: slots "C", empty, "T" read as "CT", so the string shows positions only when the
// row is full.
std::string AnswerPanel::GetAnswerString() const {
    std::u32string word;
    for (auto& r : answerChars)
        if (AnswerChar* s = r.get())
            if (auto c = s->GetCharacter()) word.push_back(*c);
    return text::Encode(word);
}

void AnswerPanel::OnWrongAnswerEntered() {
    puzzle::sfx::WrongAnswer();
    for (auto& r : answerChars)
        if (AnswerChar* s = r.get()) s->PlayWrongAnswerAnimation();
}

void AnswerPanel::ResetWrongAnswer() {
    for (auto& r : answerChars)
        if (AnswerChar* s = r.get()) s->ResetWrongAnswerAnimation();
}

std::vector<AnswerChar*> AnswerPanel::GetAllWrongAnswerInputs() const {
    std::vector<AnswerChar*> out;
    if (!GamePlay::thisLevel) return out;
    std::vector<puzzle::Letter> letters;
    // A slot that is gone still adds an empty entry, keeping letters aligned with answerChars; the
    // indexes from WrongSlots are used on that list directly.
    for (auto& r : answerChars) letters.push_back(r ? r->GetCharacter() : std::nullopt);
    for (int i : puzzle::WrongSlots(letters, text::Decode(GamePlay::thisLevel->answer)))
        if (AnswerChar* s = answerChars[static_cast<size_t>(i)].get()) out.push_back(s);
    return out;
}

void AnswerPanel::Clear() {
    if (answerPanel) UIExtentions::ClearAllChild(answerPanel);
}
