#pragma once
// Scene pieces of the platform services that need no screen of their own: the consent form
// (started once the first-run privacy notice has been accepted, so it never covers it) and the
// session counter.
#include <memory>

#include "events/game_event.h"

namespace eng {
class Object;
}
class ConstentFormAnt;
class SessionManager;

namespace ws::app {

struct Options;

struct PlatformServices {
    ConstentFormAnt* consent = nullptr;
    SessionManager* sessions = nullptr;
};

// Adds "ConsentForm" and "Sessions" below `services`. The consent request starts at once when the
// privacy notice was accepted on an earlier run, else when `privacyAccepted` is raised.
PlatformServices buildPlatformServices(eng::Object* services, const Options& options,
                                       std::shared_ptr<com::Tarvix::GameEvents::GameEvent> privacyAccepted);

}  // namespace ws::app
