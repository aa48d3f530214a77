/*
 * Shows the level the player has reached and leads from there into the game. Each showing fills
 * the texts and pictures from UIController's progress and writes that position back as the one to
 * play. A play press triggers the exit animations and waits out fakeLoadingTime between a start
 * and an end event, preparing the game screen meanwhile, then swaps the screens. With every level
 * solved it opens the episode list instead, if there is one. leaving_ blocks further presses until
 * the screen is enabled again.
 */
#include "screens/home_screen.h"

#include <string>

#include "audio/audio_controller.h"
#include "engine/ui/animator.h"
#include "engine/ui/ui_system.h"
#include "foundation/ui_extentions.h"
#include "levels/level.h"
#include "localization/localization_manager.h"
#include "puzzle/input_manager.h"
#include "puzzle/puzzle_grid.h"
#include "screens/episode_names.h"
#include "screens/ui_controller.h"

namespace {
// A part that is absent or has no animator is skipped, so the other parts still animate out.
void exitTrigger(eng::Object* o) {
    if (!o) return;
    if (auto* a = o->getComponent<eng::ui::Animator>()) a->setTrigger("Exit");
}
}  // namespace

void HomeScreen::awake() {
    eng::Log::info("awaken");
    using com::Tarvix::GameEvents::GameEvent;
    // An event assigned before awake is kept; only a missing one is created.
    if (!startLoadingEvt) startLoadingEvt = std::make_shared<GameEvent>("StartLoading");
    if (!endLoadingEvt) endLoadingEvt = std::make_shared<GameEvent>("EndLoading");
}

void HomeScreen::remap(const eng::CloneMap& m) {
    m.remap(titleImage);
    m.remap(progressContent);
    m.remap(btnPlay);
    m.remap(header);
    m.remap(txtLevel);
    m.remap(txtEpisode);
    m.remap(txtAllSolved);
    for (auto& f : pictureFrames) m.remap(f);
}

void HomeScreen::onEnable() {
    // Left set from the last departure, the flag would make the play button do nothing on return.
    leaving_ = false;
    // At once, so the first frame already shows the player's level.
    SetCurrentLevelUIOnHomeScreen();
    // The same update runs once more after the delay and so picks up progress set in between.
    invoke("SetCurrentLevelUIOnHomeScreen", kLevelUiDelay, [this] { SetCurrentLevelUIOnHomeScreen(); });
    invoke("PlayIntroSound", kIntroDelay, [this] { PlayIntroSound(); });
    // The token is kept for onDisable. Without the removal there, each showing would add another
    // listener that captures this object.
    token_ = LocalizationManager::OnLanguageChangedEvent.add([this](const std::string& c) { OnLanguageChanged(c); });
}

void HomeScreen::onDisable() {
    if (progressContent) progressContent->setActive(false);
    LocalizationManager::OnLanguageChangedEvent.remove(token_);
    token_ = 0;
}

void HomeScreen::PlayIntroSound() {
    if (AudioController::Exists()) AudioController::Instance()->PlayCustomSound(introClip);
}

void HomeScreen::OnLanguageChanged(const std::string&) {
    // The screen controller has already read the new language's position (it subscribed first).
    SetCurrentLevelUIOnHomeScreen();
    invoke("SetCurrentLevelUIOnHomeScreen", kLanguageDelay, [this] { SetCurrentLevelUIOnHomeScreen(); });
}

