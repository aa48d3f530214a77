#pragma once
// The home screen, from its layout file (content/Prefabs/UIScreens/HomeScreen.json).
namespace eng {
class Object;
}

namespace ws::app {

eng::Object* buildHomeScreen(eng::Object* canvas);

}  // namespace ws::app
