#pragma once
// The level-complete screen: replays the solved word, counts the win for the rate-us rule, pays the
// level's coins, decides whether an interstitial is due, and on Continue loads the next level (or
// first offers the rate-us dialog). Its steps run at fixed times after the screen is shown:
//   0.1 s  won-level count, music paused, header enters, solved word
//   0.3 s  content shown, level-complete sound, level number
//   1.0 s  progress ring refreshed
//   1.3 s  +10 coins, interstitial when due and loaded
//   1.6 s  unreferenced assets released
// Hiding the screen resumes the music. A player who continues before 1.3 s still gets the coins:
// the pending steps run on their own clock.
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "events/game_event.h"
#include "levels/level.h"

class AnswerPanel;

class LevelComplete : public eng::ComponentT<LevelComplete> {
public:
    static constexpr int kCoinReward = 10;
    static constexpr float kAnimationDelay = 0.1f;
    static constexpr float kContentDelay = 0.2f;
    static constexpr float kProgressDelay = 0.7f;
    static constexpr float kRewardDelay = 1.0f;
    static constexpr float kCleanDelay = 0.3f;

    eng::Ref<eng::ui::Image> logoImg;
    std::shared_ptr<com::Tarvix::GameEvents::GameEvent> _refreshProgressBarEvt;
    eng::Ref<eng::ui::Label> _lvlNumber;
    eng::Ref<eng::ui::Label> episodeName;  // the progress episode's name beside the level number
    eng::Ref<eng::ui::Label> heading;      // "Well done!", or the end of an episode / of the game
    eng::Object* header = nullptr;
    eng::Object* levelcompleteContent = nullptr;
    AnswerPanel* answerPanel = nullptr;
    bool desactivarRate = false;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void remap(const eng::CloneMap& m) override;

    void SetLogo(const PictureRef& lvlLogo);
    void OnContinueButtonPressed();

    void LevelCompleteAnimation();
    void ActivateLevelCompleteContent();
    void ShowLevelProgressAnimation();
    void AddCoinReward();
    void CleanCache();

    // Advances the stored cadence counter; true when an interstitial is due at this reward.
    bool HasInterstitial();
    static std::string InterstitialKey();

    // What the solved level finished, decided when the screen is shown.
    enum class Finished { Level, Episode, Game };
    Finished finished() const { return finished_; }
    // The heading's tag for it: "txtWellDone", "txtEpisodeComplete" or "txtAllLevelsSolved".
    static const char* HeadingTag(Finished f);

private:
    void fitAnswerRow();
    Finished finished_ = Finished::Level;
};
