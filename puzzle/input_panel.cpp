/*
 * Fills the letter pool for a level and applies the two hints to the pool and the answer row.
 * PrepareInputPanel stores the decoded answer that both hints later read, so it has to run before
 * them. A hint copies the letters of tiles and slots into plain lists, lets the puzzle rules work
 * out a plan of indices, and then carries that plan out on the widgets. The hint buttons only open
 * a dialog, and only when the input lock accepts the press.
 */
#include "puzzle/input_panel.h"

#include <algorithm>

#include "engine/store/key_value_store.h"
#include "engine/ui/canvas.h"
#include "foundation/text.h"
#include "foundation/ui_extentions.h"
#include "puzzle/game_play.h"
#include "puzzle/input_manager.h"
#include "puzzle/puzzle_services.h"
#include "screens/ui_controller.h"

namespace {

// Used in log messages only; without a UIController it falls back to a general phrase, so the
// warnings can be logged anyway.
std::string levelName() {
    if (!UIController::Exists()) return "the current level";
    UIController* ui = UIController::Instance();
    return "level " + std::to_string(ui->currentLevel) + " of episode " + std::to_string(ui->currentEpisode);
}

void setRemoveButton(eng::ui::Button* b, bool on, float alpha) {
    if (!b) return;
    b->setInteractable(on);
    if (auto* g = b->getComponent<eng::ui::CanvasGroup>()) g->setAlpha(alpha);
}

}  // namespace

// Gives nullptr both for an index outside the pool and for an empty reference, so callers need a
// single test.
InputChar* InputPanel::tile(int i) const {
    if (i < 0 || i >= poolSize()) return nullptr;
    return puzzleCharaterButtons[static_cast<size_t>(i)].get();
}

// Entry i is pool position i. A missing tile yields an empty letter instead of being left out,
// because the plans address tiles by these positions.
std::vector<puzzle::Letter> InputPanel::tileLetters() const {
    std::vector<puzzle::Letter> out;
    out.reserve(puzzleCharaterButtons.size());
    for (auto& t : puzzleCharaterButtons) out.push_back(t ? t->GetCharacter() : std::nullopt);
    return out;
}

// Only logs. The deal goes ahead whatever is found here.
void InputPanel::warnAboutAnswer(const std::u32string& answer) const {
    if (answer.size() > puzzleCharaterButtons.size())
        eng::Log::warning("InputPanel: " + levelName() + ": the answer \"" + text::Encode(answer) + "\" has " +
                          std::to_string(answer.size()) + " letters but the pool only " +
                          std::to_string(puzzleCharaterButtons.size()) + " tiles; it cannot be spelled");
    std::u32string outside;
    // Each outside letter is collected once: with an A to Z set, an answer "ÉTÉ" reports a single
    // É.
    for (char32_t c : answer)
        if (std::find(characterSet.begin(), characterSet.end(), c) == characterSet.end() &&
            outside.find(c) == std::u32string::npos)
            outside.push_back(c);
    if (!outside.empty())
        eng::Log::warning("InputPanel: " + levelName() + ": the answer \"" + text::Encode(answer) +
                          "\" has letters outside the filler alphabet (" + text::Encode(outside) +
                          "); they are dealt, but never as fillers");
    if (puzzleCharaterButtons.size() > characterSet.size())
        eng::Log::warning("InputPanel: the pool has " + std::to_string(puzzleCharaterButtons.size()) +
                          " tiles but the filler alphabet only " + std::to_string(characterSet.size()) +
                          " letters; the last tiles stay blank");
}

void InputPanel::PrepareInputPanel(const std::string& answer) {
    thisLevelAnswer_ = text::Decode(answer);
    warnAboutAnswer(thisLevelAnswer_);
    // Until this key exists the deal is not shuffled, so the answer's letters lie in order on the
    // first tiles, the ones colourFirstTiles marks for the tutorial.
    bool tutorialShown = eng::KeyValueStore::prefs().hasKey(kHelpShownKey);
    // The result has exactly one entry per tile, so deal[j] below is in range. The call also
    // reorders characterSet.
    auto deal = puzzle::DealLetters(thisLevelAnswer_, characterSet, puzzleCharaterButtons.size(), tutorialShown);
    for (size_t j = 0; j < puzzleCharaterButtons.size(); ++j) {
        InputChar* t = puzzleCharaterButtons[j].get();
        if (!t) continue;
        if (deal[j]) {
            t->SetChacter(*deal[j]);
            t->Activate();
        } else {
            // Nothing to deal here: a blank tile that cannot be tapped.
            t->ClearCharacter();
        }
    }
    // RemoveExtraLetters switches this button off, so each new deal has to switch it on again.
    setRemoveButton(btnRemoveLetters, true, 1.f);
}

