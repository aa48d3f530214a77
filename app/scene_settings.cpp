/*
 * Loads the settings screen and its dialogs from a table that pairs each layout name with the
 * controller field to fill.
 */
#include "app/scene_settings.h"

#include <string>

#include "app/layout_types.h"
#include "engine/core/log.h"
#include "engine/ui/layout.h"
#include "screens/ui_controller.h"

namespace ws::app {

void buildSettingsScreens(eng::Object* canvas, UIController& ui) {
    registerLayoutTypes();
    struct Screen {
        const char* file;
        eng::Object* UIController::*field;
    };
    // Bottom to top: a dialog opened from the settings screen lies above it.
    static const Screen screens[] = {
        {"Settings", &UIController::settingScreen},
        {"ResetProgressConfirmation", &UIController::resetProgressConfirm},
        {"QuitGame", &UIController::quitGameScreen},
        {"CommonPopup", &UIController::commonPopup},
    };
    for (const Screen& s : screens) {
        eng::Object* o = eng::ui::instantiateLayout(std::string("Prefabs/UIScreens/") + s.file, canvas);
        if (!o) eng::Log::error(std::string("The ") + s.file + " screen cannot be built: its layout file is missing");
        // `field` is a pointer to member, so the first row writes `ui.settingScreen`. A failed
        // load stores null and the loop goes on, so one missing file does not hold back the
        // others.
        ui.*s.field = o;
    }
}

}  // namespace ws::app
