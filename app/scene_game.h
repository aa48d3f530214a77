#pragma once
// The game screen: header with the back button, the 2 x 2 picture grid with tap-to-zoom, the answer
// row, the pool of 14 tiles in two rows of 7, the two hint buttons and the first-level tutorial;
// beside it a plain level-complete screen whose continue button loads the next level.
//
//   GameScreen                       GamePlay, PuzzleKeyboard (inactive until shown)
//     Header/Back                    GamePlay::OnBackButtonPressed
//     Header/Title, Header/Episode   level and episode of the level being played
//     Header/CoinSlot                empty, for the coin balance display
//     PictureGrid/Cell<k>/Frame<k>   PictureZoom; Frame<k>/Picture is picture frame k
//     PlayArea/AnswerRow             AnswerPanel; slots "btn-char-<i>"
//     PlayArea/Pool/tile-<i>         InputChar i (i = 0..13)
//     HintBar/HintReveal             reveal a letter
//     HintBar/HintRemove             remove the extra letters (InputPanel::btnRemoveLetters)
//     HelpOverlay                    Help; HelpContent1..3
//     SlotTemplate                   the answer slot copied for every level (inactive)
//   LevelComplete                    Continue loads the next level (inactive until shown)
//
// The hint buttons open the hint dialogs when the screen controller has them; until then they run
// the hint at once (after the input lock).
#include <memory>
#include <string>
#include <vector>

namespace eng {
class Object;
class Sprite;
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

// The letters the pool deals as fillers for a language: A to Z plus the language's own letters.
std::vector<char32_t> FillerAlphabet(const std::string& languageCode);

}  // namespace ws::app
