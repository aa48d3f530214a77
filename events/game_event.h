#pragma once
// Data-asset events. An event asset keeps the listeners registered with it and notifies them, last
// registered first, when raised. The parameterless GameEvent and the typed events for one to four
// arguments (GameEvent1<T0> ... GameEvent4<T0, T1, T2, T3>) share one implementation.
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "foundation/assets.h"

namespace com::Tarvix::GameEvents {

using Common::IDAsset;

class IGameEvent {
public:
    virtual ~IGameEvent() = default;
    virtual void Raise() = 0;
};

// Common root of every listener interface, so the logs can name any listener.
class IGameEventRegisterBase {
public:
    virtual ~IGameEventRegisterBase() = default;
    // Text form of a listener that is not a scene component: its class name.
    virtual std::string ToString() const { return Common::ShortTypeName(typeid(*this)); }
};

// Name of a listener as the logs print it: a scene component's object name, else its text form.
std::string ListenerText(const IGameEventRegisterBase* listener);

// Text form of an event argument in the raise log.
template <typename T>
std::string ArgText(const T& v) {
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, bool>) {
        return v ? "True" : "False";
    } else if constexpr (std::is_convertible_v<const D&, std::string_view>) {
        return std::string(std::string_view(v));
    } else if constexpr (std::is_pointer_v<D> || requires { v.get(); }) {
        // Objects and assets print their names; a missing one prints nothing.
        const auto* p = [&] {
            if constexpr (std::is_pointer_v<D>)
                return v;
            else
                return v.get();
        }();
        if (!p) return {};
        using P = std::remove_cv_t<std::remove_pointer_t<decltype(p)>>;
        if constexpr (std::is_base_of_v<eng::Component, P>)
            return p->object() ? p->object()->name() : std::string{};
        else if constexpr (std::is_base_of_v<eng::Object, P> || std::is_base_of_v<Common::DataAsset, P>)
            return p->name();
        else
            return ArgText(*p);
    } else if constexpr (requires(std::ostream & os) { os << v; }) {
        std::ostringstream os;
        os << v;
        return os.str();
    } else {
        return Common::ShortTypeName(typeid(D));
    }
}

// Base of every event asset.
class GameEventBase : public IDAsset, public IGameEvent {
public:
    using IDAsset::IDAsset;

    // When set, every raise, register and unregister on this asset writes an information line.
    bool showDebugLogs = false;

    bool HasCustomIcon() const override { return true; }
    std::string IconFileName() const override { return "GameEvent Icon"; }
    // Every concrete event overrides it; the base itself cannot be raised.
    void Raise() override { throw std::logic_error("GameEventBase::Raise is not implemented"); }

    // Class name shown in the logs ("GameEvent", "GameEvent2", or a subclass's own name).
    virtual std::string ShortClassName() const { return Common::ShortTypeName(typeid(*this)); }

protected:
    void logRaise(const std::string& tail) const;
    void logListener(const char* operation, const IGameEventRegisterBase* listener) const;
};

// Listener interface of an event type and its arguments.
template <typename TEvent, typename... Args>
class IEventRegister : public IGameEventRegisterBase {
public:
    virtual void OnEventRaised(TEvent* evt, Args... args) = 0;
};

// What GameEvent and the typed events share: the listener list, registration and the raise walk.
template <typename Self, typename... Args>
class EventCore : public GameEventBase {
public:
    using GameEventBase::GameEventBase;
    using EventType = Self;
    using Listener = IEventRegister<Self, Args...>;

    // Ordered, no duplicates. Raised from the last to the first.
    std::vector<Listener*> eventListeners;

    void ResetData() override { eventListeners.clear(); }

    void RegisterListener(Listener* listener) {
        logListener("RegisterListener", listener);
        if (listener && !contains(listener)) eventListeners.push_back(listener);
    }
    void UnregisterListener(Listener* listener) {
        logListener("UnregisterListener", listener);
        std::erase(eventListeners, listener);
    }
    // Silent removal for a listener that is going away.
    void DropListener(Listener* listener) { std::erase(eventListeners, listener); }

    std::vector<Listener*>& GetEventListeners() { return eventListeners; }

protected:
    // Visits the listeners registered when the raise began, last first, skipping any that were
    // unregistered meanwhile; listeners registered during the raise wait for the next one. A
    // listener's failure ends the raise and reaches the raiser.
    void raiseWith(const std::string& logTail, Args... args) {
        if (showDebugLogs) logRaise(logTail);
        const auto snapshot = eventListeners;
        for (size_t i = snapshot.size(); i-- > 0;)
            if (contains(snapshot[i])) snapshot[i]->OnEventRaised(static_cast<Self*>(this), args...);
    }

private:
    bool contains(const Listener* l) const {
        for (auto* x : eventListeners)
            if (x == l) return true;
        return false;
    }
};

