/*
 * Builds the start-up pieces: three layout screens, and the FirstStart object that is given its
 * screens, event and content before it is allowed to run. The privacy event handed to the forced
 * screen and to FirstStart must be the same one, or accepting the notice would not reach
 * FirstStart.
 */
#include "app/scene_startup.h"

#include <string>

#include "app/layout_types.h"
#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "events/game_event_caller.h"
#include "services/first_start.h"

namespace ws::app {

using namespace eng;

Object* buildForcedPrivacyScreen(Object* canvas, std::shared_ptr<com::Tarvix::GameEvents::GameEvent> privacyAccepted) {
    registerLayoutTypes();
    Object* screen = ui::instantiateLayout("Prefabs/UIScreens/ForcedPrivacyPolicy", canvas);
    // The layout may be missing, so the caller has to cope with null.
    if (!screen) return nullptr;
    // The event is the scene's, shared with the start-up object: the layout cannot name it.
    if (auto* caller = screen->getComponentInChildren<com::Tarvix::GameEvents::GameEventCaller>(true))
        caller->_gameEvent = std::move(privacyAccepted);
    return screen;
}

Object* buildPrivacyPolicyScreen(Object* canvas) {
    registerLayoutTypes();
    return ui::instantiateLayout("Prefabs/UIScreens/PrivacyPolicy", canvas);
}

Object* buildFadeOverlay(Object* canvas) {
    registerLayoutTypes();
    return ui::instantiateLayout("Prefabs/UIScreens/FadeOverlay", canvas);
}

FirstStart* buildFirstStart(Object* parent, const StartupWiring& wiring) {
    Object* o = engine().createObject("FirstStart", parent);
    // Switched off before the component is added, so that FirstStart does not begin with its
    // fields still unset. The activation has to stay the last step.
    o->setActive(false);
    auto* fs = o->addComponent<FirstStart>();
    fs->forcedPrivacyPolicyScreen.reset(wiring.forcedPrivacyScreen);
    fs->homeScreen.reset(wiring.homeScreen);
    fs->PrivacyAcceptedEvt._Event = wiring.privacyAccepted;
    fs->crosspromo = wiring.crosspromo;
    fs->lvlContent = wiring.levels;
    o->setActive(true);
    return fs;
}

}  // namespace ws::app
