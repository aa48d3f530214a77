// The saved play position, kept per language under keys suffixed by the language code.
#include "engine/core/log.h"
#include "engine/store/key_value_store.h"
#include "foundation/ui_extentions.h"
#include "localization/localization_manager.h"
#include "screens/ui_controller.h"

std::string UIController::languageCode() const { return LocalizationManager::Instance()->getCurrentLanguageCode(); }

const EpisodeLevelsList& UIController::episodes() const {
    static const EpisodeLevelsList none;
    return episodeLevelList ? *episodeLevelList : none;
}

int UIController::levelsPerEpisode() const { return episodes().GetLevels(currentEpisode); }

void UIController::SetCurrentLevel() {
    if (!episodeLevelList) episodeLevelList = EpisodeLevelsList::Load();
    auto& prefs = eng::KeyValueStore::prefs();
    const std::string code = languageCode();
    currentProgressEpisode = prefs.getInt(EpisodeKey(code), 1);
    currentProgressLevel = prefs.getInt(LevelKey(code), 1);
    // Saved progress outside the content (a damaged value, or an update with fewer episodes) would
    // open a puzzle with no level. Play the nearest level there is; the stored value is left alone
    // (only a solved level writes progress), so a later update that has the level again finds it.
    if (episodeLevelList && !episodeLevelList->episodes.empty()) {
        auto near = episodeLevelList->NearestPlayable(currentProgressEpisode, currentProgressLevel);
        if (near.episode != currentProgressEpisode || near.level != currentProgressLevel) {
            eng::Log::warning(
                "Saved progress (" + code + ") points at episode " + std::to_string(currentProgressEpisode) +
                ", level " + std::to_string(currentProgressLevel) + ", which the game does not have; playing episode " +
                std::to_string(near.episode) + ", level " + std::to_string(near.level));
            currentProgressEpisode = near.episode;
            currentProgressLevel = near.level;
        }
    }
    currentEpisode = currentProgressEpisode;
    currentLevel = currentProgressLevel;
    currentPlayingLevel = totalPlayedLevel =
        episodes().GetCompletedLevels(currentProgressLevel, currentProgressEpisode);
}

void UIController::ResetProgress() {
    auto& prefs = eng::KeyValueStore::prefs();
    const std::string code = languageCode();
    prefs.deleteKey(EpisodeKey(code));
    prefs.deleteKey(LevelKey(code));
    prefs.deleteKey(kHelpShownKey);
    SetCurrentLevel();
}

void UIController::OnLevelCompleted(const Level& lvl) {
    const EpisodeLevelsList& list = episodes();
    if (currentLevel < levelsPerEpisode()) {
        ++currentLevel;
    } else if (currentEpisode < list.totalEpisodes()) {
        ++currentEpisode;
        currentLevel = 1;
    }
    // Overall positions use each episode's own level count (as SetCurrentLevel does): with one count
    // for every episode, solving levels of a shorter episode after a longer one never moved the saved
    // progress, and a restart went back to the longer episode's last level.
    totalPlayedLevel = list.GetCompletedLevels(currentProgressLevel, currentProgressEpisode);
    currentPlayingLevel = list.GetCompletedLevels(currentLevel, currentEpisode);
    if (currentPlayingLevel > totalPlayedLevel) {
        currentProgressLevel = currentLevel;
        currentProgressEpisode = currentEpisode;
    }
    auto& prefs = eng::KeyValueStore::prefs();
    const std::string code = languageCode();
    prefs.setInt(EpisodeKey(code), currentProgressEpisode);
    prefs.setInt(LevelKey(code), currentProgressLevel);
    // A quiet moment: the level-complete screen asks nothing of the frame for a while.
    prefs.backupSoon();

    if (levelCompleteScreen) UIExtentions::Activate(levelCompleteScreen);
    if (links.setLevelCompleteLogo) links.setLevelCompleteLogo(lvl.logo);
    if (links.playLevelUpSound) links.playLevelUpSound();
}

void UIController::LoadSelectedLevel(int episodeNumber, int levelNumber) {
    currentEpisode = episodeNumber;
    currentLevel = levelNumber;
    currentPlayingLevel = episodes().GetCompletedLevels(levelNumber, episodeNumber);
    if (links.gameLoadLevel) links.gameLoadLevel();
}
