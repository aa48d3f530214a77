/*
 * Tells the layout registry which RateUs members a layout may fill and which handlers its buttons
 * may call.
 */
#include "screens/rate_us_layout.h"

#include "engine/ui/layout_schema.h"
#include "screens/rate_us.h"

void RegisterRateUsLayoutTypes() {
    using eng::ui::Schema;
    // The strings are the keys a layout uses: a member can be renamed without touching layouts as
    // long as its string stays. The loop's keys run from PushedStar1 to PushedStar5.
    eng::ui::LayoutRegistry::instance().add<RateUs>("RateUs", [](Schema<RateUs>& s) {
        s.field("whiteStars", &RateUs::whiteStars)
            .field("yellowStars", &RateUs::yellowStars)
            .field("text1", &RateUs::text1)
            .field("text2", &RateUs::text2)
            .field("text3", &RateUs::text3)
            .field("canvasGroup", &RateUs::canvasGroup)
            .handler("RateGood", &RateUs::RateGood)
            .handler("RateBad", &RateUs::RateBad)
            .handler("Close", &RateUs::Close);
        // A button calls a handler without arguments: one per star.
        for (int n = 1; n <= 5; ++n)
            s.handler("PushedStar" + std::to_string(n),
                      std::function<void(RateUs&)>([n](RateUs& r) { r.PushedStar(n); }));
    });
}
