/*
 * Instantiates three popups under the canvas and gives the same pointers to both the controller
 * and the caller.
 */
#include "app/scene_dialogs.h"

#include "app/layout_types.h"
#include "engine/core/log.h"
#include "engine/ui/layout.h"
#include "screens/ui_controller.h"

namespace ws::app {

HintDialogs buildHintDialogs(eng::Object* canvas, UIController& ui) {
    registerLayoutTypes();
    HintDialogs d;
    d.revealLetter = eng::ui::instantiateLayout("Prefabs/UIScreens/RevealCharacterPopup", canvas);
    d.removeLetters = eng::ui::instantiateLayout("Prefabs/UIScreens/RemoveLettersPopup", canvas);
    d.getMoreCoins = eng::ui::instantiateLayout("Prefabs/UIScreens/GetMoreCoins", canvas);
    // One missing file is enough to log this, but the build goes on: the dialogs that did load are
    // still handed over, and the missing one's pointer is null.
    if (!d.revealLetter || !d.removeLetters || !d.getMoreCoins)
        eng::Log::error(
            "The hint dialogs cannot be built: their layout files are missing; the hint buttons do nothing");
    ui.revealLetterPopup = d.revealLetter;
    ui.removeLettersPopup = d.removeLetters;
    ui.getMoreCoinsPopup = d.getMoreCoins;
    return d;
}

}  // namespace ws::app
