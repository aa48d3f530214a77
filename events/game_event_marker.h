#pragma once
// Timeline markers that raise game events, and the receiver that raises them. A marker sits on a
// timeline (engine/ui/timeline.h); when the player passes it, the player sends it to the receivers
// on its object, and GameEventsReceiver raises the marker's event (with the marker's arguments in
// the typed forms). Other notifications are ignored by the receiver.
//
// In a timeline asset's JSON, markers name their event asset (see GameEventAssets below):
//   {"type": "GameEventMarker",  "time": 0.5, "event": "OnIntroShown", "retroactive": true}
//   {"type": "GameEvent1Marker", "time": 1.0, "event": "OnScore", "param": 5}
//   {"type": "GameEvent3Marker", "time": 1.5, "event": "OnReward", "param": "gold", "param2": 2.5, "param3": true}
// A typed marker's arguments (`param`, `param2`, `param3`, `param4`) take the types of the event
// the code declared under that name (GameEventAssets::Get<GameEvent3<std::string, float, bool>>):
// integers, numbers, bools and text. A marker with the wrong number of arguments or an argument of
// the wrong type is left out with an error naming the timeline's file and the marker. Only a
// one-argument marker may name an event no code has declared yet: its argument's JSON type then
// gives the event's (GameEvent1<int>, <float>, <bool> or <std::string>).
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/ui/timeline.h"
#include "events/game_event.h"

class IGameEventSignal {
public:
    virtual ~IGameEventSignal() = default;
    virtual void RaiseEvent() = 0;
};

namespace com::Tarvix::GameEvents {

template <typename TEvt>
class GameEventMarkerCore : public eng::ui::TimelineMarker, public eng::ui::INotification, public IGameEventSignal {
public:
    bool m_Retroactive = false;
    bool m_EmitOnce = false;
    std::shared_ptr<TEvt> _evt;

    bool retroactive() const { return m_Retroactive; }
    void retroactive(bool r) { m_Retroactive = r; }
    bool emitOnce() const { return m_EmitOnce; }
    void emitOnce(bool e) { m_EmitOnce = e; }
    const std::shared_ptr<TEvt>& Evt() const { return _evt; }

