#include "app/layout_types.h"

#include <atomic>
#include <mutex>

#include "app/demo.h"
#include "coins/coins_layout.h"
#include "engine/core/threads.h"
#include "engine/ui/layout.h"
#include "events/events_layout.h"
#include "localization/localization_layout.h"
#include "platform/ads.h"
#include "platform/consent.h"
#include "platform/review.h"
#include "puzzle/puzzle_layout.h"
#include "screens/decorative.h"
#include "screens/language_layout.h"
#include "screens/rate_us_layout.h"
#include "screens/screens_layout.h"
#include "screens/settings_layout.h"
#include "services/services_layout.h"
#include "services/share_layout.h"

namespace ws::app {

void registerLayoutTypes() {
    // Once, whichever thread comes first: the layout workers register them at start-up while the
    // main thread opens the window, and the main thread's first screen waits here until it is done.
    static std::once_flag once;
    static std::atomic<int> stage{0};  // 1 under way, 2 done
    if (stage.load() == 1) eng::threads::spinUntil([] { return stage.load() == 2; });
    std::call_once(once, [] {
        stage = 1;
        RegisterLocalizationLayoutTypes();
        RegisterPuzzleLayoutTypes();
        RegisterScreenLayoutTypes();
        RegisterRateUsLayoutTypes();
        RegisterLanguageLayoutTypes();
        RegisterSettingsLayoutTypes();
        RegisterServiceLayoutTypes();
        RegisterShareLayoutTypes();
        RegisterEventLayoutTypes();
        RegisterDecorativeLayoutTypes();
        RegisterCoinLayoutTypes();
        platform::ads::RegisterLayoutTypes();
        platform::consent::RegisterLayoutTypes();
        platform::review::RegisterLayoutTypes();
        registerDemoLayoutTypes();
        eng::ui::installLayoutTemplates();
        stage = 2;
    });
}

}  // namespace ws::app
