#pragma once
// The home screen and the episode and level lists, from their layout files
// (content/Prefabs/UIScreens/HomeScreen.json, EpisodeScreen.json, LevelScreen.json).
namespace eng {
class Object;
}
class UIController;

namespace ws::app {

inline constexpr const char* kHomeLayout = "Prefabs/UIScreens/HomeScreen";

eng::Object* buildHomeScreen(eng::Object* canvas);
// The episode list and the level list, both hidden, registered with the screen controller.
void buildEpisodeScreens(eng::Object* canvas, UIController& ui);

}  // namespace ws::app
