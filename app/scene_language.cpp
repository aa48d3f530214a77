/*
 * Instantiates the language picker's layout under the canvas, then both stores the result on the
 * screen controller and returns it.
 */
#include "app/scene_language.h"

#include "app/layout_types.h"
#include "engine/core/log.h"
#include "engine/ui/layout.h"
#include "screens/ui_controller.h"

namespace ws::app {

eng::Object* buildLanguageScreen(eng::Object* canvas, UIController& ui) {
    registerLayoutTypes();
    ui.selectLanguageScreen = eng::ui::instantiateLayout("Prefabs/UIScreens/SelectLanguage", canvas);
    // By now the controller's field holds null, and the caller gets null too.
    if (!ui.selectLanguageScreen)
        eng::Log::error("The SelectLanguage screen cannot be built: its layout file is missing");
    return ui.selectLanguageScreen;
}

}  // namespace ws::app
