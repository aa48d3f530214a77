#pragma once
// Background music: starts when the stored music switch is on, follows the switch, changes tune
// when a screen asks and pauses around the level-complete animation.
//
// The music source should not play on its own when enabled (playOnAwake off); this service decides.
#include <memory>

#include "engine/assets/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "foundation/singleton.h"

class BGMusic : public Singleton<BGMusic> {
public:
    std::shared_ptr<eng::AudioClip> music1;
    std::shared_ptr<eng::AudioClip> music2;
    eng::Ref<eng::AudioSource> bgAudio;  // its clip at start is the first tune
    bool isInitialized = false;

    void SetMusic1() { SetMusic(music1); }
    void SetMusic2() { SetMusic(music2); }
    void SetMusicNone() { SetMusic(nullptr); }
    // Changes the tune; plays it from the start only while the stored music switch is on.
    void SetMusic(const std::shared_ptr<eng::AudioClip>& c);
    void InitBgMusic();
    void OnMusicStatusChanged(bool status);
    void PauseBgMusic();
    void ResumeBgMusic();

    // Whether the music switch stored by the profile is on (key absent or 0).
    static bool storedMusicOn();

    // Fills music1/music2 from content/Sounds/music_1 and music_2 when empty, for scene code.
    void assignDefaultClips();
    // Loads those two into the resource cache (safe on any thread), so assignDefaultClips finds them.
    static void preloadDefaultClips();

    void onEnable() override;
    void start() override;
    void onDisable() override;
    void remap(const eng::CloneMap& m) override { m.remap(bgAudio); }
};
