#include "foundation/ui_extentions.h"

#include <atomic>

#include "engine/ui/animator.h"
#include "screens/ui_controller.h"

void UIExtentions::Activate(eng::Object* target) {
    UIController* controller = UIController::Instance();
    // Shown again while its close runs: finish the close now so the pending hide cannot take the
    // screen away again, and so it opens afresh (its animator replays its opening state).
    if (controller->FinishClosing(target)) target->setActive(false);
    target->setActive(true);
    target->setAsLastSibling();
    controller->Push(target->name());
}

void UIExtentions::Deactivate(eng::Object* target) {
    auto* animator = target->getComponent<eng::ui::Animator>();
    if (animator && animator->hasState("Close")) {
        animator->play("Close");
        UIController* host = UIController::Instance();
        host->TrackClosing(target, host->startRoutine(DisableWindow(eng::Ref<eng::Object>(target)), "DisableWindow"));
        return;
    }
    target->setActive(false);
    UIController::Instance()->Pop(target->name());
}

eng::Routine UIExtentions::DisableWindow(eng::Ref<eng::Object> target) {
    // Runs to here at once: the name is taken while the screen surely exists.
    const std::string name = target ? target->name() : std::string();
    co_await eng::wait_seconds(kCloseSeconds);
    UIController* controller = UIController::Instance();
    // A screen destroyed while closing is gone from view all the same: only its name is left to drop.
    if (eng::Object* o = target.get()) {
        o->setActive(false);
        controller->ForgetClosing(o);
    } else {
        controller->ForgetClosing(nullptr);
    }
    controller->Pop(name);
}

void UIExtentions::ClearAllChild(eng::Object* obj) {
    if (obj->childCount() == 0) return;
    for (const auto& child : obj->children()) eng::destroy(child.get());
}

std::uint32_t UIExtentions::freshSeed() {
    static std::atomic<std::uint32_t> calls{0};
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                  .count();
    std::seed_seq seq{static_cast<std::uint32_t>(ms), static_cast<std::uint32_t>(ms >> 32), calls.fetch_add(1)};
    std::uint32_t out = 0;
    seq.generate(&out, &out + 1);
    return out;
}
