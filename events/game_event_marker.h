#pragma once
// Timeline markers that raise game events, and the receiver that raises them. A marker sits on a
// timeline (engine/ui/timeline.h); when the player passes it, the player sends it to the receivers
// on its object, and GameEventsReceiver raises the marker's event (with the marker's arguments in
// the typed forms). Other notifications are ignored by the receiver.
//
// In a timeline asset's JSON, markers name their event asset (see GameEventAssets below):
//   {"type": "GameEventMarker",  "time": 0.5, "event": "OnIntroShown", "retroactive": true}
//   {"type": "GameEvent1Marker", "time": 1.0, "event": "OnScore", "param": 5}
// The one-argument form takes an integer, number, bool or text `param` (the event is
// GameEvent1<int>, <float>, <bool> or <std::string>); wider markers are made from code.
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>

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
};
template <typename T, typename T2>
struct MarkerParams<T, T2> : MarkerParams<T> {
    T2 _param2{};
    const T2& param2() const { return _param2; }
    auto values() const { return std::make_tuple(this->_param, _param2); }
};
template <typename T, typename T2, typename T3>
struct MarkerParams<T, T2, T3> : MarkerParams<T, T2> {
    T3 _param3{};
    const T3& param3() const { return _param3; }
    auto values() const { return std::make_tuple(this->_param, this->_param2, _param3); }
};
template <typename T, typename T2, typename T3, typename T4>
struct MarkerParams<T, T2, T3, T4> : MarkerParams<T, T2, T3> {
    T4 _param4{};
    const T4& param4() const { return _param4; }
    auto values() const { return std::make_tuple(this->_param, this->_param2, this->_param3, _param4); }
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

// Event assets by name, for data that names them (timeline JSON): one asset per name for the run.
// Code that creates an event which authored data refers to adds it here.
class GameEventAssets {
public:
    // The asset of that name and type, created on first use; nullptr (with an error) when the name
    // is taken by an event of another type.
    template <typename TEvt>
    static std::shared_ptr<TEvt> Get(const std::string& name) {
        auto& slot = entry(name);
        if (!slot) {
            auto e = std::make_shared<TEvt>(name);
            slot = e;
            return e;
        }
        auto typed = std::dynamic_pointer_cast<TEvt>(slot);
        if (!typed)
            eng::Log::error("Game event '" + name + "' is a " + slot->ShortClassName() + ", not the type asked for");
        return typed;
    }
    // Makes an existing asset the one its name refers to (false if the name is taken by another).
    static bool Add(std::shared_ptr<GameEventBase> evt);
    static void Clear();

private:
    static std::shared_ptr<GameEventBase>& entry(const std::string& name);
};

// Lets timeline assets read "GameEventMarker" and "GameEvent1Marker" (done by every receiver; call
// it before loading timelines that are loaded ahead of any receiver).
void RegisterGameEventMarkerTypes();

}  // namespace com::Tarvix::GameEvents