void InputPanel::RemoveExtraLetters() {
    GamePlay* game = GamePlay::Instance();
    AnswerPanel* row = game->answerPanel;
    std::vector<puzzle::Letter> slots;
    if (row)
        for (int i = 0; i < row->GetAnswerCharCount(); ++i) {
            AnswerChar* s = row->GetAnswerChar(i);
            slots.push_back(s ? s->GetCharacter() : std::nullopt);
        }
    auto plan = puzzle::PlanRemoveExtraLetters(thisLevelAnswer_, tileLetters(), slots);
    // Without a row the slots list is empty, so the plan has nothing to send back and row is not
    // dereferenced here.
    for (int i : plan.slotsToSendBack) game->RemoveCharacterFromAnswer(row->GetAnswerChar(i));
    for (int t : plan.tilesToRemove) {
        if (InputChar* tileChar = tile(t)) {
            tileChar->SetEmpty();
            tileChar->Deactivate();
        }
    }
    puzzle::sfx::RemoveLetters();
    setRemoveButton(btnRemoveLetters, false, kRemovedButtonAlpha);
}

void InputPanel::RemoveExtraLettersAfterDelay(float delay) {
    invoke("RemoveExtraLetters", delay, [this] { RemoveExtraLetters(); });
}

// Puts one right letter into the row and locks its slot. Each early return comes before the first
// change, so a reveal that cannot be done leaves tiles and row as they were.
void InputPanel::RevealLetter() {
    GamePlay* game = GamePlay::Instance();
    AnswerPanel* row = game->answerPanel;
    if (!row) return;
    std::vector<puzzle::Letter> slots;
    for (int i = 0; i < row->GetAnswerCharCount(); ++i) {
        AnswerChar* s = row->GetAnswerChar(i);
        slots.push_back(s ? s->GetCharacter() : std::nullopt);
    }
    // The rules ask for a choice among n candidates; Range(0, n) answers with 0 to n - 1.
    auto plan = puzzle::PlanRevealLetter(thisLevelAnswer_, tileLetters(), slots,
                                         [](int n) { return puzzle::SharedRandom::Range(0, n); });
    if (!plan) return;
    AnswerChar* slot = row->GetAnswerChar(plan->slot);
    InputChar* source = tile(plan->tile);
    // Both widgets are looked up before either is changed; otherwise a missing one would leave the
    // tile used up with no letter placed, or the reverse.
    if (!slot || !source) return;
    // On a full row the chosen slot still holds a wrong letter, which has to be handed back before
    // the new one is written over it.
    if (plan->sendBackFirst) game->RemoveCharacterFromAnswer(slot);
    source->SetEmpty();
    // The tile's characterId goes along with the letter; it is the value ResetInputChar matches to
    // find a tile again.
    slot->SetChacter(plan->letter, source->characterId);
    slot->SetInteractable(false);
    if (eng::Object* ring = slot->object()->find("ring-reveal")) ring->setActive(true);
    puzzle::sfx::RevealLetter();
    // The revealed letter may be the one that completes the row, so the check is started from here
    // too.
    if (row->isAnswerPanelFull()) game->VerifyAnswer();
}

void InputPanel::RevealLetterAfterDelay(float delay) {
    invoke("RevealLetter", delay, [this] { RevealLetter(); });
}

void InputPanel::OnRevealLetterButtonPressed() {
    if (!InputManager::Instance()->canInput(0, true)) return;
    if (eng::Object* popup = UIController::Instance()->revealLetterPopup) UIExtentions::Activate(popup);
}

void InputPanel::OnRemoveExtraLetterButtonPressed() {
    if (!InputManager::Instance()->canInput(0, true)) return;
    if (eng::Object* popup = UIController::Instance()->removeLettersPopup) UIExtentions::Activate(popup);
}

// Stops at the first match, so ids are expected to be unique within the pool. An unknown id
// changes nothing.
void InputPanel::ResetInputChar(int characterId) {
    for (auto& r : puzzleCharaterButtons)
        if (InputChar* t = r.get(); t && t->characterId == characterId) {
            t->ResetCharacter();
            return;
        }
}

// The count comes from the current level's answer and is capped at the pool: 5 letters and 12
// tiles colour tiles 0 to 4. With no current level nothing is coloured.
void InputPanel::colourFirstTiles(eng::Color c) {
    if (!GamePlay::thisLevel) return;
    int n = std::min(static_cast<int>(text::Length(GamePlay::thisLevel->answer)), poolSize());
    for (int i = 0; i < n; ++i)
        if (InputChar* t = tile(i))
            if (auto* label = t->object()->getComponentInChildren<eng::ui::TextGraphic>(true)) label->setColor(c);
}

void InputPanel::HightlightForHelp() { colourFirstTiles(textHighlightColor); }

void InputPanel::ResetHelp() { colourFirstTiles(textDefaultColor); }

// Tiles and the remove button are references to other objects, so they go through the clone map;
// any such member added later needs a line here as well.
void InputPanel::remap(const eng::CloneMap& m) {
    for (auto& t : puzzleCharaterButtons) m.remap(t);
    m.remap(btnRemoveLetters);
}
