/*
 * Describes the settings screen, its switches and the small dialogs to the layout registry,
 * pairing text keys with member pointers. The three switches go through one shared helper that
 * builds their keys from a word, while the other types list theirs directly. Keys are assembled or
 * written as plain strings, so a mismatch with a layout is not caught by the compiler.
 */
#include "screens/settings_layout.h"

#include "engine/ui/layout_schema.h"
#include "screens/common_popup.h"
#include "screens/settings.h"
#include "screens/settings_dialogs.h"

namespace {

// The three switches share one shape; their fields carry the name of what they switch.
template <typename C>
void describeSwitch(eng::ui::Schema<C>& s, const std::string& what, const std::string& What) {
    // The word is passed in two spellings because some keys start with it and others have it in
    // the middle. "sound" and "Sound" give btnSound, btnSoundImage, soundOnSprite and
    // soundOffSprite. The caption keys carry no word and are the same for the three switches.
    s.field("btn" + What, &C::button)
        .field("btn" + What + "Image", &C::image)
        .field(what + "OnSprite", &C::onSprite)
        .field(what + "OffSprite", &C::offSprite)
        .field("txtOnText", &C::txtOnText)
        .field("txtOffText", &C::txtOffText);
}

}  // namespace

void RegisterSettingsLayoutTypes() {
    using eng::ui::Schema;
    auto& r = eng::ui::LayoutRegistry::instance();
    r.add<Settings>("Settings", [](Schema<Settings>& s) {
        // The two locTag fields have defaults in the class, so a layout sets them when it wants
        // other string-table tags.
        s.field("logo", &Settings::logo)
            .field("txtAppVersion", &Settings::txtAppVersion)
            .field("locTagSettingsSubject", &Settings::locTagSettingsSubject)
            .field("locTagSettingsContent", &Settings::locTagSettingsContent)
            .handler("OnCloseButtonPressed", &Settings::OnCloseButtonPressed)
            .handler("OnSelectLanguageButtonPressed", &Settings::OnSelectLanguageButtonPressed)
            .handler("OnPrivacyPolicyButtonPressed", &Settings::OnPrivacyPolicyButtonPressed)
            .handler("OnSupportButtonPressed", &Settings::OnSupportButtonPressed)
            .handler("OnResetProgress", &Settings::OnResetProgress)
            .handler("ShareFromSettings", &Settings::ShareFromSettings);
    });
    r.add<SettingsButton>("SettingsButton", [](Schema<SettingsButton>& s) {
        s.handler("OnSettingsButttonPressed", &SettingsButton::OnSettingsButttonPressed);
    });
    // Registered under the concrete class: the shared members come from its ProfileSwitch base,
    // and the helper reaches them through C.
    r.add<SoundButton>("SoundButton", [](Schema<SoundButton>& s) { describeSwitch(s, "sound", "Sound"); });
    r.add<MusicButton>("MusicButton", [](Schema<MusicButton>& s) { describeSwitch(s, "music", "Music"); });
    r.add<NotificationButton>("NotificationButton",
                              [](Schema<NotificationButton>& s) { describeSwitch(s, "notification", "Notification"); });
    r.add<QuitGame>("QuitGame", [](Schema<QuitGame>& s) {
        s.handler("OnYesButtonPressed", &QuitGame::OnYesButtonPressed)
            .handler("OnNoButtonPressed", &QuitGame::OnNoButtonPressed)
            .handler("OnCloseButtonPressed", &QuitGame::OnCloseButtonPressed);
    });
    // This is the component's type name. The back key table in UIController knows the screen as
    // ResetProgressConfirmation, so the two names are not interchangeable.
    r.add<ResetProgressConfirm>("ResetProgressConfirm", [](Schema<ResetProgressConfirm>& s) {
        s.handler("OnYesButtonPressed", &ResetProgressConfirm::OnYesButtonPressed)
            .handler("OnNoButtonPressed", &ResetProgressConfirm::OnNoButtonPressed)
            .handler("OnCloseButtonPressed", &ResetProgressConfirm::OnCloseButtonPressed);
    });
    // Yes, No and Close are separate keys, so a layout can bind whichever buttons its popup has.
    r.add<CommonPopup>("CommonPopup", [](Schema<CommonPopup>& s) {
        s.field("txtTitle", &CommonPopup::txtTitle)
            .field("txtMessage", &CommonPopup::txtMessage)
            .handler("OnYesButtonPressed", &CommonPopup::OnYesButtonPressed)
            .handler("OnNoButtonPressed", &CommonPopup::OnNoButtonPressed)
            .handler("OnCloseButtonPressed", &CommonPopup::OnCloseButtonPressed);
    });
}
