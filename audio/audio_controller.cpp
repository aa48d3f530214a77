#include "audio/audio_controller.h"

#include "engine/assets/resources.h"
#include "levels/profile_manager.h"

void AudioController::PlayCustomSound(const std::shared_ptr<eng::AudioClip>& c) {
    if (!Singleton<ProfileManager>::Instance()->isSoundEnabled) return;
    if (!c || !source) return;
    source->playOneShot(c);
}

void AudioController::assignDefaultClips() {
    auto fill = [](std::shared_ptr<eng::AudioClip>& clip, const char* name) {
        if (!clip) clip = eng::Resources::loadAudioClip(std::string("Sounds/") + name);
    };
    fill(btnPress, "click");
    fill(levelupSound, "levelup");
    fill(wrongSound, "wrong");
    fill(inputSound, "letter_in");
    fill(inputRevertSound, "letter_back");
    fill(levelCompleteSound, "level_complete");
    fill(coinRewardSound, "coin");
    fill(revealLetterSound, "reveal");
    fill(removeLetterSound, "remove");
}
