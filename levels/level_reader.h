#pragma once
// Loads the episode of the play position, finds the level, picks the answer of the current
// language and lays the level out on the game screen (pictures, letter pool, answer slots).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "foundation/singleton.h"
#include "levels/level.h"

class PuzzleGrid;

class LevelReader : public Singleton<LevelReader> {
public:
    // The game screen's picture grid, set by the scene (PuzzleGrid::instance when unset).
    PuzzleGrid* puzzleGrid = nullptr;

    // Replacements for the game screen's widgets, for tests and tools: the picture grid, the letter
    // pool (given the upper-cased answer) and the answer row (given the answer's number of letters),
    // whose object `answerPanelObject` is made active first. Unset, the reader uses `puzzleGrid` and
    // the pool and row of GamePlay.
    std::function<void(const std::vector<PictureRef>& pictures)> preparePuzzleGrid;
    std::function<void(const std::string& upperAnswer)> prepareInputPanel;
    std::function<void(int letters)> prepareAnswerPanel;
    eng::Object* answerPanelObject = nullptr;

    // Tiles in the pool: a longer answer could never be spelled.
    int maxAnswerLetters = 14;
    static constexpr int kPicturesPerLevel = 4;

    // The level of the play position, prepared on the widgets; nullptr (with a warning naming the
    // asset and the level) when it cannot be played. The level lives in the held episode record.
    std::shared_ptr<Level> ReadLevel();
    std::shared_ptr<Level> LoadLevel() { return ReadLevel(); }
    // Holds the record of the current episode (loads it when the held one is another episode).
    void LoadLevelInfoData();
    // Waits 0.05 s; the game screen's back path waits for it. Releases nothing.
    eng::Routine UnloadLevel();

    const std::shared_ptr<LevelInfo>& currentEpisode() const { return currentEpisodeInfo; }

    // Why a level with this answer cannot be played ("" when it can).
    std::string AnswerProblem(const std::string& answer) const;

private:
    std::shared_ptr<LevelInfo> currentEpisodeInfo;
};
