/*
 * Keeps the player's switches in step with the preference store and tells listeners about them.
 * Start-up reads the stored values into the fields, and each toggle updates field, store and
 * listeners in that order.
 */
#include "levels/profile_manager.h"

#include "engine/store/key_value_store.h"

namespace {

bool readSwitch(const char* key) { return eng::KeyValueStore::prefs().getInt(key, 0) == 0; }

void toggle(bool& field, const char* key, eng::Notification<bool>& changed, bool flushNow, const char* logName) {
    bool old = field;
    field = !old;
    // The store holds the inverse of the field, which is the old value: turning sound off has old
    // = true and stores 1, which readSwitch later turns into false.
    eng::KeyValueStore::prefs().setInt(key, old ? 1 : 0);
    if (flushNow) eng::KeyValueStore::prefs().flush();
    changed.raise(field);
    eng::Log::info(logName);
}

}  // namespace

void ProfileManager::initProfileStatus() {
    isSoundEnabled = readSwitch(kSoundKey);
    isMusicEnabled = readSwitch(kMusicKey);
    isNotificationEnabled = readSwitch(kNotificationKey);
    // Only switches that are off are announced; the fields start as true.
    if (!isSoundEnabled) OnSoundStatusChangedEvent.raise(false);
    if (!isMusicEnabled) OnMusicStatusChangedEvent.raise(false);
    if (!isNotificationEnabled) OnNotificationStatusChangedEvent.raise(false);
    eng::Log::info("initProfileStatus");
}

void ProfileManager::ToggleSoundStatus() {
    toggle(isSoundEnabled, kSoundKey, OnSoundStatusChangedEvent, false, "ToggleSoundStatus");
}

void ProfileManager::ToggleMusicStatus() {
    toggle(isMusicEnabled, kMusicKey, OnMusicStatusChangedEvent, false, "ToggleMusicStatus");
}

void ProfileManager::ToggleNotificationStatus() {
    toggle(isNotificationEnabled, kNotificationKey, OnNotificationStatusChangedEvent, true, "ToggleNotificationStatus");
}

bool ProfileManager::DoShowRateUs() const {
    // Once rated, the win count no longer matters. Otherwise the 12th win, by default, makes this
    // true until SetRateUsShown resets the count.
    if (eng::KeyValueStore::prefs().getInt(kRateUsViewedKey, 0) == 1) return false;
    return levelsWon >= rateUsWonCount;
}

void ProfileManager::SetRated() { eng::KeyValueStore::prefs().setInt(kRateUsViewedKey, 1); }
