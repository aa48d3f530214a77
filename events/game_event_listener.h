/*
 * Connects an event asset to callbacks authored on a scene object. Enabling puts the component in
 * the event's listener list, a raise then reaches OnEventRaised, which invokes Response with the
 * arguments, and disabling takes it out again. The list holds plain pointers, so the destructor
 * removes the component as well.
 */
#pragma once
// Listener components: registered with their event exactly while their scene object is enabled,
// they forward each raise to an authored callback list.
#include <memory>
#include <string>

#include "events/callback_list.h"
#include "events/game_event.h"
#include "foundation/application.h"

namespace com::Tarvix::GameEvents {

class GameEventListenerBase : public eng::Component {
public:
    std::string description;  // authored note
    eng::Object* GetSceneObject() const { return object(); }
};

// Self is the concrete component handed to eng::ComponentT. TEvt supplies the Listener interface,
// which a subclass of an event inherits from it, and TUEvt can be any callback type whose Invoke
// takes Args.
template <typename Self, typename TEvt, typename TUEvt, typename... Args>
class ListenerCore : public eng::ComponentT<Self, GameEventListenerBase>, public TEvt::Listener {
public:
    std::shared_ptr<TEvt> Event;  // authored
    TUEvt Response;               // authored

    // Runs whether or not the application is playing, and uses DropListener so that no log line is
    // written; dropping a listener that is not in the list changes nothing.
    ~ListenerCore() override {
        if (Event) Event->DropListener(this);
    }

    // The playing test comes first, so a missing event is reported only while the application
    // runs. Enabling twice is harmless, because RegisterListener ignores a listener it already
    // has.
    void onEnable() override {
        if (!RuntimeApplication::isPlaying() || !hasEvent()) return;
        Event->RegisterListener(this);
    }
    // Unregisters from the asset Event holds at this moment, so Event must stay the same from
    // enable to disable.
    void onDisable() override {
        if (!RuntimeApplication::isPlaying() || !hasEvent()) return;
        Event->UnregisterListener(this);
    }
    void OnEventRaised(typename TEvt::EventType*, Args... args) override { Response.Invoke(args...); }
    void GetExecute() {}

private:
    // A listener without its event is an authoring error: say so and leave the rest running.
    bool hasEvent() const {
        if (Event) return true;
        eng::Log::error("Event listener on '" + this->object()->path() + "' has no event set");
        return false;
    }
};

class GameEventListener : public ListenerCore<GameEventListener, GameEvent, CallbackList<>> {};

template <typename TEvt, typename TUEvt, typename... Args>
class TypedGameEventListener : public ListenerCore<TypedGameEventListener<TEvt, TUEvt, Args...>, TEvt, TUEvt, Args...> {
};

template <typename T0, typename TEvt = GameEvent1<T0>, typename TUEvt = CallbackList<T0>>
using GameEvent1Listener = TypedGameEventListener<TEvt, TUEvt, T0>;
template <typename T0, typename T1, typename TEvt = GameEvent2<T0, T1>, typename TUEvt = CallbackList<T0, T1>>
using GameEvent2Listener = TypedGameEventListener<TEvt, TUEvt, T0, T1>;
template <typename T0, typename T1, typename T2, typename TEvt = GameEvent3<T0, T1, T2>,
          typename TUEvt = CallbackList<T0, T1, T2>>
using GameEvent3Listener = TypedGameEventListener<TEvt, TUEvt, T0, T1, T2>;
template <typename T0, typename T1, typename T2, typename T3, typename TEvt = GameEvent4<T0, T1, T2, T3>,
          typename TUEvt = CallbackList<T0, T1, T2, T3>>
using GameEvent4Listener = TypedGameEventListener<TEvt, TUEvt, T0, T1, T2, T3>;

}  // namespace com::Tarvix::GameEvents
