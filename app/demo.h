#pragma once
// The engine's own demo scene (content/Prefabs/UIScreens/Demo.json), shown while no game scene is
// registered (or with --demo): a title, and a button that counts its presses and punches its scale
// when tapped. Objects:
//   Canvas/Title              label "Wordsight"
//   Canvas/PlayButton         the button
//   Canvas/PlayButton/Label   "Play", then "Pressed N"
namespace eng {
class Engine;
class Object;
}  // namespace eng

namespace ws::app {

eng::Object* buildDemoScene(eng::Engine& e);
void registerDemoLayoutTypes();

}  // namespace ws::app
