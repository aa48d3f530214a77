#pragma once
// The root object a vendor stand-in (ads, consent, review) draws on and keeps time in: a persistent
// canvas above the game's screens whose routines run the SDK's delays and callbacks inside the
// engine's frame, so they arrive on the main thread and the idle loop knows when to wake for them.
#include <functional>

#include "engine/core/engine.h"

namespace platform {

class SdkHost : public eng::ComponentT<SdkHost> {
public:
    // Calls fn after that many seconds of real time (0: at the start of the next frame).
    void after(double seconds, std::function<void()> fn);

    // The host kept in `slot`, made on first use as a root object `name` drawn at `sortOrder`.
    static SdkHost& get(eng::Ref<SdkHost>& slot, const char* name, int sortOrder);
};

}  // namespace platform
