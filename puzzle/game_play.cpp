/*
 * Drives one round of the word puzzle, from reading a level to returning home. Showing the screen
 * schedules LoadLevel, which stores the level in the static thisLevel that the checks and
 * analytics here read. A tapped tile fills a free slot, and the tap that fills the row runs
 * VerifyAnswer, which either hands the level to UIController or marks the word wrong. The tutorial
 * step advances inside those same tap handlers. Leaving runs in a fixed order: pending hints are
 * refunded, the level is unloaded, and then the home screen is shown.
 */
#include "puzzle/game_play.h"

#include "coins/currency_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/animator.h"
#include "foundation/ui_extentions.h"
#include "levels/level_reader.h"
#include "localization/localization_manager.h"
#include "puzzle/help.h"
#include "puzzle/puzzle_grid.h"
#include "puzzle/puzzle_rules.h"
#include "puzzle/puzzle_services.h"
#include "screens/ui_controller.h"

namespace {
void fireExit(eng::Object* o) {
    if (!o) return;
    if (auto* a = o->getComponent<eng::ui::Animator>()) a->setTrigger("Exit");
}
}  // namespace

LevelReader* GamePlay::reader() const { return levelReader ? levelReader : LevelReader::Instance(); }

Help* GamePlay::help() const { return helpPanel ? helpPanel->getComponent<Help>() : nullptr; }

// Clears the leaving flag so back works on every new visit; the level is read 0.1 seconds later,
// not during the enable call.
void GamePlay::onEnable() {
    leaving_ = false;
    invoke("LoadLevel", kLoadDelay, [this] { LoadLevel(); });
}

void GamePlay::LoadLevel() {
    thisLevel = reader()->ReadLevel();
    if (!thisLevel) {
        UIController* ui = UIController::Instance();
        // Copied before the search, which moves the play position; the notice and the warning must
        // name the level that failed.
        const int episode = ui->currentEpisode, level = ui->currentLevel;
        // Nothing of the previous level may stay on the board, whatever comes next.
        ClearBoard();
        if (!SkipToNextPlayableLevel()) {
            eng::Log::warning("GamePlay: no playable level after episode " + std::to_string(episode) + ", level " +
                              std::to_string(level));
            ShowSkipNotice(episode, level);
            return;
        }
        ShowSkipNotice(episode, level);
    }
    puzzle::analytics::LevelStart(thisLevel->levelNumber);
    CheckForHelp();
}

void GamePlay::AddCharacterToAnswer(InputChar* inputChar) {
    if (!inputChar || inputChar->isEmpty()) return;
    if (answerPanel) {
        if (AnswerChar* slot = answerPanel->GetEmptyChar()) {
            // The slot remembers the tile's id, so RemoveCharacterFromAnswer can give the letter
            // back to that same tile.
            if (auto c = inputChar->GetCharacter()) slot->SetChacter(*c, inputChar->characterId);
            inputChar->SetEmpty();
            puzzle::sfx::Input();
            // Checked only after the slot is filled, so the tap that places the last letter is the
            // one that judges the word.
            if (answerPanel->isAnswerPanelFull()) VerifyAnswer();
        }
    }
    // The tutorial moves from step 1 to 2 on a letter tap, and from 2 to 3 when a letter is taken
    // back.
    if (isHelpActive && currentHelpStep == 1) {
        currentHelpStep = 2;
        if (Help* h = help()) h->ShowHelp(2);
    }
}

void GamePlay::RemoveCharacterFromAnswer(AnswerChar* answerChar) {
    // Has to come before the slot is emptied: once a letter is gone the row no longer counts as
    // full and the wrong-answer state would stay.
    if (answerPanel && answerPanel->isAnswerPanelFull()) answerPanel->ResetWrongAnswer();
    if (!answerChar || answerChar->isEmpty()) return;
    if (inputPanel) inputPanel->ResetInputChar(answerChar->inputCharacterId);
    answerChar->ResetCharacter();
    puzzle::sfx::InputRevert();
    if (isHelpActive && currentHelpStep == 2) {
        currentHelpStep = 3;
        if (Help* h = help()) h->ShowHelp(3);
        if (inputPanel) inputPanel->HightlightForHelp();
    }
}

void GamePlay::VerifyAnswer() {
    if (!thisLevel || !answerPanel) return;
    if (puzzle::IsRightAnswer(answerPanel->GetAnswerString(), thisLevel->answer)) {
        UIController* ui = UIController::Instance();
        // The tutorial counts as complete when its level is solved, not when its last step is
        // shown; clearing the flag keeps the event from being sent again.
        if (ui->currentLevel == 1 && isHelpLevel) {
            if (inputPanel) inputPanel->ResetHelp();
            isHelpLevel = false;
            puzzle::analytics::TutorialComplete();
        }
        // The last argument tells a solved level, "1", from one left through back, "0" in
        // ActivateHomeScreen.
        puzzle::analytics::LevelEnd(thisLevel->levelNumber, thisLevel->defaultAnswer, "1");
        if (PuzzleGrid* grid = PuzzleGrid::instance.get()) grid->ResetScales();
        ui->OnLevelCompleted(*thisLevel);
    } else {
        puzzle::analytics::IconError(thisLevel->levelNumber, thisLevel->defaultAnswer);
        answerPanel->OnWrongAnswerEntered();
    }
}