    // From the event asset's name (empty without one).
    std::string id() const override { return _evt ? _evt->name() : std::string{}; }
    int flags() const override {
        return eng::ui::TriggerInEditMode | (m_Retroactive ? eng::ui::Retroactive : 0) |
               (m_EmitOnce ? eng::ui::TriggerOnce : 0);
    }

protected:
    // A marker without its event is an authoring error: logged, and nothing is raised.
    bool hasEvent() const {
        if (_evt) return true;
        eng::Log::error("Timeline marker at " + std::to_string(time) + " s has no event set");
        return false;
    }
};

class GameEventMarker : public GameEventMarkerCore<GameEvent> {
public:
    void RaiseEvent() override {
        if (hasEvent()) _evt->Raise();
    }
};

// The argument values of a typed marker: _param, _param2, _param3, _param4.
template <typename... T>
struct MarkerParams;
template <typename T>
struct MarkerParams<T> {
    T _param{};
    const T& param() const { return _param; }
    auto values() const { return std::make_tuple(_param); }
    auto refs() { return std::tie(_param); }
};
template <typename T, typename T2>
struct MarkerParams<T, T2> : MarkerParams<T> {
    T2 _param2{};
    const T2& param2() const { return _param2; }
    auto values() const { return std::make_tuple(this->_param, _param2); }
    auto refs() { return std::tie(this->_param, _param2); }
};
template <typename T, typename T2, typename T3>
struct MarkerParams<T, T2, T3> : MarkerParams<T, T2> {
    T3 _param3{};
    const T3& param3() const { return _param3; }
    auto values() const { return std::make_tuple(this->_param, this->_param2, _param3); }
    auto refs() { return std::tie(this->_param, this->_param2, _param3); }
};
template <typename T, typename T2, typename T3, typename T4>
struct MarkerParams<T, T2, T3, T4> : MarkerParams<T, T2, T3> {
    T4 _param4{};
    const T4& param4() const { return _param4; }
    auto values() const { return std::make_tuple(this->_param, this->_param2, this->_param3, _param4); }
    auto refs() { return std::tie(this->_param, this->_param2, this->_param3, _param4); }
};

template <typename TEvt, typename... T>
class TypedGameEventMarker : public GameEventMarkerCore<TEvt>, public MarkerParams<T...> {
public:
    void RaiseEvent() override {
        if (!this->hasEvent()) return;
        std::apply([this](const auto&... a) { this->_evt->Raise(a...); }, this->values());
    }
};

template <typename TEvt, typename T>
using GameEvent1Marker = TypedGameEventMarker<TEvt, T>;
template <typename TEvt, typename T, typename T2>
using GameEvent2Marker = TypedGameEventMarker<TEvt, T, T2>;
template <typename TEvt, typename T, typename T2, typename T3>
using GameEvent3Marker = TypedGameEventMarker<TEvt, T, T2, T3>;
template <typename TEvt, typename T, typename T2, typename T3, typename T4>
using GameEvent4Marker = TypedGameEventMarker<TEvt, T, T2, T3, T4>;

// Raises the event of every game-event marker it is sent; other notifications are ignored.
class GameEventsReceiver : public eng::ComponentT<GameEventsReceiver>, public eng::ui::INotificationReceiver {
public:
    GameEventsReceiver();
    GameEventsReceiver(const GameEventsReceiver& o);
    void OnNotify(eng::ui::TimelinePlayer* origin, eng::ui::INotification* notification, void* context) override;
};

// One argument of a typed marker as authored: a bool, an integer, a number or text, and how it was
// written (for messages).
struct MarkerArg {
    std::variant<bool, std::int64_t, double, std::string> value;
    std::string written;
};

namespace detail {

template <typename T>
std::string markerArgTypeName() {
    if constexpr (std::is_same_v<T, bool>)
        return "a bool";
    else if constexpr (std::is_integral_v<T>)
        return "an integer";
    else if constexpr (std::is_floating_point_v<T>)
        return "a number";
    else if constexpr (std::is_same_v<T, std::string>)
        return "text";
    else
        return "a value a timeline cannot hold";
}

// Strict: an integer is not taken for a bool or text, a fraction not for an integer.
template <typename T>
bool markerArgInto(const MarkerArg& a, T& out) {
    if constexpr (std::is_same_v<T, bool>) {
        if (auto* b = std::get_if<bool>(&a.value)) {
            out = *b;
            return true;
        }
    } else if constexpr (std::is_integral_v<T>) {
        if (auto* i = std::get_if<std::int64_t>(&a.value)) {
            if (*i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                (*i > 0 && static_cast<std::uint64_t>(*i) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
                return false;
            out = static_cast<T>(*i);
            return true;
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        if (auto* i = std::get_if<std::int64_t>(&a.value)) {
            out = static_cast<T>(*i);
            return true;
        }
        if (auto* d = std::get_if<double>(&a.value)) {
            out = static_cast<T>(*d);
            return true;
        }
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (auto* t = std::get_if<std::string>(&a.value)) {
            out = *t;
            return true;
        }
    }
    return false;
}

}  // namespace detail

// How to make a typed marker for one event from its authored arguments: known once code has asked
// for the event by its type.
struct TypedMarkerShape {
    size_t arity = 0;           // 0: the event takes no arguments (or its type is not known)
    std::string argumentTypes;  // "an integer, text"
    // Null with `error` set when an argument does not fit.
    std::function<std::shared_ptr<eng::ui::TimelineMarker>(const std::shared_ptr<GameEventBase>& evt,
                                                           const std::vector<MarkerArg>& args, bool retroactive,
                                                           bool emitOnce, std::string& error)>
        make;
};

namespace detail {

template <typename TEvt>
TypedMarkerShape markerShapeOf(const void*) {
    return {};
}

template <typename TEvt, typename... A>
TypedMarkerShape markerShapeOf(const TypedGameEvent<A...>*) {
    TypedMarkerShape shape;
    shape.arity = sizeof...(A);
    ((shape.argumentTypes += (shape.argumentTypes.empty() ? "" : ", ") + markerArgTypeName<A>()), ...);
    shape.make = [](const std::shared_ptr<GameEventBase>& evt, const std::vector<MarkerArg>& args, bool retroactive,
                    bool emitOnce, std::string& error) -> std::shared_ptr<eng::ui::TimelineMarker> {
        auto m = std::make_shared<TypedGameEventMarker<TEvt, A...>>();
        m->m_Retroactive = retroactive;
        m->m_EmitOnce = emitOnce;
        m->_evt = std::static_pointer_cast<TEvt>(evt);
        static const char* const names[] = {"param", "param2", "param3", "param4"};
        size_t i = 0;
        bool ok = true;
        auto take = [&](auto& field) {
            using F = std::decay_t<decltype(field)>;
            if (ok && !markerArgInto(args[i], field)) {
                error = std::string(names[i]) + " must be " + markerArgTypeName<F>() + ", is " + args[i].written;
                ok = false;
            }
            ++i;
        };
        std::apply([&](auto&... field) { (take(field), ...); }, m->refs());
        if (!ok) return nullptr;
        return m;
    };
    return shape;
}

}  // namespace detail

// Event assets by name, for data that names them (timeline JSON): one asset per name for the run.
// Code that creates an event which authored data refers to adds it here (or asks for it by type),
// which also tells typed markers the types of its arguments.
class GameEventAssets {
public:
    // The asset of that name and type, created on first use; nullptr (with an error) when the name
    // is taken by an event of another type.
    template <typename TEvt>
    static std::shared_ptr<TEvt> Get(const std::string& name) {
        auto& slot = entry(name);
        if (!slot.evt) {
            auto e = std::make_shared<TEvt>(name);
            slot.evt = e;
            slot.shape = detail::markerShapeOf<TEvt>(e.get());
            return e;
        }
        auto typed = std::dynamic_pointer_cast<TEvt>(slot.evt);
        if (!typed)
            eng::Log::error("Game event '" + name + "' is a " + slot.evt->ShortClassName() +
                            ", not the type asked for");
        return typed;
    }
    // Makes an existing asset the one its name refers to (false if the name is taken by another).
    template <typename TEvt>
    static bool Add(std::shared_ptr<TEvt> evt) {
        if (!evt) return false;
        auto& slot = entry(evt->name());
        if (slot.evt && slot.evt != evt) return false;
        if (!slot.evt) slot.shape = detail::markerShapeOf<TEvt>(evt.get());
        slot.evt = std::move(evt);
        return true;
    }
    static void Clear();

    struct Entry {
        std::shared_ptr<GameEventBase> evt;
        TypedMarkerShape shape;
    };
    // The entry of a name, or nullptr when nothing has that name.
    static const Entry* Find(const std::string& name);

private:
    static Entry& entry(const std::string& name);
};

// Lets timeline assets read "GameEventMarker" and "GameEvent1Marker" ... "GameEvent4Marker" (done by
// every receiver; call it before loading timelines that are loaded ahead of any receiver).
void RegisterGameEventMarkerTypes();

}  // namespace com::Tarvix::GameEvents
