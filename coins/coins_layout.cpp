/*
 * Ties the names used in layout data to the two coin components and their reference fields, so the
 * strings here must match those in the layouts.
 */
#include "coins/coins_layout.h"

#include "coins/coin_balance.h"
#include "engine/ui/layout_schema.h"

void RegisterCoinLayoutTypes() {
    using eng::ui::Schema;
    auto& r = eng::ui::LayoutRegistry::instance();
    r.add<CoinBalance>("CoinBalance", [](Schema<CoinBalance>& s) {
        s.field("txtCoinBalance", &CoinBalance::txtCoinBalance).field("coinParticle", &CoinBalance::coinParticle);
    });
    r.add<VideoRewardButton>("VideoRewardButton",
                             [](Schema<VideoRewardButton>& s) { s.field("_btn", &VideoRewardButton::_btn); });
}