void GamePlay::OnBackButtonPressed() {
    // A second press while the screen is already on its way out would report the level end twice.
    if (leaving_) return;
    leaving_ = true;
    startRoutine(DisableGamePlayScreen(), "DisableGamePlayScreen");
}

void GamePlay::RefundPendingHints() {
    if (!inputPanel) return;
    // Paid for, but the level goes before the hint's half second is up: the coins come back.
    struct Pending {
        const char* name;
        int CurrencyManager::*price;
    } pending[] = {{"RevealLetter", &CurrencyManager::revealLetterCoinPrice},
                   {"RemoveExtraLetters", &CurrencyManager::removeExtraLetterCoinPrice}};
    // Only a hint still waiting is refunded, and cancelling it first means a second call finds
    // nothing to pay back. The names must match those the input panel schedules its hints under.
    for (const Pending& p : pending) {
        if (!inputPanel->isInvoking(p.name)) continue;
        inputPanel->cancelInvoke(p.name);
        CurrencyManager* wallet = CurrencyManager::Instance();
        wallet->AddCoinBalance(wallet->*p.price);
    }
}

// The refund comes before the first suspension, so a delayed hint cannot fire while the level is
// being unloaded. The home screen follows 0.2 seconds after the unload finishes.
eng::Routine GamePlay::DisableGamePlayScreen() {
    RefundPendingHints();
    fireExit(btnBack);
    fireExit(header);
    co_await reader()->UnloadLevel();
    invoke("ActivateHomeScreen", kHomeDelay, [this] { ActivateHomeScreen(); });
}

void GamePlay::ActivateHomeScreen() {
    if (thisLevel) puzzle::analytics::LevelEnd(thisLevel->levelNumber, thisLevel->defaultAnswer, "0");
    UIExtentions::Deactivate(object());
    if (eng::Object* home = UIController::Instance()->homeScreen) UIExtentions::Activate(home);
    leaving_ = false;
}

void GamePlay::CheckForHelp() {
    // Help writes this key at step 3, so a tutorial left earlier starts again from step 1 with the
    // next level loaded.
    if (eng::KeyValueStore::prefs().hasKey(InputPanel::kHelpShownKey)) return;
    isHelpActive = true;
    currentHelpStep = 1;
    if (helpPanel) helpPanel->setActive(true);
    isHelpLevel = true;
    puzzle::analytics::TutorialBegin();
}

// Moves the play position forward until the reader accepts a level, leaving that level in
// thisLevel. From the last level of episode 1 it goes to episode 2, level 1; past the last level
// of the last episode it gives up.
bool GamePlay::SkipToNextPlayableLevel() {
    UIController* ui = UIController::Instance();
    const auto& list = ui->episodeLevelList;
    if (!list) return false;
    // Every level of the game at most once: a content folder of broken entries ends the search.
    int budget = list->GetCompletedLevels(0, list->totalEpisodes() + 1);
    while (budget-- > 0) {
        if (ui->currentLevel < ui->levelsPerEpisode()) {
            ++ui->currentLevel;
        } else if (ui->currentEpisode < list->totalEpisodes()) {
            ++ui->currentEpisode;
            ui->currentLevel = 1;
        } else {
            return false;
        }
        // Kept in step with the episode and level pair before each read attempt.
        ui->currentPlayingLevel = list->GetCompletedLevels(ui->currentLevel, ui->currentEpisode);
        eng::Log::warning("GamePlay: trying episode " + std::to_string(ui->currentEpisode) + ", level " +
                          std::to_string(ui->currentLevel) + " instead");
        if ((thisLevel = reader()->ReadLevel())) return true;
    }
    return false;
}

void GamePlay::ClearBoard() {
    if (answerPanel) answerPanel->Clear();
    if (inputPanel)
        for (int i = 0; i < inputPanel->poolSize(); ++i)
            if (InputChar* t = inputPanel->tile(i)) t->SetEmpty();
    // Four default picture references replace the previous level's pictures.
    if (PuzzleGrid* grid = PuzzleGrid::instance.get()) grid->PreparePuzzleGrid(std::vector<PictureRef>(4));
}

void GamePlay::ShowSkipNotice(int episode, int level) {
    eng::ui::Label* label = skipNotice.get();
    if (!label) return;
    (void)episode;  // "Level N" counts within the episode everywhere
    std::string text = "Level " + std::to_string(level) + " could not be opened.";
    if (auto t = LocalizationManager::Instance()->GetLocalizedTextForTag("txtLevelSkipped")) text = *t;
    // 7 is the length of "{level}". The English fallback already holds the number and has no
    // placeholder, so it passes through unchanged.
    auto at = text.find("{level}");
    if (at != std::string::npos) text.replace(at, 7, std::to_string(level));
    label->setText(text);
    // The label's parent is shown and hidden when there is one, so whatever surrounds the text
    // goes with it.
    eng::Object* box = label->object()->parent() ? label->object()->parent() : label->object();
    box->setActive(true);
    // The timer holds a Ref and checks it, since the box may be destroyed before the four seconds
    // are up.
    eng::Ref<eng::Object> boxRef(box);
    invoke("HideSkipNotice", kSkipNoticeSeconds, [boxRef] {
        if (eng::Object* b = boxRef.get()) b->setActive(false);
    });
}
