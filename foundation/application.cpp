#include "foundation/application.h"

void PersistentSceneObject::awake() { object()->setPersistent(true); }

bool RuntimeApplication::isPlaying() {
    if (isQuittingEditor) return false;
    return eng::Engine::hasCurrent();
}

void RuntimeApplication::QuitGame() {
    if (!eng::Engine::hasCurrent()) return;
    // The returned state is of no interest: the task simply goes to the back with its state intact.
    if (auto& toBack = eng::engine().onMoveToBack) toBack();
}
