#include "events/game_event_marker.h"

#include <map>

#include <nlohmann/json.hpp>

namespace com::Tarvix::GameEvents {

namespace {

std::map<std::string, std::shared_ptr<GameEventBase>>& library() {
    static std::map<std::string, std::shared_ptr<GameEventBase>> l;
    return l;
}

template <typename M>
void readFlags(M& m, const nlohmann::json& j) {
    m.m_Retroactive = j.value("retroactive", false);
    m.m_EmitOnce = j.value("emitOnce", false);
}

template <typename T>
std::shared_ptr<eng::ui::TimelineMarker> typedMarker(const nlohmann::json& j) {
    auto m = std::make_shared<GameEvent1Marker<GameEvent1<T>, T>>();
    readFlags(*m, j);
    m->_evt = GameEventAssets::Get<GameEvent1<T>>(j.at("event").get<std::string>());
    m->_param = j.at("param").get<T>();
    return m;
}

}  // namespace

std::shared_ptr<GameEventBase>& GameEventAssets::entry(const std::string& name) { return library()[name]; }

bool GameEventAssets::Add(std::shared_ptr<GameEventBase> evt) {
    if (!evt) return false;
    auto& slot = library()[evt->name()];
    if (slot && slot != evt) return false;
    slot = std::move(evt);
    return true;
}

void GameEventAssets::Clear() { library().clear(); }

void RegisterGameEventMarkerTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    eng::ui::TimelineAsset::registerMarkerType("GameEventMarker", [](const nlohmann::json& j) {
        auto m = std::make_shared<GameEventMarker>();
        readFlags(*m, j);
        if (j.contains("event")) m->_evt = GameEventAssets::Get<GameEvent>(j.at("event").get<std::string>());
        return std::shared_ptr<eng::ui::TimelineMarker>(m);
    });
    eng::ui::TimelineAsset::registerMarkerType("GameEvent1Marker", [](const nlohmann::json& j) {
        const auto& p = j.at("param");
        if (p.is_boolean()) return typedMarker<bool>(j);
        if (p.is_number_integer()) return typedMarker<int>(j);
        if (p.is_number()) return typedMarker<float>(j);
        return typedMarker<std::string>(j);
    });
}

GameEventsReceiver::GameEventsReceiver() { RegisterGameEventMarkerTypes(); }
GameEventsReceiver::GameEventsReceiver(const GameEventsReceiver& o) : ComponentT(o) {}

void GameEventsReceiver::OnNotify(eng::ui::TimelinePlayer*, eng::ui::INotification* notification, void*) {
    if (auto* signal = dynamic_cast<IGameEventSignal*>(notification)) signal->RaiseEvent();
}

}  // namespace com::Tarvix::GameEvents
