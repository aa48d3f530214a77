#pragma once
// The settings screen and its dialogs (quit, reset progress, message popup), from their layout
// files, handed to the screen controller.
namespace eng {
class Object;
}
class UIController;

namespace ws::app {

// Builds them under `canvas`, hidden, and sets them on `ui`.
void buildSettingsScreens(eng::Object* canvas, UIController& ui);

}  // namespace ws::app