void HomeScreen::SetCurrentLevelUIOnHomeScreen() {
    UIController* ui = UIController::Instance();
    // The screen can be shown before the controller's first run has read the saved position.
    if (ui->currentProgressEpisode <= 0) ui->SetCurrentLevel();
    const int episode = ui->currentProgressEpisode, level = ui->currentProgressLevel;
    const bool allSolved = ui->allLevelsSolved;
    if (auto* l = txtLevel.get()) {
        l->setText(LevelDisplayName(level));
        // The text gives way only when everything is solved and there is a txtAllSolved to take
        // its place; without one it stays visible.
        l->object()->setActive(!allSolved || !txtAllSolved);
    }
    if (auto* l = txtEpisode.get()) {
        l->setText(EpisodeDisplayName(episode));
        l->object()->setActive(!allSolved || !txtAllSolved);
    }
    if (txtAllSolved) txtAllSolved->setActive(allSolved);
    // If the episode's data does not load, the frames keep their pictures, while the texts and the
    // play position are still set.
    if (auto info = LevelInfo::Load(episode)) {
        const std::string number = std::to_string(level);
        for (const Level& lv : info->allLevels) {
            if (lv.levelNumber != number) continue;
            for (size_t i = 0; i < pictureFrames.size() && i < lv.allPictures.size(); ++i)
                if (eng::ui::Image* img = pictureFrames[i].get()) img->setSprite(lv.allPictures[i].sprite());
            break;
        }
    }
    if (progressContent) progressContent->setActive(true);
    // Play always continues at the furthest level reached, whatever was replayed before.
    ui->currentEpisode = episode;
    ui->currentLevel = level;
    ui->currentPlayingLevel = ui->episodeLevelList ? ui->episodeLevelList->GetCompletedLevels(level, episode) : level;
}

void HomeScreen::OnPlayButtonPressed() {
    if (!InputManager::Instance()->canInput(0, true)) return;
    UIController* ui = UIController::Instance();
    // With everything solved but no episode screen, the press falls through and opens the game at
    // the level shown.
    if (ui->allLevelsSolved && ui->episodeScreen) {
        // Nothing is left to continue: choose a level to play again.
        if (!leaving_) UIExtentions::Activate(ui->episodeScreen);
        return;
    }
    DisableHomeScreen();
}

void HomeScreen::DisableHomeScreen() {
    // A second press while the screen is on its way out would open the game twice.
    if (leaving_) return;
    leaving_ = true;
    exitTrigger(titleImage);
    exitTrigger(progressContent);
    exitTrigger(btnPlay);
    exitTrigger(header);
    startRoutine(StartGameplay(), "StartGameplay");
    // Preparation begins kPrepareAhead before the switch. If loading took 2 s and the lead were
    // 0.5 s, it would start after 1.5 s; a loading time no longer than the lead starts it at once.
    if (fakeLoadingTime > kPrepareAhead)
        invoke("PrepareGameScreen", fakeLoadingTime - kPrepareAhead, [this] { PrepareGameScreen(); });
    else
        PrepareGameScreen();
}

eng::Routine HomeScreen::StartGameplay() {
    if (startLoadingEvt) startLoadingEvt->Raise();
    co_await eng::wait_seconds(fakeLoadingTime);
    // Raised before the swap, so listeners run while the home screen is still active.
    if (endLoadingEvt) endLoadingEvt->Raise();
    ActivateGamePlay();
}

void HomeScreen::ActivateGamePlay() {
    // Both switches happen in one call, with no wait between them that would leave neither screen
    // showing.
    UIExtentions::Deactivate(object());
    if (eng::Object* game = UIController::Instance()->gameScreen) UIExtentions::Activate(game);
}

void HomeScreen::PrepareGameScreen() {
    eng::ui::UiSystem* system = eng::ui::UiSystem::current();
    eng::Object* game = UIController::Instance()->gameScreen;
    // Preparation is optional: without a UI system it is skipped, and the switch still takes place
    // when the wait is over.
    if (!system || !game) return;
    // Play opens the level shown here: the game screen's frames get these pictures once it loads.
    std::vector<eng::ui::UiSystem::Upcoming> upcoming;
    // Frames are paired by index up to the shorter list, and a pair with either side missing is
    // left out.
    if (auto* grid = game->getComponentInChildren<PuzzleGrid>(true))
        for (size_t i = 0; i < grid->pictureFrames.size() && i < pictureFrames.size(); ++i)
            if (eng::ui::Image* shown = pictureFrames[i].get(); shown && grid->pictureFrames[i])
                upcoming.push_back({grid->pictureFrames[i], shown->sprite()});
    // Called even when there are no pairs, so a game screen without a grid is prepared as well.
    system->prepare(*game, upcoming);
}

void EpisodeButton::OnEpisodeButtonPressed() {
    if (!InputManager::Instance()->canInput(0, true)) return;
    // Opens the episode list without closing the screen the button is on.
    if (eng::Object* episodes = UIController::Instance()->episodeScreen) UIExtentions::Activate(episodes);
}
