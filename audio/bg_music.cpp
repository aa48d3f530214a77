/*
 * Drives one music source from the stored switch, the profile's change event and requests from
 * screens. Initialisation happens once, from start() or from the first change event, whichever
 * comes first. Tune changes consult the stored switch, while resuming consults the live profile.
 */
#include "audio/bg_music.h"

#include "engine/assets/resources.h"
#include "engine/core/log.h"
#include "engine/store/key_value_store.h"
#include "levels/profile_manager.h"

bool BGMusic::storedMusicOn() { return eng::KeyValueStore::prefs().getInt(ProfileManager::kMusicKey, 0) == 0; }

// A duplicate removes itself at creation; until the frame ends it must not touch the music.
void BGMusic::onEnable() {
    if (object()->destroyed()) return;
    ProfileManager::OnMusicStatusChangedEvent.add(this, &BGMusic::OnMusicStatusChanged);
}

void BGMusic::onDisable() { ProfileManager::OnMusicStatusChangedEvent.remove(this, &BGMusic::OnMusicStatusChanged); }

void BGMusic::start() {
    if (object()->destroyed()) return;
    if (!isInitialized) InitBgMusic();
}

void BGMusic::InitBgMusic() {
    // Set even when the switch is off, so initialisation is not repeated once music is turned on.
    isInitialized = true;
    if (!storedMusicOn()) return;
    eng::Log::info("True");
    if (bgAudio) bgAudio->play();
}

void BGMusic::OnMusicStatusChanged(bool status) {
    // The status below has the last word: false stops anything this call has just started.
    if (!isInitialized) InitBgMusic();
    if (!bgAudio) return;
    if (status) {
        bgAudio->play();
    } else {
        bgAudio->stop();
    }
}

void BGMusic::SetMusic(const std::shared_ptr<eng::AudioClip>& c) {
    // Asking for the current tune again returns here, so it plays on without restarting.
    if (!bgAudio || bgAudio->clip == c) return;
    bgAudio->clip = c;
    // play() with no clip silences the source.
    if (storedMusicOn()) bgAudio->play();
}

void BGMusic::PauseBgMusic() {
    if (bgAudio && bgAudio->isPlaying()) bgAudio->pause();
}

void BGMusic::ResumeBgMusic() {
    // No pause is remembered: any silent source is played if the switch is on.
    if (!bgAudio || bgAudio->isPlaying()) return;
    if (Singleton<ProfileManager>::Instance()->isMusicEnabled) bgAudio->play();
}

void BGMusic::assignDefaultClips() {
    if (!music1) music1 = eng::Resources::loadAudioClip("Sounds/music_1");
    if (!music2) music2 = eng::Resources::loadAudioClip("Sounds/music_2");
}

void BGMusic::preloadDefaultClips() {
    eng::Resources::loadAudioClip("Sounds/music_1");
    eng::Resources::loadAudioClip("Sounds/music_2");
}
