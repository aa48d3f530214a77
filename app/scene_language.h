#pragma once
// The language picker, from its layout file (content/Prefabs/UIScreens/SelectLanguage.json).
namespace eng {
class Object;
}
class UIController;

namespace ws::app {

// Hidden, registered with the screen controller as its language picker.
eng::Object* buildLanguageScreen(eng::Object* canvas, UIController& ui);

}  // namespace ws::app
