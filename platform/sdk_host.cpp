/*
 * Runs callbacks after a real-time delay as routines of a host component, and builds that host on
 * a persistent canvas the first time its slot is empty.
 */
#include "platform/sdk_host.h"

#include <algorithm>
#include <utility>

#include "engine/ui/canvas.h"

namespace platform {
namespace {

// Taken by value, so the coroutine frame owns the callback while it waits.
eng::Routine delay(double seconds, std::function<void()> fn) {
    co_await eng::wait_realtime(seconds);
    fn();
}

}  // namespace

void SdkHost::after(double seconds, std::function<void()> fn) {
    startRoutine(delay(std::max(0.0, seconds), std::move(fn)), "SdkDelay");
}

SdkHost& SdkHost::get(eng::Ref<SdkHost>& slot, const char* name, int sortOrder) {
    // A filled slot is returned as it is; name and sortOrder then have no effect.
    if (!slot) {
        eng::Object* o = eng::engine().createObject(name);
        o->setPersistent(true);
        o->addComponent<eng::ui::Canvas>()->setSortOrder(sortOrder);
        o->addComponent<eng::ui::CanvasScaler>();
        slot.reset(o->addComponent<SdkHost>());
    }
    return *slot;
}

}  // namespace platform
