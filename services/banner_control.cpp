/*
 * Relays a screen's banner wishes to the ad controller behind a privacy gate. awake sets the gate
 * from the stored value, enabling and disabling go through apply, and update polls the store until
 * acceptance arrives.
 */
#include "services/banner_control.h"

#include "engine/store/key_value_store.h"
#include "services/ad_manager.h"

namespace {
int privacyValue() { return eng::KeyValueStore::prefs().getInt(BannerControl::kPrivacyKey, 0); }

// The controller, except while the scene is being torn down (no new objects then).
AdManager* ads() {
    if (!eng::Engine::hasCurrent() || eng::engine().quitting()) return nullptr;
    return AdManager::Instance();
}
}  // namespace

void BannerControl::awake() {
    int stored = privacyValue();
    if (stored == 1 && !puede) {
        puede = true;
    } else if (stored == 0 && puede) {
        puede = false;
    }
}

void BannerControl::apply(bool show) {
    AdManager* a = ads();
    if (!a) return;
    // Hiding passes whatever the gate says; only showing waits for puede.
    if (!show) {
        a->HideBanner();
    } else if (puede) {
        a->ShowBanner();
    }
}

void BannerControl::onEnable() { apply(doShowBannerWhenShown); }

void BannerControl::onDisable() { apply(doShowBannerWhenHidden); }

void BannerControl::update() {
    // A request to show made while the gate was closed was dropped, so the screen's wish is
    // applied again once the stored value is 1.
    if (puede || privacyValue() != 1) return;
    if (AdManager* a = ads()) {
        if (doShowBannerWhenShown)
            a->ShowBanner();
        else
            a->HideBanner();
    }
    puede = true;
}
