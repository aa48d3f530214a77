#pragma once
// Handles: plain objects held in a component's field, to which code adds and removes callbacks.
// A handle is registered with its event from its first callback until the removal that brings its
// count back to 0. Nothing happens while the application is not running.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/notification.h"
#include "events/game_event.h"
#include "foundation/application.h"

namespace com::Tarvix::GameEvents {

class GameEventHandleBase {
public:
    virtual ~GameEventHandleBase() = default;
    // Callbacks added and not yet removed.
    int listeners = 0;
};

template <typename TEvt, bool DisposeResetsCount, typename... Args>
class HandleCore : public GameEventHandleBase, public TEvt::Listener {
public:
    using Callback = std::function<void(Args...)>;

    std::shared_ptr<TEvt> _Event;         // authored: the event served
    eng::Notification<Args...> _Execute;  // in the order added

    HandleCore() = default;
    explicit HandleCore(std::shared_ptr<TEvt> evt) : _Event(std::move(evt)) {}
    // A copy of an authored handle serves the same event, with no callbacks of its own yet.
    HandleCore(const HandleCore& o) : GameEventHandleBase(), TEvt::Listener(), _Event(o._Event) {}
    HandleCore& operator=(const HandleCore&) = delete;
    // The event must not keep a pointer to a handle that is gone.
    ~HandleCore() override {
        if (_Event) _Event->DropListener(this);
    }

    // The same callback added twice is called twice. Returns the token that removes it (0 when
    // nothing was added).
    eng::NotificationToken AddEventListener(Callback callback) {
        if (!RuntimeApplication::isPlaying()) return 0;
        beforeAdd();
        return _Execute.add(std::move(callback));
    }
    template <typename O>
    void AddEventListener(O* obj, void (O::*member)(Args...)) {
        if (!RuntimeApplication::isPlaying()) return;
        beforeAdd();
        _Execute.add(obj, member);
    }

    // The count goes down even for a callback that was never added.
    void RemoveEventListener(eng::NotificationToken token) {
        if (!RuntimeApplication::isPlaying()) return;
        CanRemoveListener();
        _Execute.remove(token);
    }
    // Removes the last occurrence of that member.
    template <typename O>
    void RemoveEventListener(O* obj, void (O::*member)(Args...)) {
        if (!RuntimeApplication::isPlaying()) return;
        CanRemoveListener();
        _Execute.remove(obj, member);
    }

    // Bookkeeping of a removal: the last one unregisters the handle.
    bool CanRemoveListener() {
        if (!RuntimeApplication::isPlaying()) {
            listeners = 0;
            _Execute.clear();
            return false;
        }
        if (listeners > 0) {
            --listeners;
            if (listeners == 0) Dispose();
        }
        return true;
    }

    void Init() {
        if (RuntimeApplication::isPlaying() && _Event) _Event->RegisterListener(this);
    }
    void Dispose() {
        if constexpr (DisposeResetsCount) listeners = 0;
        if (_Event) _Event->UnregisterListener(this);
    }

    // Property Event: move the handle to another event, registering it there whatever its count.
    const std::shared_ptr<TEvt>& Event() const { return _Event; }
    void Event(std::shared_ptr<TEvt> evt) {
        Dispose();
        _Event = std::move(evt);
        Init();
    }

    void OnEventRaised(typename TEvt::EventType*, Args... args) override {
        if (RuntimeApplication::isPlaying() && !_Execute.empty()) _Execute.raise(args...);
    }

private:
    void beforeAdd() {
        if (listeners == 0) Init();
        ++listeners;
    }
};

// The parameterless handle keeps its count when it is disposed.
class GameEventHandle : public HandleCore<GameEvent, false> {
public:
    using HandleCore::HandleCore;
};

template <typename TEvt, typename... Args>
class TypedGameEventHandle : public HandleCore<TEvt, true, Args...> {
public:
    using HandleCore<TEvt, true, Args...>::HandleCore;
    std::string ToString() const override {
        if (typeid(*this) == typeid(TypedGameEventHandle))
            return "GameEvent" + std::to_string(sizeof...(Args)) + "Handle";
        return Common::ShortTypeName(typeid(*this));
    }
};

template <typename T0, typename TEvt = GameEvent1<T0>>
using GameEvent1Handle = TypedGameEventHandle<TEvt, T0>;
template <typename T0, typename T1, typename TEvt = GameEvent2<T0, T1>>
using GameEvent2Handle = TypedGameEventHandle<TEvt, T0, T1>;
template <typename T0, typename T1, typename T2, typename TEvt = GameEvent3<T0, T1, T2>>
using GameEvent3Handle = TypedGameEventHandle<TEvt, T0, T1, T2>;
template <typename T0, typename T1, typename T2, typename T3, typename TEvt = GameEvent4<T0, T1, T2, T3>>
using GameEvent4Handle = TypedGameEventHandle<TEvt, T0, T1, T2, T3>;

}  // namespace com::Tarvix::GameEvents
