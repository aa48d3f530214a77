/*
 * Reads timeline markers from JSON, binds them to event assets by name, and raises them when the
 * timeline notifies a receiver. Creating a GameEventsReceiver registers one reader per marker
 * type; typed markers all pass through typedMarker, which checks the arguments against the event's
 * entry in the shared library. Events with two or more arguments must therefore be in the library
 * before the timeline is read, while a one-argument event can be inferred.
 */
#include "events/game_event_marker.h"

#include <cstdint>
#include <map>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace com::Tarvix::GameEvents {

namespace {

// Built on first use, so it is ready even for code that runs during static initialization. Map
// entries do not move when others are added, so references and pointers to them hold until
// Clear().
std::map<std::string, GameEventAssets::Entry>& library() {
    static std::map<std::string, GameEventAssets::Entry> l;
    return l;
}

// An absent flag counts as false; one that is present but not a bool makes value() throw.
template <typename M>
void readFlags(M& m, const nlohmann::json& j) {
    m.m_Retroactive = j.value("retroactive", false);
    m.m_EmitOnce = j.value("emitOnce", false);
}

// Indexed by argument position, from 0 to 3.
const char* const kParamNames[] = {"param", "param2", "param3", "param4"};

// The order of the tests matters: unsigned numbers also count as integers, so one above INT64_MAX,
// such as 9223372036854775808, is sent on to double instead of wrapping to a negative value. Null,
// arrays and objects throw, quoting the JSON text kept in written.
MarkerArg markerArg(const nlohmann::json& v, const char* name) {
    MarkerArg a;
    a.written = v.dump();
    if (v.is_boolean())
        a.value = v.get<bool>();
    else if (v.is_number_integer() &&
             !(v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)))
        a.value = v.get<std::int64_t>();
    else if (v.is_number())
        a.value = v.get<double>();
    else if (v.is_string())
        a.value = v.get<std::string>();
    else
        throw std::runtime_error(std::string(name) + " must be a bool, a number or text, is " + a.written);
    return a;
}

// A one-argument marker naming an event no code has declared: the argument's JSON type decides.
std::shared_ptr<eng::ui::TimelineMarker> inferredMarker(const nlohmann::json& j, const std::string& event,
                                                        const MarkerArg& arg) {
    // Integers become int and fractions float, while bool and text keep their type: 3 gives a
    // GameEvent1<int>, but 3.0 gives a GameEvent1<float>.
    return std::visit(
        [&](const auto& v) -> std::shared_ptr<eng::ui::TimelineMarker> {
            using V = std::decay_t<decltype(v)>;
            using T = std::conditional_t<std::is_same_v<V, std::int64_t>, int,
                                         std::conditional_t<std::is_same_v<V, double>, float, V>>;
            auto m = std::make_shared<GameEvent1Marker<GameEvent1<T>, T>>();
            readFlags(*m, j);
            m->_evt = GameEventAssets::Get<GameEvent1<T>>(event);
            m->_param = static_cast<T>(v);
            return m;
        },
        arg.value);
}

// Reads "GameEvent<n>Marker": exactly the arguments param ... of its arity, typed as the event it
// names takes them. Throws with what is wrong; the timeline names its file and the marker.
std::shared_ptr<eng::ui::TimelineMarker> typedMarker(const nlohmann::json& j, size_t arity) {
    auto ev = j.find("event");
    if (ev == j.end() || !ev->is_string()) throw std::runtime_error("needs \"event\", the name of its event");
    const std::string event = ev->get<std::string>();
    std::vector<MarkerArg> args;
    // Goes through all four names whatever the arity, so surplus arguments are caught too. With
    // arity 2, param and param2 must be there, and param3 is reported as one too many. After the
    // loop args holds exactly arity values, in order.
    for (size_t i = 0; i < 4; ++i) {
        auto p = j.find(kParamNames[i]);
        if (i < arity && p == j.end())
            throw std::runtime_error("carries " + std::to_string(arity) + " argument" + (arity > 1 ? "s" : "") + ": " +
                                     kParamNames[i] + " is missing");
        if (i >= arity && p != j.end())
            throw std::runtime_error("carries " + std::to_string(arity) + " argument" + (arity > 1 ? "s" : "") + ": " +
                                     kParamNames[i] + " is one too many");
        if (p != j.end()) args.push_back(markerArg(*p, kParamNames[i]));
    }
    std::shared_ptr<eng::ui::TimelineMarker> m;
    const GameEventAssets::Entry* e = GameEventAssets::Find(event);
    // Inference stops at one argument; args[0] exists because the loop above has thrown otherwise.
    if (!e && arity == 1) {
        m = inferredMarker(j, event, args[0]);
    } else if (!e) {
        throw std::runtime_error("no event '" + event + "' is declared: the code that listens to it declares it " +
                                 "with its argument types before the timeline is read");
    } else if (e->shape.arity != arity) {
        throw std::runtime_error("event '" + event + "' carries " +
                                 (e->shape.arity ? std::to_string(e->shape.arity) + " (" + e->shape.argumentTypes + ")"
                                                 : std::string("no")) +
                                 " arguments, the marker " + std::to_string(arity));
    } else {
        std::string error;
        // The entry's shape builds the marker, since only it knows the event's argument types
        // here. A null result means failure, with the reason in error.
        m = e->shape.make(e->evt, args, j.value("retroactive", false), j.value("emitOnce", false), error);
        if (!m) throw std::runtime_error("event '" + event + "': " + error);
    }
    return m;
}

}  // namespace

// Creates an empty entry when the name is new, which Find treats as absent until its evt is set.
GameEventAssets::Entry& GameEventAssets::entry(const std::string& name) { return library()[name]; }

const GameEventAssets::Entry* GameEventAssets::Find(const std::string& name) {
    auto it = library().find(name);
    return it == library().end() || !it->second.evt ? nullptr : &it->second;
}

// Invalidates every reference from entry() and every pointer from Find().
void GameEventAssets::Clear() { library().clear(); }

// Can be called repeatedly; only the first call registers. A timeline read before any receiver
// exists needs this call made first.
void RegisterGameEventMarkerTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    eng::ui::TimelineAsset::registerMarkerType("GameEventMarker", [](const nlohmann::json& j) {
        auto m = std::make_shared<GameEventMarker>();
        readFlags(*m, j);
        // The event is optional here, unlike in typed markers: without it the marker is still
        // created, with _evt left as constructed.
        if (j.contains("event")) m->_evt = GameEventAssets::Get<GameEvent>(j.at("event").get<std::string>());
        return std::shared_ptr<eng::ui::TimelineMarker>(m);
    });
    // arity is captured by value because the readers run after the loop has ended.
    for (size_t arity = 1; arity <= 4; ++arity)
        eng::ui::TimelineAsset::registerMarkerType("GameEvent" + std::to_string(arity) + "Marker",
                                                   [arity](const nlohmann::json& j) { return typedMarker(j, arity); });
}

GameEventsReceiver::GameEventsReceiver() { RegisterGameEventMarkerTypes(); }
GameEventsReceiver::GameEventsReceiver(const GameEventsReceiver& o) : ComponentT(o) {}

// Notifications of other kinds, and null, fail the cast and are ignored.
void GameEventsReceiver::OnNotify(eng::ui::TimelinePlayer*, eng::ui::INotification* notification, void*) {
    if (auto* signal = dynamic_cast<IGameEventSignal*>(notification)) signal->RaiseEvent();
}

}  // namespace com::Tarvix::GameEvents
