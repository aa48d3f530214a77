#pragma once
// Placed on a screen: asks for the banner to be shown or hidden when the screen is shown or hidden,
// and only once the privacy terms have been accepted.
#include "engine/core/engine.h"

class BannerControl : public eng::ComponentT<BannerControl> {
public:
    static constexpr const char* kPrivacyKey = "privacyOK";

    bool doShowBannerWhenShown = false;   // authored per screen
    bool doShowBannerWhenHidden = false;  // authored per screen
    bool puede = false;                   // the privacy gate has been passed

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    void apply(bool show);
};
