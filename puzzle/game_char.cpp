/*
 * Moves letters in and out of pool tiles and answer slots, with the label's text deciding whether
 * either is empty. A tile also stores its dealt letter apart from the label, so emptying it loses
 * nothing and a reset can write the letter back. A slot has no such store and decodes its letter
 * from the label. References to labels, buttons and effects are checked before use, and an absent
 * one is skipped.
 */
#include "puzzle/game_char.h"

#include "foundation/text.h"

namespace {
template <typename T>
void remapRef(const eng::CloneMap& m, eng::Ref<T>& r) {
    if (r) m.remap(r);
}
}  // namespace

// --- InputChar ---

void InputChar::SetChacter(char32_t c) {
    defaultChar = c;
    if (auto* l = txtChar.get()) l->setText(text::Encode(c));
}

void InputChar::ClearCharacter() {
    // Dropping the stored letter makes a later ResetCharacter write a blank label, though that
    // call also makes the tile clickable again.
    defaultChar.reset();
    SetEmpty();
}

void InputChar::ResetCharacter() {
    if (auto* l = txtChar.get()) l->setText(defaultChar ? text::Encode(*defaultChar) : std::string());
    setClickable(true);
}

bool InputChar::isEmpty() const {
    // A tile without a label counts as empty.
    auto* l = txtChar.get();
    return !l || l->text().empty();
}

void InputChar::SetEmpty() {
    if (auto* l = txtChar.get()) l->setText({});
    setClickable(false);
}

void InputChar::Activate() {
    if (auto* l = txtChar.get()) l->setEnabled(true);
    setClickable(true);
}

void InputChar::Deactivate() {
    // Hides the label but keeps its text, so isEmpty() still returns false for a deactivated tile
    // that shows a letter.
    if (auto* l = txtChar.get()) l->setEnabled(false);
    if (auto* p = highlightParticle.get()) p->setActive(true);
    setClickable(false);
}

void InputChar::Init() { setClickable(true); }

void InputChar::setClickable(bool on) {
    if (auto* b = btn.get()) b->setInteractable(on);
}

void InputChar::remap(const eng::CloneMap& m) {
    remapRef(m, txtChar);
    remapRef(m, btn);
    remapRef(m, highlightParticle);
}

// --- AnswerChar ---

void AnswerChar::SetChacter(char32_t c, int _inputCharacterId) {
    if (auto* l = txtChar.get()) l->setText(text::Encode(c));
    inputCharacterId = _inputCharacterId;
    if (auto* h = letterHighlight.get()) h->setActive(true);
}

std::optional<char32_t> AnswerChar::GetCharacter() const {
    auto* l = txtChar.get();
    if (!l || l->text().empty()) return std::nullopt;
    // front() needs at least one code point, which the empty check above provides; text after the
    // first code point is ignored.
    return text::Decode(l->text()).front();
}

void AnswerChar::ResetCharacter() {
    if (auto* l = txtChar.get()) l->setText({});
    // -1 is the starting value and means no source tile; SetEmpty leaves the id in place.
    inputCharacterId = -1;
}

bool AnswerChar::isEmpty() const {
    auto* l = txtChar.get();
    return !l || l->text().empty();
}

void AnswerChar::SetEmpty() {
    if (auto* l = txtChar.get()) l->setText({});
}

void AnswerChar::PlayWrongAnswerAnimation() {
    if (auto* a = animator.get()) a->setTrigger("WrongAnswer");
}

void AnswerChar::ResetWrongAnswerAnimation() {
    if (auto* a = animator.get()) a->setTrigger("Reset");
}

void AnswerChar::SetInteractable(bool status) {
    // Looked up on the slot's own object, since a slot keeps no button reference as a tile does.
    if (auto* b = getComponent<eng::ui::Button>()) b->setInteractable(status);
}

void AnswerChar::remap(const eng::CloneMap& m) {
    // A reference member added to this class must be listed here too, or a copy would not have it
    // re-pointed from the template's parts to its own.
    remapRef(m, animator);
    remapRef(m, letterHighlight);
    remapRef(m, txtChar);
}
