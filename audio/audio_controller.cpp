/*
 * Plays clips as one-shots while the profile's sound switch is on, and ties each default clip
 * field to a sound name in a single table. Preloading and filling both walk that table through the
 * same loader, so they request identical paths.
 */
#include "audio/audio_controller.h"

#include "engine/assets/resources.h"
#include "levels/profile_manager.h"

void AudioController::PlayCustomSound(const std::shared_ptr<eng::AudioClip>& c) {
    if (!Singleton<ProfileManager>::Instance()->isSoundEnabled) return;
    if (!c || !source) return;
    source->playOneShot(c);
}

namespace {

// The member pointer names a field without an object, so one static table serves any controller
// instance.
struct DefaultClip {
    std::shared_ptr<eng::AudioClip> AudioController::*clip;
    const char* name;
};
constexpr DefaultClip kDefaultClips[] = {
    {&AudioController::btnPress, "click"},
    {&AudioController::levelupSound, "levelup"},
    {&AudioController::wrongSound, "wrong"},
    {&AudioController::inputSound, "letter_in"},
    {&AudioController::inputRevertSound, "letter_back"},
    {&AudioController::levelCompleteSound, "level_complete"},
    {&AudioController::coinRewardSound, "coin"},
    {&AudioController::revealLetterSound, "reveal"},
    {&AudioController::removeLetterSound, "remove"},
};

std::shared_ptr<eng::AudioClip> loadDefault(const DefaultClip& d) {
    return eng::Resources::loadAudioClip(std::string("Sounds/") + d.name);
}

}  // namespace

void AudioController::assignDefaultClips() {
    // A clip that is already set is kept; only null fields are loaded.
    for (const DefaultClip& d : kDefaultClips)
        if (!(this->*d.clip)) this->*d.clip = loadDefault(d);
}

void AudioController::preloadDefaultClips() {
    for (const DefaultClip& d : kDefaultClips) loadDefault(d);
}
