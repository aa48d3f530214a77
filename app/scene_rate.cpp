/*
 * Loads the rating dialog, gives it its store address, publishes it to the screen controller, and
 * adds the review service.
 */
#include "app/scene_rate.h"

#include "app/layout_types.h"
#include "engine/assets/settings.h"
#include "engine/core/log.h"
#include "engine/ui/layout.h"
#include "screens/rate_us.h"
#include "screens/ui_controller.h"
#include "services/app_review.h"

namespace ws::app {

void buildRatingPrompts(eng::Object* canvas, eng::Object* services, UIController& ui) {
    registerLayoutTypes();
    eng::Object* rate = eng::ui::instantiateLayout("Prefabs/UIScreens/RateUs", canvas);
    auto* dialog = rate ? rate->getComponent<RateUs>() : nullptr;
    // A layout that loads without a RateUs component fails here too, and `ui.rateUsScreen` then
    // keeps its earlier value.
    if (dialog) {
        dialog->SetStoreUrl(eng::Settings::getString("storeUrl", ""));
        ui.rateUsScreen = rate;
    } else {
        // Without it the level-complete screen simply goes on to the next level.
        eng::Log::error("The rate-us dialog cannot be built: its layout file is missing or broken");
    }
    // Does not depend on the dialog having been built.
    if (services) services->addComponent<AppReview>();
}

}  // namespace ws::app
