/*
 * Connects sharing and cross-promotion to their screens. It sets the settings screen's share
 * handler, stores the more-games screen with its list on the controller, and installs the share
 * panel as the sheet that receives share requests.
 */
#include "app/scene_share.h"

#include "app/layout_types.h"
#include "engine/core/log.h"
#include "engine/ui/layout.h"
#include "platform/share.h"
#include "screens/settings.h"
#include "screens/ui_controller.h"
#include "services/crosspromo_asset.h"
#include "services/more_games.h"
#include "services/share_panel.h"
#include "services/take_screenshot.h"

namespace ws::app {

void buildShareScreens(eng::Object* canvas, UIController& ui, std::shared_ptr<CrosspromoAsset> crosspromo) {
    registerLayoutTypes();
    // The settings screen shares its fixed picture the way the game screen's open share does.
    Settings::shareHandler = [](Settings& s) { ShareLogo(s.logo, s.locTagSettingsSubject, s.locTagSettingsContent); };
    if (eng::Object* games = eng::ui::instantiateLayout("Prefabs/UIScreens/MoreGames", canvas)) {
        ui.moreGamesScreen = games;
        // The list is moved out of the parameter here, so nothing further down may use
        // `crosspromo`.
        if (auto* screen = games->getComponent<MoreGamesScreen>()) screen->crosspromoAsset = std::move(crosspromo);
    } else {
        eng::Log::error("The more-games screen cannot be built: its layout file is missing");
    }
    eng::Object* panel = eng::ui::instantiateLayout("Prefabs/UIScreens/SharePanel", canvas);
    SharePanel* sheet = panel ? panel->getComponent<SharePanel>() : nullptr;
    if (!sheet) {
        eng::Log::error("The share panel cannot be built: its layout file is missing; shares are only logged");
        return;
    }
    // The callback lives on after this function and may outlast the panel, so it holds a Ref and
    // checks it at each share.
    eng::Ref<SharePanel> ref(sheet);
    platform::share::setSheet([ref](const platform::share::ShareRequest& r) {
        if (SharePanel* p = ref.get()) p->Show(r);
    });
}

}  // namespace ws::app
