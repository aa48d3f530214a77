/*
 * Connects scene objects to the shared sound and music controllers: clips go through the sound
 * switch, and a shown screen picks its tune.
 */
#include "audio/sound_components.h"

#include "audio/audio_controller.h"
#include "audio/bg_music.h"

void PlaySound::Play() { Singleton<AudioController>::Instance()->PlayCustomSound(clip); }

void ButtonCustomSound::awake() { thisButton.reset(getComponent<eng::ui::Button>()); }

void ButtonCustomSound::start() {
    // A nonzero token means the handler is registered, which prevents a second registration.
    if (thisButton && !handler_) handler_ = thisButton->onClick.add([this] { OnClick(); });
}

void ButtonCustomSound::onDestroy() {
    if (thisButton && handler_) thisButton->onClick.remove(handler_);
    handler_ = 0;
}

void ButtonCustomSound::OnClick() { Singleton<AudioController>::Instance()->PlayCustomSound(customClip); }

void SetMusicOnEnable::onEnable() {
    switch (_music) {
        // NONE sets a null clip, ending the current tune instead of leaving it.
        case Music::NONE: Singleton<BGMusic>::Instance()->SetMusicNone(); break;
        case Music::MUSIC1: Singleton<BGMusic>::Instance()->SetMusic1(); break;
        case Music::MUSIC2: Singleton<BGMusic>::Instance()->SetMusic2(); break;
    }
}
