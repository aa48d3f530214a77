/*
 * Text side of the events: it builds the log lines for raising and registering, and the errors for
 * a caller or reference without an event. Listeners are named through ListenerText, which accepts
 * null.
 */
#include "events/game_event.h"

namespace com::Tarvix::GameEvents {

// A component is found by a cast across to eng::Component, since the listener interface does not
// derive from it; other listeners, such as handles, give their ToString().
std::string ListenerText(const IGameEventRegisterBase* listener) {
    if (!listener) return {};
    if (auto* c = dynamic_cast<const eng::Component*>(listener))
        return c->object() ? c->object()->name() : std::string{};
    return listener->ToString();
}

// Does not test showDebugLogs itself: raiseWith does so before calling, whereas logListener is
// called unconditionally and tests it.
void GameEventBase::logRaise(const std::string& tail) const {
    eng::Log::info("<color=cyan><b>[" + ShortClassName() + "]</b></color> Raise called for <color=green><b>" + name() +
                   "</b></color>" + tail);
}

void GameEventBase::logListener(const char* operation, const IGameEventRegisterBase* listener) const {
    if (!showDebugLogs) return;
    eng::Log::info("<color=cyan><b>[" + ShortClassName() + "]</b></color> " + operation +
                   " called for <color=green><b>" + name() + "</b></color> with listener " + ListenerText(listener));
}

}  // namespace com::Tarvix::GameEvents

#include "events/game_event_caller.h"
#include "events/game_event_ref.h"

namespace com::Tarvix::GameEvents {

void LogMissingCallerEvent(const eng::Component& caller) {
    eng::Log::error("Event caller on '" + (caller.object() ? caller.object()->path() : std::string{}) +
                    "' has no event set");
}

void LogMissingRefEvent(const char* refClass) { eng::Log::error(std::string(refClass) + " raised without an event"); }

}  // namespace com::Tarvix::GameEvents
