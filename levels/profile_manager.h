#pragma once
// The player's switches (sound, music, notifications) and the rate-us bookkeeping.
#include "engine/core/notification.h"
#include "foundation/singleton.h"

class ProfileManager : public Singleton<ProfileManager> {
public:
    bool isSoundEnabled = true;
    bool isMusicEnabled = true;
    bool isNotificationEnabled = true;
    int rateUsWonCount = 12;
    // Levels won since start or since the rate-us dialog was last offered; never persisted.
    static inline int levelsWon = 0;

    static inline eng::Notification<bool> OnSoundStatusChangedEvent;
    static inline eng::Notification<bool> OnMusicStatusChangedEvent;
    static inline eng::Notification<bool> OnNotificationStatusChangedEvent;

    // Persisted keys; each switch key stores 1 when the switch is off, so an absent key means on.
    static constexpr const char* kSoundKey = "isSoundEnabled";
    static constexpr const char* kMusicKey = "isMusicEnabled";
    static constexpr const char* kNotificationKey = "isNotificationEnabled";
    static constexpr const char* kRateUsViewedKey = "rateUsViewed";

    void onEnable() override {
        // A duplicate removing itself at creation must not announce the switches a second time.
        if (!object()->destroyed()) initProfileStatus();
    }

    void initProfileStatus();
    void ToggleSoundStatus();
    void ToggleMusicStatus();
    void ToggleNotificationStatus();
    void AddWonLevel() { ++levelsWon; }
    bool DoShowRateUs() const;
    void SetRateUsShown() { levelsWon = 0; }
    void SetRated();
};
