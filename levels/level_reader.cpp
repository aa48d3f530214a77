/*
 * Turns the play position held by UIController into a level laid out on the screen. ReadLevel
 * makes sure the right episode record is held, finds the level by number, picks the answer for the
 * current language and checks pictures and answer before it touches a widget. It then fills the
 * picture grid, the letter pool and the answer row in that order, each through its hook when one
 * is set.
 */
#include "levels/level_reader.h"

#include "foundation/text.h"
#include "localization/localization_manager.h"
#include "puzzle/game_play.h"
#include "puzzle/puzzle_grid.h"
#include "screens/ui_controller.h"

void LevelReader::LoadLevelInfoData() {
    const int episode = UIController::Instance()->currentEpisode;
    // A load that gives nothing leaves the pointer null, so the next call tries again instead of
    // keeping another episode's levels.
    if (currentEpisodeInfo && currentEpisodeInfo->episodeNumber == episode) return;
    currentEpisodeInfo = LevelInfo::Load(episode);
}

std::string LevelReader::AnswerProblem(const std::string& answer) const {
    if (answer.empty()) return "its answer is empty";
    if (!text::IsValid(answer)) return "its answer \"" + answer + "\" is not valid UTF-8";
    for (char32_t c : text::Decode(answer))
        if (!text::IsLetter(c))
            return "its answer \"" + answer + "\" has \"" + text::Encode(c) + "\", which is not a letter";
    const size_t letters = text::Length(answer);
    // With the default of 14, an answer of 14 letters passes and one of 15 is refused.
    if (letters > static_cast<size_t>(maxAnswerLetters))
        return "its answer \"" + answer + "\" has " + std::to_string(letters) + " letters, more than the " +
               std::to_string(maxAnswerLetters) + " tiles of the pool";
    return {};
}

std::shared_ptr<Level> LevelReader::ReadLevel() {
    LoadLevelInfoData();
    UIController* ui = UIController::Instance();
    const std::string asset = LevelInfo::PathOf(ui->currentEpisode);
    const std::string number = std::to_string(ui->currentLevel);
    if (!currentEpisodeInfo) {
        eng::Log::warning("LevelReader: no episode at " + asset + ", level " + number + " cannot be played");
        return nullptr;
    }
    std::shared_ptr<Level> held;
    // Numbers are compared as text and the first match wins, so a levelNumber of "07" would not be
    // found for level 7.
    for (size_t i = 0; i < currentEpisodeInfo->allLevels.size(); ++i)
        if (currentEpisodeInfo->allLevels[i].levelNumber == number) {
            held = currentEpisodeInfo->allLevels.share(i);
            break;
        }
    Level* level = held.get();
    if (!level) {
        eng::Log::warning("LevelReader: " + asset + " has no level " + number);
        return nullptr;
    }

    const std::string& code = LocalizationManager::Instance()->getCurrentLanguageCode();
    // The default stands unless an entry has exactly this code. An entry with an empty answer is
    // still chosen, and the check below then refuses the level rather than going back to the
    // default.
    const std::string* chosen = &level->defaultAnswer;
    for (const auto& la : level->localizedAnswers)
        if (la.languageCode == code) {
            chosen = &la.answer;
            break;
        }

    // Checked before anything changes: a level that cannot be played leaves the widgets as they are.
    std::string problem;
    int pictures = 0;
    for (const auto& p : level->allPictures)
        if (!p.empty()) ++pictures;
    // Empty entries do not count: five entries with one empty pass, while four with one empty are
    // refused as having 3 pictures.
    if (level->allPictures.size() < kPicturesPerLevel || pictures < kPicturesPerLevel)
        problem =
            "it has " + std::to_string(pictures) + " pictures, " + std::to_string(kPicturesPerLevel) + " are needed";
    else
        problem = AnswerProblem(*chosen);
    if (!problem.empty()) {
        eng::Log::warning("LevelReader: level " + number + " of " + asset + " (" + code +
                          ") cannot be played: " + problem);
        return nullptr;
    }

    level->answer = *chosen;
    const std::string upper = text::ToUpper(level->answer);
    const int letters = static_cast<int>(text::Length(level->answer));
    if (preparePuzzleGrid) {
        preparePuzzleGrid(level->allPictures);
    } else if (PuzzleGrid* grid = puzzleGrid ? puzzleGrid : PuzzleGrid::instance.get()) {
        grid->PreparePuzzleGrid(level->allPictures);
    }
    // Setting either panel hook keeps GamePlay out altogether, so a panel whose own hook is unset
    // is then skipped rather than taken from the game.
    const bool widgetsByHook = prepareInputPanel || prepareAnswerPanel;
    GamePlay* game = widgetsByHook ? nullptr : GamePlay::Instance();
    if (prepareInputPanel) {
        prepareInputPanel(upper);
    } else if (game && game->inputPanel) {
        game->inputPanel->PrepareInputPanel(upper);
    }
    eng::Object* row = answerPanelObject;
    if (!row && game && game->answerPanel) row = game->answerPanel->object();
    if (row && !row->activeSelf()) row->setActive(true);
    if (prepareAnswerPanel) {
        prepareAnswerPanel(letters);
    } else if (game && game->answerPanel) {
        game->answerPanel->PrepareAnswerPanel(letters);
    }
    // The level's own record: a re-ordering of the episode while it is played leaves it as it is.
    return held;
}

eng::Routine LevelReader::UnloadLevel() { co_await eng::wait_seconds(0.05); }
