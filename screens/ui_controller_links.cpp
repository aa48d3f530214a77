// How the screen controller reaches the gameplay and audio services by default. Tests replace
// these with fakes through UIController::links.
#include "audio/audio_controller.h"
#include "puzzle/game_play.h"
#include "screens/ui_controller.h"

namespace {

GamePlay* gameOnGameScreen() {
    UIController* ui = UIController::Instance();
    return ui->gameScreen ? ui->gameScreen->getComponent<GamePlay>() : nullptr;
}

}  // namespace

UIController::Links UIController::DefaultLinks() {
    Links l;
    l.playCustomSound = [](const std::shared_ptr<eng::AudioClip>& clip) {
        AudioController::Instance()->PlayCustomSound(clip);
    };
    l.playLevelUpSound = [] { AudioController::Instance()->PlayLevelUpSound(); };
    l.gameBackButton = [] {
        if (GamePlay* g = gameOnGameScreen()) g->OnBackButtonPressed();
    };
    l.gameLoadLevel = [] {
        if (GamePlay* g = gameOnGameScreen()) g->LoadLevel();
    };
    l.clearAnswerPanel = [] {
        if (AnswerPanel* row = GamePlay::Instance()->answerPanel) row->Clear();
    };
    // setLevelCompleteLogo stays with the level-complete screen, which sets it when it is created.
    return l;
}
