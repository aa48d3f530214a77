#include "app/scene_services.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <sstream>

#include "app/cli.h"
#include "engine/assets/settings.h"
#include "engine/core/engine.h"
#include "engine/store/key_value_store.h"
#include "events/game_event_handle.h"
#include "services/constent_form_ant.h"
#include "services/session_manager.h"

namespace ws::app {

using namespace eng;

namespace {

// Activates an object the first time the event is raised, then lets go of the event.
class ActivateOnEvent : public ComponentT<ActivateOnEvent> {
public:
    com::Tarvix::GameEvents::GameEventHandle evt;
    Ref<Object> target;

    void listen() { evt.AddEventListener(this, &ActivateOnEvent::Raised); }
    void Raised() {
        evt.RemoveEventListener(this, &ActivateOnEvent::Raised);
        if (target) target->setActive(true);
    }
    void onDestroy() override {
        if (evt.listeners > 0) evt.RemoveEventListener(this, &ActivateOnEvent::Raised);
    }
};

// "2024-02-14T23:59:40", local time; nothing when not given or not such a text.
std::optional<DateTimeText::TimePoint> headlessStart() {
    std::string text = Settings::getString("sessions.headlessStart", "");
    if (text.empty()) return std::nullopt;
    std::tm tm{};
    std::istringstream in(text);
    in >> std::get_time(&tm, "%Y-%m-%dT%H:%M:%S");
    if (in.fail()) {
        Log::warning("sessions.headlessStart \"" + text + "\" is not a local time like 2024-02-14T10:00:00; ignored");
        return std::nullopt;
    }
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    return DateTimeText::TimePoint(std::chrono::seconds(t));
}

}  // namespace

PlatformServices buildPlatformServices(Object* services, const Options& options,
                                       std::shared_ptr<com::Tarvix::GameEvents::GameEvent> privacyAccepted) {
    PlatformServices out;
    Engine& e = engine();

    Object* sessions = e.createObject("Sessions", services);
    out.sessions = sessions->addComponent<SessionManager>();
    if (options.headless) {
        // Headless time is the engine's exact clock: the start plus the game time since.
        auto start = headlessStart().value_or(
            std::chrono::time_point_cast<DateTimeText::Ticks>(std::chrono::system_clock::now()));
        double at = e.time().unscaledTime;
        out.sessions->clock = [start, at] {
            double s = engine().time().unscaledTime - at;
            return start + DateTimeText::Ticks(std::llround(s * 1e7));
        };
    }

    Object* consent = e.createObject("ConsentForm", services);
    consent->setActive(false);
    out.consent = consent->addComponent<ConstentFormAnt>();
    out.consent->seCargaAuto = true;
    // The consent form waits for the privacy notice: it never covers it.
    if (KeyValueStore::prefs().getInt("privacyOK", 0) == 1) {
        consent->setActive(true);
    } else {
        auto* gate = consent->parent()->addComponent<ActivateOnEvent>();
        gate->evt._Event = std::move(privacyAccepted);
        gate->target.reset(consent);
        gate->listen();
    }
    return out;
}

}  // namespace ws::app
