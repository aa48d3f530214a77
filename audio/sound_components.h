#pragma once
// Sounds and tunes the scene author attaches to buttons and screens.
#include <memory>

#include "engine/assets/audio_clip.h"
#include "engine/core/object.h"
#include "engine/ui/button.h"

// Plays its clip through the sound effects (so the sound switch applies).
class PlaySound : public eng::ComponentT<PlaySound> {
public:
    std::shared_ptr<eng::AudioClip> clip;
    void Play();
};

// Plays each time its object is shown.
class PlaySoundOnEnable : public eng::ComponentT<PlaySoundOnEnable, PlaySound> {
public:
    void onEnable() override { Play(); }
};

// Adds its own sound to the button on the same object, besides the button's other handlers.
class ButtonCustomSound : public eng::ComponentT<ButtonCustomSound> {
public:
    std::shared_ptr<eng::AudioClip> customClip;
    eng::Ref<eng::ui::Button> thisButton;

    ButtonCustomSound() = default;
    // A copy finds its own button and adds its own handler.
    ButtonCustomSound(const ButtonCustomSound& o) : eng::ComponentT<ButtonCustomSound>(o), customClip(o.customClip) {}

    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    void OnClick();
    eng::NotificationToken handler_ = 0;
};

// Chooses the background tune each time its object is shown.
class SetMusicOnEnable : public eng::ComponentT<SetMusicOnEnable> {
public:
    enum class Music { NONE = 0, MUSIC1 = 1, MUSIC2 = 2 };
    Music _music = Music::NONE;
    void onEnable() override;
};
