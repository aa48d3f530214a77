#pragma once
// The game screen and the level-complete screen, from their layout files
// (content/Prefabs/UIScreens/GameScreen.json, LevelComplete.json), with what the layouts cannot
// name: the pool's tiles copied from their template, the level reader's hooks onto the widgets,
// and the links to the screen controller. `wordsight --dump-tree` lists every object.
#include <memory>
#include <string>
#include <vector>

namespace eng {
class Object;
}  // namespace eng
class GamePlay;
class AnswerPanel;
class InputPanel;
class PuzzleGrid;
class Help;
class LevelReader;

namespace ws::app {

struct GameScreenParts {
    eng::Object* gameScreen = nullptr;
    eng::Object* levelCompleteScreen = nullptr;
    GamePlay* gamePlay = nullptr;
    AnswerPanel* answerPanel = nullptr;
    InputPanel* inputPanel = nullptr;
    PuzzleGrid* puzzleGrid = nullptr;
    Help* help = nullptr;
    eng::Object* hintReveal = nullptr;
    eng::Object* hintRemove = nullptr;
    eng::Object* backButton = nullptr;
};

struct GameScreenOptions {
    // The reader to wire to the screen's widgets; LevelReader::Instance() when null.
    LevelReader* levelReader = nullptr;
    // Also register the screens with the screen controller (gameScreen, levelCompleteScreen) and
    // its links to the level-complete logo.
    bool registerWithScreenController = true;
};

// Builds the game screen and the level-complete screen under `canvas` (a root canvas with the
// 1080 x 1920 scaler), both inactive, with every reference set. Returns the game screen.
eng::Object* buildGameScreen(eng::Object* canvas, const GameScreenOptions& options = {},
                             GameScreenParts* parts = nullptr);

}  // namespace ws::app
