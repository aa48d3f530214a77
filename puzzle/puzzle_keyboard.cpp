#include "puzzle/puzzle_keyboard.h"

#include "engine/ui/input_dispatcher.h"
#include "foundation/text.h"
#include "puzzle/game_play.h"
#include "screens/ui_controller.h"

namespace {
// A key does what a finger on the widget would: nothing when something covers it (the tutorial's
// overlay leaves only the widget of its step uncovered).
bool tappable(const eng::Object* o) {
    if (!o || !o->activeInHierarchy()) return false;
    auto* b = o->getComponent<eng::ui::Button>();
    if (!b || !b->isInteractableInHierarchy()) return false;
    auto* d = eng::ui::InputDispatcher::current();
    return d && d->buttonAt(eng::ui::InputDispatcher::screenCenter(*o)) == b;
}
}  // namespace

bool PuzzleKeyboard::accepting() const {
    if (!gamePlay || !gamePlay->object()->activeInHierarchy()) return false;
    // Anything opened over the game screen (level complete, a dialog) takes the keys away from it.
    if (UIController::Exists() && UIController::TopOfStack() != screenName) return false;
    auto* d = eng::ui::InputDispatcher::current();
    return d && d->enabled();
}

eng::Object* PuzzleKeyboard::TileForLetter(char32_t typed) const {
    if (!gamePlay || !gamePlay->inputPanel) return nullptr;
    char32_t want = text::ToUpper(typed);
    InputPanel* pool = gamePlay->inputPanel;
    for (int i = 0; i < pool->poolSize(); ++i) {
        InputChar* t = pool->tile(i);
        if (!t || t->isEmpty() || t->GetCharacter() != want) continue;
        // A tile hidden by the remove hint is not one the player can see.
        if (t->txtChar && !t->txtChar->enabled()) continue;
        if (tappable(t->object())) return t->object();
    }
    return nullptr;
}

eng::Object* PuzzleKeyboard::SlotForBackspace() const {
    if (!gamePlay || !gamePlay->answerPanel) return nullptr;
    AnswerPanel* row = gamePlay->answerPanel;
    for (int i = row->GetAnswerCharCount() - 1; i >= 0; --i) {
        AnswerChar* s = row->GetAnswerChar(i);
        // Revealed letters cannot be tapped away; the one before them can.
        if (s && !s->isEmpty() && tappable(s->object())) return s->object();
    }
    return nullptr;
}

bool PuzzleKeyboard::TypeLetter(char32_t typed) {
    auto* d = eng::ui::InputDispatcher::current();
    eng::Object* tile = TileForLetter(typed);
    return d && tile && d->tap(tile);
}

bool PuzzleKeyboard::Backspace() {
    auto* d = eng::ui::InputDispatcher::current();
    eng::Object* slot = SlotForBackspace();
    return d && slot && d->tap(slot);
}

void PuzzleKeyboard::update() {
    eng::Input& in = eng::engine().input();
    bool back = in.keyDown(eng::Key::Backspace);
    if (in.text().empty() && !back) return;
    if (!accepting()) return;
    for (char32_t c : text::Decode(in.text()))
        if (text::IsLetter(c)) TypeLetter(c);
    if (back) Backspace();
}
