#pragma once
// The settings screen ("Settings"): the sound, music and notification switches, the version line,
// and the ways to the language picker, the privacy policy, support, sharing and the progress reset.
// Every button asks the input lock first and does nothing when it is closed.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/notification.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

namespace eng {
struct Sprite;
}

class Settings : public eng::ComponentT<Settings> {
public:
    // The picture the share button sends.
    std::shared_ptr<eng::Sprite> logo;
    // The version line ("v " + the version setting); may be absent.
    eng::Ref<eng::ui::Label> txtAppVersion;
    // String-table tags of the shared subject and text.
    std::string locTagSettingsSubject = "txtSettingsSubject";
    std::string locTagSettingsContent = "txtSettingsContent";

    // The share pipeline, set by whoever builds it. ShareFromSettings has already asked the input
    // lock when it calls this, so the handler must not ask again (the lock is closed for the frame).
    static inline std::function<void(Settings&)> shareHandler;

    void start() override;

    void OnCloseButtonPressed();
    void OnSelectLanguageButtonPressed();
    void OnPrivacyPolicyButtonPressed();
    void OnSupportButtonPressed();
    void OnResetProgress();
    void ShareFromSettings();

    void remap(const eng::CloneMap& m) override { m.remap(txtAppVersion); }
};

// On a button of another screen (home): opens the settings screen.
class SettingsButton : public eng::ComponentT<SettingsButton> {
public:
    void OnSettingsButttonPressed();
};

// One on/off switch of the player profile: the picture and the caption follow the profile's flag
// while the switch is shown, including toggles made elsewhere; a press flips the flag. The three
// switches differ only in which flag, notification and toggle they use.
template <typename Self>
class ProfileSwitch : public eng::ComponentT<Self> {
public:
    eng::Ref<eng::ui::Button> button;
    eng::Ref<eng::ui::Image> image;
    std::shared_ptr<eng::Sprite> onSprite;
    std::shared_ptr<eng::Sprite> offSprite;
    // Captions for on and off; exactly one is shown. Either may be absent.
    eng::Object* txtOnText = nullptr;
    eng::Object* txtOffText = nullptr;

    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    // Shows a state: the on or off picture and caption.
    void Show(bool on);

    void remap(const eng::CloneMap& m) override {
        m.remap(button);
        m.remap(image);
        m.remap(txtOnText);
        m.remap(txtOffText);
    }

private:
    // A copy of the component starts without the original's handlers.
    struct Token {
        eng::NotificationToken id = 0;
        Token() = default;
        Token(const Token&) {}
        Token& operator=(const Token&) { return *this; }
    };
    Token click_;
    Token status_;
};

class SoundButton : public ProfileSwitch<SoundButton> {
public:
    static bool Current();
    static eng::Notification<bool>& Changed();
    static void Toggle();
    void initSoundStatus() { Show(Current()); }
    void OnSoundStatusChanged(bool isSoundEnabled) { Show(isSoundEnabled); }
};

class MusicButton : public ProfileSwitch<MusicButton> {
public:
    static bool Current();
    static eng::Notification<bool>& Changed();
    static void Toggle();
    void initMusicStatus() { Show(Current()); }
    void OnMusicStatusChanged(bool isMusicEnabled) { Show(isMusicEnabled); }
};

class NotificationButton : public ProfileSwitch<NotificationButton> {
public:
    static bool Current();
    static eng::Notification<bool>& Changed();
    static void Toggle();
    void initNotificationStatus() { Show(Current()); }
    void OnNotificationStatusChanged(bool isNotificationEnabled) { Show(isNotificationEnabled); }
};

// Plays the button click through the sound effects (silent while sound is off).
void PlaySettingsClick();
