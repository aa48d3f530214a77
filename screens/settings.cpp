/*
 * Runs the settings screen's buttons, the button that opens it, and the three profile switches. A
 * press first asks the input lock, then plays the click and opens, closes or replaces a screen
 * through UIController's screen pointers. The switches share one template: a press flips the flag
 * in ProfileManager, and the picture changes when the profile's notification comes back to Show.
 * Support and sharing depend on outside parts, a remote address and an installed handler, and both
 * deal with these being absent.
 */
#include "screens/settings.h"

#include <string>

#include "audio/audio_controller.h"
#include "engine/assets/settings.h"
#include "engine/core/log.h"
#include "foundation/ui_extentions.h"
#include "levels/profile_manager.h"
#include "localization/localization_manager.h"
#include "platform/remote_config.h"
#include "platform/urls.h"
#include "puzzle/input_manager.h"
#include "screens/ui_controller.h"

namespace {

// An accepted request closes the lock for the frame, so a press handler must ask once and keep the
// answer; a second request in the same press would be refused.
bool inputAllowed() { return InputManager::Instance()->canInput(0, true); }

void show(eng::Object* screen) {
    if (screen) UIExtentions::Activate(screen);
}

// Shows `screen` in place of the settings; a scene without it keeps the settings open and says so.
void openInstead(eng::Object* settings, eng::Object* screen, const std::string& what) {
    // Tested before the click sound, so a button without a target stays silent and leaves the
    // settings open.
    if (!screen) {
        eng::Log::warning("Settings: there is no " + what + " in this scene; the button does nothing");
        return;
    }
    PlaySettingsClick();
    show(screen);
    UIExtentions::Deactivate(settings);
}

}  // namespace

void PlaySettingsClick() {
    if (AudioController::Exists()) AudioController::Instance()->PlayButtonClickSound();
}

// --- settings screen ---

void Settings::start() {
    // A version setting of 1.4 is shown as "v 1.4".
    if (auto* label = txtAppVersion.get()) label->setText("v " + eng::Settings::getString("version"));
}

void Settings::OnCloseButtonPressed() {
    if (!inputAllowed()) return;
    PlaySettingsClick();
    UIExtentions::Deactivate(object());
}

void Settings::OnSelectLanguageButtonPressed() {
    if (!inputAllowed()) return;
    openInstead(object(), UIController::Instance()->selectLanguageScreen, "language picker");
}

void Settings::OnPrivacyPolicyButtonPressed() {
    if (!inputAllowed()) return;
    openInstead(object(), UIController::Instance()->privacyPolicyScreen, "privacy policy screen");
}

void Settings::OnSupportButtonPressed() {
    if (!inputAllowed()) return;
    PlaySettingsClick();
    const std::string url = platform::firebase::RemoteConfig::DefaultInstance().GetValue("info_url").StringValue();
    if (url.empty()) eng::Log::warning("Settings: no support address (remote value \"info_url\" is empty)");
    // Refused addresses (not http, https or mailto) are logged by the opener. A player left without
    // a way to reach us is told the address instead.
    auto outcome = url.empty() ? platform::urls::Outcome::Refused : platform::urls::open(url);
    if (outcome == platform::urls::Outcome::Refused || outcome == platform::urls::Outcome::Failed) {
        auto* loc = LocalizationManager::Instance();
        // A missing manager or tag gives an empty string, and the popup is still requested.
        std::string title = loc ? loc->GetLocalizedTextForTag("txtContact").value_or("") : "";
        std::string text = loc ? loc->GetLocalizedTextForTag("txtSupportUnavailable").value_or("") : "";
        const std::string address = eng::Settings::getString("supportEmail", "");
        // The placeholder is 9 characters long, braces included. With the address HELP, "Write to
        // {address}!" is found at 9 and becomes "Write to HELP!". The first occurrence is
        // replaced; a text without one stays as it is.
        if (auto at = text.find("{address}"); at != std::string::npos) text.replace(at, 9, address);
        UIController::Instance()->ShowMessage(title, text);
    }
}

void Settings::OnResetProgress() {
    if (!inputAllowed()) return;
    PlaySettingsClick();
    // The settings are not closed here: the confirmation opens while they remain active.
    show(UIController::Instance()->resetProgressConfirm);
}

void Settings::ShareFromSettings() {
    if (!inputAllowed()) return;
    // Checked before the click, so a press without a share handler makes no sound.
    if (!shareHandler) {
        eng::Log::warning("Settings: sharing is not available in this build");
        return;
    }
    PlaySettingsClick();
    shareHandler(*this);
}

void SettingsButton::OnSettingsButttonPressed() {
    if (!inputAllowed()) return;
    PlaySettingsClick();
    show(UIController::Instance()->settingScreen);
}

// --- switches ---

template <typename Self>
void ProfileSwitch<Self>::start() {
    // The handler captures nothing and does not redraw. It flips the profile flag, and the switch
    // follows through the subscription made in onEnable, the same way it follows toggles made
    // elsewhere.
    if (auto* b = button.get())
        click_.id = b->onClick.add([] {
            if (!inputAllowed()) return;
            Self::Toggle();
            // After the toggle: switching sound off is already silent, switching it on is heard.
            PlaySettingsClick();
        });
}

template <typename Self>
void ProfileSwitch<Self>::onEnable() {
    status_.id = Self::Changed().add([this](bool on) { Show(on); });
    // Changes made while the switch was disabled were not heard, so the present flag is read again
    // at this point.
    Show(Self::Current());
}

template <typename Self>
void ProfileSwitch<Self>::onDisable() {
    Self::Changed().remove(status_.id);
    status_.id = 0;
}

// The click handler is added in start and stays through disabling, unlike the status subscription,
// so it is removed here. A zero id means start added none.
template <typename Self>
void ProfileSwitch<Self>::onDestroy() {
    if (auto* b = button.get(); b && click_.id) b->onClick.remove(click_.id);
    click_.id = 0;
}

template <typename Self>
void ProfileSwitch<Self>::Show(bool on) {
    if (auto* img = image.get()) img->setSprite(on ? onSprite : offSprite);
    if (txtOnText) txtOnText->setActive(on);
    if (txtOffText) txtOffText->setActive(!on);
}

// The template's method bodies live in this source file, so the code for other files comes from
// these instantiations. A new switch type needs its own line here.
template class ProfileSwitch<SoundButton>;
template class ProfileSwitch<MusicButton>;
template class ProfileSwitch<NotificationButton>;

// Current, Changed and Toggle are what ProfileSwitch requires of its Self type. They must refer to
// the same flag, or a press would change one setting while the picture follows another.
bool SoundButton::Current() { return ProfileManager::Instance()->isSoundEnabled; }
eng::Notification<bool>& SoundButton::Changed() { return ProfileManager::OnSoundStatusChangedEvent; }
void SoundButton::Toggle() { ProfileManager::Instance()->ToggleSoundStatus(); }

bool MusicButton::Current() { return ProfileManager::Instance()->isMusicEnabled; }
eng::Notification<bool>& MusicButton::Changed() { return ProfileManager::OnMusicStatusChangedEvent; }
void MusicButton::Toggle() { ProfileManager::Instance()->ToggleMusicStatus(); }

bool NotificationButton::Current() { return ProfileManager::Instance()->isNotificationEnabled; }
eng::Notification<bool>& NotificationButton::Changed() { return ProfileManager::OnNotificationStatusChangedEvent; }
void NotificationButton::Toggle() { ProfileManager::Instance()->ToggleNotificationStatus(); }
