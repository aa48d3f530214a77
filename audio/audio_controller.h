#pragma once
// Sound effects: every effect is a one-shot on one shared source (so effects overlap), played only
// while the profile's sound switch is on. The switch is read at every call.
#include <memory>

#include "engine/assets/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "foundation/singleton.h"

class AudioController : public Singleton<AudioController> {
public:
    eng::Ref<eng::AudioSource> source;
    std::shared_ptr<eng::AudioClip> btnPress;
    std::shared_ptr<eng::AudioClip> levelupSound;
    std::shared_ptr<eng::AudioClip> wrongSound;
    std::shared_ptr<eng::AudioClip> inputSound;
    std::shared_ptr<eng::AudioClip> inputRevertSound;
    std::shared_ptr<eng::AudioClip> levelCompleteSound;
    std::shared_ptr<eng::AudioClip> coinRewardSound;
    std::shared_ptr<eng::AudioClip> revealLetterSound;
    std::shared_ptr<eng::AudioClip> removeLetterSound;

    void PlayButtonClickSound() { PlayCustomSound(btnPress); }
    void PlayLevelUpSound() { PlayCustomSound(levelupSound); }
    void PlayWrongAnswerSound() { PlayCustomSound(wrongSound); }
    void PlayInputSound() { PlayCustomSound(inputSound); }
    void PlayInputRevertSound() { PlayCustomSound(inputRevertSound); }
    void PlayLevelCompleteSound() { PlayCustomSound(levelCompleteSound); }
    void PlayCoinRewardSound() { PlayCustomSound(coinRewardSound); }
    void PlayReveaLetterSound() { PlayCustomSound(revealLetterSound); }
    void PlayRemoveLetterSound() { PlayCustomSound(removeLetterSound); }
    // A missing clip or source plays nothing.
    void PlayCustomSound(const std::shared_ptr<eng::AudioClip>& c);

    // Fills every clip still empty from content/Sounds (click, levelup, wrong, letter_in,
    // letter_back, level_complete, coin, reveal, remove), for scene code.
    void assignDefaultClips();
    // Loads those sounds into the resource cache (safe on any thread), so assignDefaultClips finds them.
    static void preloadDefaultClips();

    void remap(const eng::CloneMap& m) override { m.remap(source); }
};
