#include "app/scene_home.h"

#include "app/layout_types.h"
#include "engine/ui/layout.h"

namespace ws::app {

eng::Object* buildHomeScreen(eng::Object* canvas) {
    registerLayoutTypes();
    return eng::ui::instantiateLayout("Prefabs/UIScreens/HomeScreen", canvas);
}

}  // namespace ws::app
