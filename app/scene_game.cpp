/*
 * Instantiates the game and level-complete layouts, fills the letter pool from a tile template,
 * then points the level reader's callbacks at the new widgets. The reader drives the grid, pool
 * and answer row through those callbacks, while a press on an answer slot goes the other way, to
 * GamePlay. The callbacks hold Ref handles and check them on each call, so one that outlives its
 * widget does nothing.
 */
#include "app/scene_game.h"

#include "app/layout_types.h"
#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "levels/level_reader.h"
#include "localization/localization_manager.h"
#include "puzzle/answer_panel.h"
#include "puzzle/game_char.h"
#include "puzzle/game_play.h"
#include "puzzle/game_screen_widgets.h"
#include "puzzle/help.h"
#include "puzzle/input_panel.h"
#include "puzzle/puzzle_grid.h"
#include "screens/level_complete.h"
#include "screens/ui_controller.h"

namespace ws::app {

using namespace eng;

namespace {

// 14 tiles at 7 to a row make two rows, and 7 x 144 = 1008 units fits the canvas's 1080 width.
constexpr int kPoolSize = 14;
constexpr int kPoolColumns = 7;
constexpr float kTileStep = 144;  // tile side and gap

// A service already placed in the scene, active or not. The scene builds screens while its service
// object is still inactive: asking Instance() then would make a second service beside it.
template <typename T>
T* placedService() {
    // Passing `true` takes in inactive objects, and the first match in root order wins; Instance()
    // is reached when no root holds one.
    for (const auto& root : engine().roots())
        if (T* t = root->getComponentInChildren<T>(true)) return t;
    return T::Instance();
}

}  // namespace

Object* buildGameScreen(Object* canvas, const GameScreenOptions& options, GameScreenParts* partsOut) {
    registerLayoutTypes();
    GameScreenParts parts;
    Object* screen = ui::instantiateLayout("Prefabs/UIScreens/GameScreen", canvas);
    Object* complete = ui::instantiateLayout("Prefabs/UIScreens/LevelComplete", canvas);
    const Object* tileTemplate = ui::layoutTemplate("Prefabs/Items/LetterTile");
    // Nothing is wired on this path: the reader keeps the hooks it had, `partsOut` is left
    // untouched, and the returned screen may be null.
    if (!screen || !complete || !tileTemplate) {
        Log::error("The game screen cannot be built: its layout files are missing");
        return screen;
    }
    auto* game = screen->getComponent<GamePlay>();
    GamePlay::UseInstance(game);
    AnswerPanel* row = game->answerPanel;
    InputPanel* pool = game->inputPanel;
    auto* help = game->helpPanel ? game->helpPanel->getComponent<Help>() : nullptr;

    puzzle::BuildPoolTiles(*pool, *tileTemplate, kPoolSize, kPoolColumns, {kTileStep, kTileStep});
    if (help && pool->tile(0)) help->firstInputChar = pool->tile(0)->object();
    Ref<GamePlay> g(game);
    row->onSlotPressed = [g](AnswerChar* s) {
        if (GamePlay* gp = g.get()) gp->RemoveCharacterFromAnswer(s);
    };
    // Takes the option as given, so null stays null here; the fallback to the placed reader
    // applies to the hooks below.
    game->levelReader = options.levelReader;

    // The reader lays the level out on these widgets.
    LevelReader* reader = options.levelReader ? options.levelReader : placedService<LevelReader>();
    auto* grid = screen->getComponentInChildren<PuzzleGrid>(true);
    Ref<PuzzleGrid> gridRef(grid);
    Ref<AnswerPanel> rowRef(row);
    Ref<InputPanel> poolRef(pool);
    reader->preparePuzzleGrid = [gridRef](const std::vector<PictureRef>& pics) {
        if (auto* gr = gridRef.get()) gr->PreparePuzzleGrid(pics);
    };
    reader->prepareInputPanel = [poolRef](const std::string& answer) {
        InputPanel* p = poolRef.get();
        if (!p) return;
        // Looked up on each call rather than once at build time, so a language change reaches the
        // next puzzle; set first, so PrepareInputPanel runs with the right alphabet.
        p->characterSet = puzzle::FillerAlphabet(LocalizationManager::Instance()->getCurrentLanguageCode());
        p->PrepareInputPanel(answer);
    };
    reader->prepareAnswerPanel = [rowRef](int letters) {
        if (auto* r = rowRef.get()) r->PrepareAnswerPanel(letters);
    };
    reader->answerPanelObject = row->object();
    // Each answer letter needs a tile of its own: with 14 tiles, a 15-letter answer could not be
    // spelled.
    reader->maxAnswerLetters = kPoolSize;

    auto* panel = complete->getComponent<LevelComplete>();
    if (options.registerWithScreenController) {
        UIController* ui = placedService<UIController>();
        ui->gameScreen = screen;
        ui->levelCompleteScreen = complete;
        Ref<LevelComplete> panelRef(panel);
        UIController::links.setLevelCompleteLogo = [panelRef](const PictureRef& logo) {
            if (auto* p = panelRef.get()) p->SetLogo(logo);
        };
    }

    parts.gameScreen = screen;
    parts.levelCompleteScreen = complete;
    parts.gamePlay = game;
    parts.answerPanel = row;
    parts.inputPanel = pool;
    parts.puzzleGrid = grid;
    parts.help = help;
    parts.hintReveal = screen->find("HintBar/HintReveal");
    parts.hintRemove = screen->find("HintBar/HintRemove");
    parts.backButton = game->btnBack;
    if (partsOut) *partsOut = parts;
    return screen;
}

}  // namespace ws::app
