#pragma once
// Scene pieces of the start-up: the forced first-run privacy screen, the privacy screen opened from
// the settings and the fading overlay (layout files in content/Prefabs/UIScreens/), and the
// start-up object wired to them.
#include <memory>

#include "events/game_event.h"

namespace eng {
class Object;
}
class FirstStart;
class CrosspromoAsset;
struct LevelInfo;

namespace ws::app {

eng::Object* buildForcedPrivacyScreen(eng::Object* canvas,
                                      std::shared_ptr<com::Tarvix::GameEvents::GameEvent> privacyAccepted);
eng::Object* buildPrivacyPolicyScreen(eng::Object* canvas);
eng::Object* buildFadeOverlay(eng::Object* canvas);

struct StartupWiring {
    eng::Object* forcedPrivacyScreen = nullptr;
    eng::Object* homeScreen = nullptr;
    std::shared_ptr<com::Tarvix::GameEvents::GameEvent> privacyAccepted;
    std::shared_ptr<CrosspromoAsset> crosspromo;
    std::shared_ptr<LevelInfo> levels;  // the episode the remote re-ordering rewrites
};

// The "FirstStart" object under `parent` (a root object when null), wired and then made active,
// which starts the privacy gate and the remote configuration.
FirstStart* buildFirstStart(eng::Object* parent, const StartupWiring& wiring);

}  // namespace ws::app
