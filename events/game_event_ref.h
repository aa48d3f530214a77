/*
 * Wraps a shared event asset so that an owner can raise it or manage listeners without checking
 * play state itself. Calls go from the reference straight to the asset, but only after
 * RuntimeApplication::isPlaying() passes. The numbered aliases and GameEventRef are all RefCore
 * with different argument lists.
 */
#pragma once
// References: plain wrappers around an event asset. They act only while the application runs.
#include <memory>

#include "events/game_event.h"
#include "foundation/application.h"

namespace com::Tarvix::GameEvents {

class GameEventRefBase {
public:
    virtual ~GameEventRefBase() = default;
};

void LogMissingRefEvent(const char* refClass);

template <typename TEvt, typename... Args>
class RefCore : public GameEventRefBase, public IGameEvent {
public:
    using Listener = typename TEvt::Listener;

    std::shared_ptr<TEvt> _evt;

    RefCore() = default;
    explicit RefCore(std::shared_ptr<TEvt> evt) : _evt(std::move(evt)) {}

    // Raises the event (a typed one with its stored arguments).
    void Raise() override {
        // Play state is tested before the event, so a reference left unset logs nothing outside
        // play.
        if (!RuntimeApplication::isPlaying()) return;
        if (!_evt) return LogMissingRefEvent("GameEventRef");
        _evt->Raise();
    }
    // Takes part only when the argument count equals Args and is not zero, so Raise() with no
    // arguments goes to the override above. Only the count is checked here; the types are left to
    // TEvt::Raise.
    template <typename... A>
    requires(sizeof...(A) == sizeof...(Args) && sizeof...(Args) > 0) void Raise(A&&... args) {
        if (!RuntimeApplication::isPlaying()) return;
        if (!_evt) return LogMissingRefEvent("GameEventRef");
        _evt->Raise(std::forward<A>(args)...);
    }

    void RegisterListener(Listener* listener) {
        if (RuntimeApplication::isPlaying() && _evt) _evt->RegisterListener(listener);
    }
    void UnregisterListener(Listener* listener) {
        if (RuntimeApplication::isPlaying() && _evt) _evt->UnregisterListener(listener);
    }
    // Name equality of the assets, missing ones included.
    bool Equals(const Common::IDAsset* evt) const { return Common::IDAsset::Same(_evt.get(), evt); }
    // Listeners stay on the previous event. Unregister them before the swap, since
    // UnregisterListener then reaches only the new one.
    void Set(std::shared_ptr<TEvt> evt) { _evt = std::move(evt); }
};

template <typename TEvt, typename T0>
using GameEvent1Ref = RefCore<TEvt, T0>;
template <typename TEvt, typename T0, typename T1>
using GameEvent2Ref = RefCore<TEvt, T0, T1>;
template <typename TEvt, typename T0, typename T1, typename T2>
using GameEvent3Ref = RefCore<TEvt, T0, T1, T2>;
template <typename TEvt, typename T0, typename T1, typename T2, typename T3>
using GameEvent4Ref = RefCore<TEvt, T0, T1, T2, T3>;

}  // namespace com::Tarvix::GameEvents

class GameEventRef : public com::Tarvix::GameEvents::RefCore<com::Tarvix::GameEvents::GameEvent> {
public:
    using RefCore::RefCore;
};
