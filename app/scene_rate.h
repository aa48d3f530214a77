#pragma once
// The rate-us dialog (content/Prefabs/UIScreens/RateUs.json), handed to the screen controller, and
// the in-app review prompt among the services.
namespace eng {
class Object;
}
class UIController;

namespace ws::app {

// Builds the dialog under `canvas`, hidden, with the store address of the settings, sets it on
// `ui`, and adds the review prompt to `services`.
void buildRatingPrompts(eng::Object* canvas, eng::Object* services, UIController& ui);

}  // namespace ws::app
