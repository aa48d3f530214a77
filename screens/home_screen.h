#pragma once
// The home screen: the title, the furthest level reached with its episode's name and its four
// pictures, an intro sound, Play (the blocks animate out, the loading events frame a short fake
// loading time, then the game screen opens on that level) and a way to the episode list.
//
// The level block is filled as soon as the screen is shown, so a returning player never sees
// level 1 first, and at once on a language change (progress is per language, so the level can
// change with it); the refills 0.5 s later (and 1 s after a language change) keep it current.
#include <memory>
#include <vector>

#include "engine/assets/audio_clip.h"
#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "events/game_event.h"

class HomeScreen : public eng::ComponentT<HomeScreen> {
public:
    static constexpr float kIntroDelay = 0.25f;
    static constexpr float kLevelUiDelay = 0.5f;
    static constexpr float kLanguageDelay = 1.f;
    // How long before the game screen shows it is drawn ahead (its pictures scaled to their drawn
    // size on a worker meanwhile): after the blocks have flown out, in the quiet loading time.
    static constexpr float kPrepareAhead = 0.15f;

    float fakeLoadingTime = 0.5f;
    std::shared_ptr<com::Tarvix::GameEvents::GameEvent> startLoadingEvt;
    std::shared_ptr<com::Tarvix::GameEvents::GameEvent> endLoadingEvt;
    std::shared_ptr<eng::AudioClip> introClip;
    eng::Object* titleImage = nullptr;
    eng::Object* progressContent = nullptr;
    eng::Object* btnPlay = nullptr;
    eng::Object* header = nullptr;
    eng::Ref<eng::ui::Label> txtLevel;    // "Level N", N within the episode
    eng::Ref<eng::ui::Label> txtEpisode;  // the episode's name beside it
    std::vector<eng::Ref<eng::ui::Image>> pictureFrames;
    // Shown in place of the level and episode lines once every level is solved; Play then opens the
    // episode list to replay.
    eng::Object* txtAllSolved = nullptr;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void remap(const eng::CloneMap& m) override;

    void OnPlayButtonPressed();
    void SetCurrentLevelUIOnHomeScreen();
    void PlayIntroSound();
    void OnLanguageChanged(const std::string& languageCode);
    void DisableHomeScreen();
    void ActivateGamePlay();
    // Draws the game screen ahead with the level's pictures it is about to show.
    void PrepareGameScreen();
    eng::Routine StartGameplay();

private:
    eng::NotificationToken token_ = 0;
    bool leaving_ = false;  // Play was pressed; the way to the game screen is running
};

// On a button of another screen: opens the episode list.
class EpisodeButton : public eng::ComponentT<EpisodeButton> {
public:
    void OnEpisodeButtonPressed();
};
