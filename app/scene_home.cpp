/*
 * Instantiates the home, episode and level screens, registering the component types before each
 * build. The home screen is returned for the caller to store; the other two are set on the
 * controller here.
 */
#include "app/scene_home.h"

#include "app/layout_types.h"
#include "engine/ui/layout.h"
#include "screens/ui_controller.h"

namespace ws::app {

eng::Object* buildHomeScreen(eng::Object* canvas) {
    registerLayoutTypes();
    return eng::ui::instantiateLayout(kHomeLayout, canvas);
}

void buildEpisodeScreens(eng::Object* canvas, UIController& ui) {
    registerLayoutTypes();
    ui.episodeScreen = eng::ui::instantiateLayout("Prefabs/UIScreens/EpisodeScreen", canvas);
    ui.levelScreen = eng::ui::instantiateLayout("Prefabs/UIScreens/LevelScreen", canvas);
}

}  // namespace ws::app
