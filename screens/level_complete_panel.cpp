/*
 * Shows the solved word when enabled and, on Continue, hides itself, loads the next level and
 * clears the cache.
 */
#include "screens/level_complete_panel.h"

#include "foundation/ui_extentions.h"
#include "puzzle/answer_panel.h"
#include "puzzle/game_play.h"
#include "puzzle/input_manager.h"
#include "screens/ui_controller.h"

void LevelCompletePanel::remap(const eng::CloneMap& m) {
    m.remap(word);
    m.remap(logo);
}

void LevelCompletePanel::onEnable() {
    // Reads the level at the moment of enabling, so GamePlay::thisLevel must already be the solved
    // one.
    if (word && GamePlay::thisLevel) word->PrepareAnswerPanel(GamePlay::thisLevel->answer);
}

void LevelCompletePanel::SetLogo(const PictureRef& pic) {
    if (auto* l = logo.get()) l->setSprite(pic.sprite());
}

void LevelCompletePanel::OnContinuePressed() {
    if (!InputManager::Instance()->canInput(0, true)) return;
    UIExtentions::Deactivate(object());
    // Loading comes before the cache is cleared; if the game object is gone, only the clearing
    // happens.
    if (GamePlay* g = game.get()) g->LoadLevel();
    // The solved level's pictures are no longer shown by anything: let them go.
    UIController::Instance()->ClearCache();
}
