/*
 * Subscribes to the animator's finish event on start; without an Animator it does nothing.
 */
#include "engine/ui/one_shot.h"

#include "engine/ui/animator.h"

namespace eng::ui {

void PlayOnceThenHide::start() {
    if (auto* a = getComponent<Animator>()) a->onStateFinished.add([this](std::string) { object()->setActive(false); });
}

}  // namespace eng::ui
