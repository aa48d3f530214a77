/*
 * Tells the layout loader which fields and button handlers of the privacy notice, the overlay and
 * the banner control a layout may name. The strings are the keys that layouts use, so renaming one
 * here means changing the layouts as well.
 */
#include "services/services_layout.h"

#include "engine/ui/layout_schema.h"
#include "events/game_event_caller.h"
#include "puzzle/input_manager.h"
#include "services/banner_control.h"
#include "services/privacy_policy.h"

void RegisterServiceLayoutTypes() {
    using com::Tarvix::GameEvents::GameEventCaller;
    using eng::ui::Schema;
    auto& r = eng::ui::LayoutRegistry::instance();
    r.add<PrivacyPolicy>("PrivacyPolicy", [](Schema<PrivacyPolicy>& s) {
        s.field("confirmDecline", &PrivacyPolicy::confirmDecline)
            .handler("OnCloseButtonPressed", &PrivacyPolicy::OnCloseButtonPressed)
            .handler("OnDecline", &PrivacyPolicy::OnDecline)
            .handler("OnPrivacyLinkPressed", &PrivacyPolicy::OnPrivacyLinkPressed)
            .handler("OnDeclineConfirmed", &PrivacyPolicy::OnDeclineConfirmed)
            .handler("OnDeclineCancelled", &PrivacyPolicy::OnDeclineCancelled)
            // Accept raises the privacy-accepted event of the event caller on the notice.
            .handler("OnAcceptButtonPressed", [](PrivacyPolicy& p) {
                if (!InputManager::Instance()->canInput(0, true)) return;
                // Accepting only raises the event; nothing is stored here. Desaparece notices it
                // once its preference key holds 1. A notice without a caller ignores the tap.
                if (auto* caller = p.object()->getComponentInChildren<GameEventCaller>(true)) caller->Raise();
            });
    });
    // Only the authored values are offered; timer, empiezaTiempo and the other running state stay
    // with the component.
    r.add<Desaparece>("Desaparece", [](Schema<Desaparece>& s) {
        s.field("objetoDesaparece", &Desaparece::objetoDesaparece)
            .field("tiempoDesaparece", &Desaparece::tiempoDesaparece)
            .field("colorA", &Desaparece::colorA)
            .field("colorB", &Desaparece::colorB);
    });
    // An empty setup registers the type by name without fields or handlers.
    r.add<GameEventCaller>("GameEventCaller", {});
    r.add<BannerControl>("BannerControl", [](Schema<BannerControl>& s) {
        s.field("doShowBannerWhenShown", &BannerControl::doShowBannerWhenShown)
            .field("doShowBannerWhenHidden", &BannerControl::doShowBannerWhenHidden);
    });
}
