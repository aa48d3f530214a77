/*
 * Turns a call without arguments into a raise of an event asset, so a binding needs to know only
 * the caller. The parameterless caller forwards to its event directly; the typed one first unpacks
 * the argument fields it inherits from EventArgFields. Both do nothing while the application is
 * not running, and log an error naming their object when no event is set.
 */
#pragma once
// Caller components raise their event when one of their authored bindings calls Raise(); a typed
// caller raises with its authored argument values.
#include <memory>
#include <string>
#include <tuple>

#include "events/game_event.h"
#include "foundation/application.h"

namespace com::Tarvix::GameEvents {

class GameEventCallerBase : public eng::Component {
public:
    std::string description;  // authored note
};

void LogMissingCallerEvent(const eng::Component& caller);

class GameEventCaller : public eng::ComponentT<GameEventCaller> {
public:
    std::shared_ptr<GameEvent> _gameEvent;  // authored

    void Raise() {
        if (!RuntimeApplication::isPlaying()) return;
        if (!_gameEvent) return LogMissingCallerEvent(*this);
        _gameEvent->Raise();
    }
};

// TEvt may be a subclass of the typed event, as long as its Raise accepts Args in this order.
template <typename TEvt, typename... Args>
class TypedGameEventCaller : public eng::ComponentT<TypedGameEventCaller<TEvt, Args...>, GameEventCallerBase>,
                             public EventArgFields<Args...> {
public:
    std::shared_ptr<TEvt> _Event;  // authored

    void Raise() {
        if (!RuntimeApplication::isPlaying()) return;
        if (!_Event) return LogMissingCallerEvent(*this);
        // Passes the caller's own arg0 ... and not the values stored in the event: with arg0 = 3
        // and arg1 = 7 this is _Event->Raise(3, 7). values() copies the fields into a tuple, so a
        // listener that changes them during the raise affects only the next one.
        std::apply([this](const auto&... a) { _Event->Raise(a...); }, this->values());
    }
};

template <typename T0, typename TEvt = GameEvent1<T0>>
using GameEvent1Caller = TypedGameEventCaller<TEvt, T0>;
template <typename T0, typename T1, typename TEvt = GameEvent2<T0, T1>>
using GameEvent2Caller = TypedGameEventCaller<TEvt, T0, T1>;
template <typename T0, typename T1, typename T2, typename TEvt = GameEvent3<T0, T1, T2>>
using GameEvent3Caller = TypedGameEventCaller<TEvt, T0, T1, T2>;
template <typename T0, typename T1, typename T2, typename T3, typename TEvt = GameEvent4<T0, T1, T2, T3>>
using GameEvent4Caller = TypedGameEventCaller<TEvt, T0, T1, T2, T3>;

}  // namespace com::Tarvix::GameEvents
