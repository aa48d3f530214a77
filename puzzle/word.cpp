/*
 * Walks the children of its object in index order and calls Init or Remove on each InputChar it
 * finds, pausing before every child. Both entry points only start a routine, so the walk goes on
 * after they return.
 */
#include "puzzle/word.h"

#include "puzzle/game_char.h"

void Word::Init() { startRoutine(InitSequential(), "InitSequential"); }

void Word::Remove() { startRoutine(RemoveSequential(), "RemoveSequential"); }

eng::Routine Word::InitSequential() {
    // By index: a child may go away while the walk waits.
    for (size_t i = 0; i < object()->childCount(); ++i) {
        // The child is looked up after the pause, so no pointer to it is held across the wait.
        co_await eng::wait_seconds(wait);
        if (eng::Object* ch = object()->child(i))
            if (auto* tile = ch->getComponent<InputChar>()) tile->Init();
    }
}

eng::Routine Word::RemoveSequential() {
    for (size_t i = 0; i < object()->childCount(); ++i) {
        co_await eng::wait_seconds(wait);
        if (eng::Object* ch = object()->child(i))
            if (auto* tile = ch->getComponent<InputChar>()) tile->Remove();
    }
}
