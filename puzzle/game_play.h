#pragma once
// The game screen's controller: loads the level of the play position when the screen is shown,
// moves letters between tiles and slots on taps, checks the word when the row is full, runs the
// first-level tutorial and takes the player home on back.
#include <memory>

#include "engine/ui/text.h"
#include "foundation/singleton.h"
#include "levels/level.h"
#include "puzzle/answer_panel.h"
#include "puzzle/input_panel.h"

class LevelReader;

class GamePlay : public Singleton<GamePlay> {
public:
    // Scene references.
    eng::Object* btnBack = nullptr;      // its animator gets "Exit"
    eng::Object* header = nullptr;       // its animator gets "Exit"
    LevelReader* levelReader = nullptr;  // the scene's reader; LevelReader::Instance() when unset
    AnswerPanel* answerPanel = nullptr;
    InputPanel* inputPanel = nullptr;
    eng::Object* helpPanel = nullptr;  // the tutorial overlay, carrying Help
    // Says for a few seconds that a level could not be opened and the next one is played.
    eng::Ref<eng::ui::Label> skipNotice;
    static constexpr float kSkipNoticeSeconds = 4.f;

    // The level being played (kept after the screen is hidden); shares the episode record.
    static inline std::shared_ptr<Level> thisLevel;

    static constexpr float kLoadDelay = 0.1f;
    static constexpr float kHomeDelay = 0.2f;

    // Registers a controller built on a hidden screen (its creation step runs only when shown), so
    // Instance() finds it rather than making another.
    static void UseInstance(GamePlay* g) { instance.reset(g); }

    void onEnable() override;

    void LoadLevel();
    void AddCharacterToAnswer(InputChar* inputChar);
    void RemoveCharacterFromAnswer(AnswerChar* answerChar);
    void VerifyAnswer();
    void OnBackButtonPressed();
    eng::Routine DisableGamePlayScreen();
    void ActivateHomeScreen();
    // A hint paid for in its dialog but still waiting for its delay is cancelled and paid back.
    void RefundPendingHints();
    void CheckForHelp();

    // Tutorial state, read-only for the scene and tests.
    bool helpActive() const { return isHelpActive; }
    bool helpLevel() const { return isHelpLevel; }
    int helpStep() const { return currentHelpStep; }

private:
    LevelReader* reader() const;
    // Past a level the reader refuses: the next playable one (the play position moves there; the
    // saved progress only moves when a level is solved). False when none is left.
    bool SkipToNextPlayableLevel();
    void ShowSkipNotice(int episode, int level);
    void ClearBoard();
    class Help* help() const;
    bool leaving_ = false;  // the back path is running

    bool isHelpActive = false;
    bool isHelpLevel = false;
    int currentHelpStep = 0;
};
