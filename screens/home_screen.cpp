#include "screens/home_screen.h"

#include <string>

#include "foundation/ui_extentions.h"
#include "levels/level.h"
#include "localization/localized_text.h"
#include "puzzle/input_manager.h"
#include "screens/ui_controller.h"

void HomeScreen::onEnable() {
    refreshLevel();
    refreshPreview();
    token_ = LocalizationManager::OnLanguageChangedEvent.add([this](const std::string&) { refreshLevel(); });
}

void HomeScreen::onDisable() { LocalizationManager::OnLanguageChangedEvent.remove(token_); }

void HomeScreen::remap(const eng::CloneMap& m) {
    m.remap(levelLabel);
    for (auto& c : previewCells) m.remap(c);
}

void HomeScreen::refreshLevel() {
    int level = UIController::Exists() ? UIController::Instance()->currentPlayingLevel : 1;
    LocalizationExtention::SetLocalizedTextForTag(levelLabel.get(), "txtHomeLevel",
                                                  {SpecialTagReplacer("{level}", std::to_string(level))});
}

void HomeScreen::refreshPreview() {
    if (!UIController::Exists()) return;
    UIController* ui = UIController::Instance();
    auto episode = LevelInfo::Load(ui->currentEpisode);
    if (!episode) return;
    const std::string number = std::to_string(ui->currentLevel);
    for (const Level& level : episode->allLevels) {
        if (level.levelNumber != number) continue;
        for (size_t i = 0; i < previewCells.size() && i < level.allPictures.size(); ++i)
            if (eng::ui::Image* img = previewCells[i].get()) img->setSprite(level.allPictures[i].sprite());
        return;
    }
}

void HomeScreen::OnPlayButtonPressed() {
    if (!InputManager::Instance()->canInput(0, true)) return;
    UIController* ui = UIController::Instance();
    if (!ui->gameScreen) return;
    UIExtentions::Deactivate(object());
    UIExtentions::Activate(ui->gameScreen);
}