class GameEvent;
using IGameEventRegister = IEventRegister<GameEvent>;

class GameEvent : public EventCore<GameEvent> {
public:
    using EventCore::EventCore;
    void Raise() override { raiseWith({}); }
};

// --- typed events ---

// Stored argument values (authored, or set by code): arg0 ... one per argument.
template <typename... Args>
struct EventArgFields;
template <typename T0>
struct EventArgFields<T0> {
    T0 arg0{};
    auto values() const { return std::make_tuple(arg0); }
};
template <typename T0, typename T1>
struct EventArgFields<T0, T1> {
    T0 arg0{};
    T1 arg1{};
    auto values() const { return std::make_tuple(arg0, arg1); }
};
template <typename T0, typename T1, typename T2>
struct EventArgFields<T0, T1, T2> {
    T0 arg0{};
    T1 arg1{};
    T2 arg2{};
    auto values() const { return std::make_tuple(arg0, arg1, arg2); }
};
template <typename T0, typename T1, typename T2, typename T3>
struct EventArgFields<T0, T1, T2, T3> {
    T0 arg0{};
    T1 arg1{};
    T2 arg2{};
    T3 arg3{};
    auto values() const { return std::make_tuple(arg0, arg1, arg2, arg3); }
};

// Argument labels for the authoring tool, one per argument; empty unless a subclass names them.
template <size_t N>
struct EventArgLabels;
template <>
struct EventArgLabels<1> {
    virtual ~EventArgLabels() = default;
    virtual std::string arg0label() const { return {}; }
};
template <>
struct EventArgLabels<2> : EventArgLabels<1> {
    virtual std::string arg1label() const { return {}; }
};
template <>
struct EventArgLabels<3> : EventArgLabels<2> {
    virtual std::string arg2label() const { return {}; }
};
template <>
struct EventArgLabels<4> : EventArgLabels<3> {
    virtual std::string arg3label() const { return {}; }
};

// " with parameter <color=#add8e6ff>a</color>" / " with parameters ..., <color=teal>b</color>, ...":
// the argument colours alternate light blue and teal.
template <typename... Args>
std::string ParameterLogTail(const Args&... args) {
    std::string out = sizeof...(Args) == 1 ? " with parameter " : " with parameters ";
    size_t i = 0;
    ((out += (i ? ", " : ""), out += (i % 2 == 0 ? "<color=#add8e6ff>" : "<color=teal>"), out += ArgText(args),
      out += "</color>", ++i),
     ...);
    return out;
}

template <typename... Args>
class TypedGameEvent : public EventCore<TypedGameEvent<Args...>, Args...>,
                       public EventArgFields<Args...>,
                       public EventArgLabels<sizeof...(Args)> {
    static_assert(sizeof...(Args) >= 1 && sizeof...(Args) <= 4, "typed events carry one to four arguments");

public:
    using EventCore<TypedGameEvent<Args...>, Args...>::EventCore;
    static constexpr size_t Arity = sizeof...(Args);

    // Raises with the stored argument fields.
    void Raise() override {
        std::apply([this](const auto&... a) { Raise(a...); }, this->values());
    }
    void Raise(Args... args) {
        this->raiseWith(this->showDebugLogs ? ParameterLogTail(args...) : std::string{}, args...);
    }

    std::string ShortClassName() const override {
        // The template itself logs as "GameEvent1" ... "GameEvent4"; a subclass by its own name.
        if (typeid(*this) == typeid(TypedGameEvent)) return "GameEvent" + std::to_string(Arity);
        return Common::ShortTypeName(typeid(*this));
    }
};

template <typename T0>
using GameEvent1 = TypedGameEvent<T0>;
template <typename T0, typename T1>
using GameEvent2 = TypedGameEvent<T0, T1>;
template <typename T0, typename T1, typename T2>
using GameEvent3 = TypedGameEvent<T0, T1, T2>;
template <typename T0, typename T1, typename T2, typename T3>
using GameEvent4 = TypedGameEvent<T0, T1, T2, T3>;

template <typename... Args>
using IGameEventNRegister = IEventRegister<TypedGameEvent<Args...>, Args...>;
template <typename T0>
using IGameEvent1Register = IGameEventNRegister<T0>;
template <typename T0, typename T1>
using IGameEvent2Register = IGameEventNRegister<T0, T1>;
template <typename T0, typename T1, typename T2>
using IGameEvent3Register = IGameEventNRegister<T0, T1, T2>;
template <typename T0, typename T1, typename T2, typename T3>
using IGameEvent4Register = IGameEventNRegister<T0, T1, T2, T3>;

}  // namespace com::Tarvix::GameEvents
