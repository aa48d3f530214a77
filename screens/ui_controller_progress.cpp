// The saved play position, kept per language under keys suffixed by the language code.
#include <optional>

#include "engine/core/log.h"
#include "engine/store/key_value_store.h"
#include "foundation/ui_extentions.h"
#include "localization/localization_manager.h"
#include "screens/ui_controller.h"

namespace {

// The level after (episode, level) in play order; none after the last level of the last episode.
std::optional<EpisodeLevelsList::Position> nextLevel(const EpisodeLevelsList& list, int episode, int level) {
    if (level < list.GetLevels(episode)) return EpisodeLevelsList::Position{episode, level + 1};
    if (list.GetLevels(episode + 1) > 0) return EpisodeLevelsList::Position{episode + 1, 1};
    return std::nullopt;
}

// With the final level stored as solved: all is solved while it is still the final one; after an
// update that added levels the player goes on with the first new one.
void applySolved(const EpisodeLevelsList& list, UIController::SavedProgress& p, bool storedSolved) {
    p.allSolved = false;
    if (!storedSolved || list.episodes.empty()) return;
    if (auto next = nextLevel(list, p.episode, p.level)) {
        p.episode = next->episode;
        p.level = next->level;
    } else {
        p.allSolved = true;
    }
}

}  // namespace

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
    const bool storedSolved = prefs.getInt(AllSolvedKey(code), 0) == 1;
    SavedProgress p{currentProgressEpisode, currentProgressLevel, false};
    applySolved(episodes(), p, storedSolved);
    allLevelsSolved = p.allSolved;
    if (storedSolved && !p.allSolved) {
        // Levels were added after the one solved last: the new first one is the furthest reached.
        currentProgressEpisode = p.episode;
        currentProgressLevel = p.level;
        prefs.setInt(EpisodeKey(code), currentProgressEpisode);
        prefs.setInt(LevelKey(code), currentProgressLevel);
        prefs.deleteKey(AllSolvedKey(code));
    }
    currentEpisode = currentProgressEpisode;
    currentLevel = currentProgressLevel;
    currentPlayingLevel = totalPlayedLevel =
        episodes().GetCompletedLevels(currentProgressLevel, currentProgressEpisode);
}

UIController::SavedProgress UIController::StoredProgress(const std::string& code) const {
    auto& prefs = eng::KeyValueStore::prefs();
    SavedProgress p{prefs.getInt(EpisodeKey(code), 1), prefs.getInt(LevelKey(code), 1), false};
    const EpisodeLevelsList& list = episodes();
    if (!list.episodes.empty()) {
        auto near = list.NearestPlayable(p.episode, p.level);
        p.episode = near.episode;
        p.level = near.level;
    }
    applySolved(list, p, prefs.getInt(AllSolvedKey(code), 0) == 1);
    return p;
}

void UIController::OnLanguageChanged(const std::string&) {
    // Without this the next solved level would write this language's position over the new one's.
    const bool playing = gameScreen && gameScreen->activeInHierarchy();
    const int episode = currentEpisode, level = currentLevel, position = currentPlayingLevel;
    SetCurrentLevel();
    if (playing) {
        currentEpisode = episode;
        currentLevel = level;
        currentPlayingLevel = position;
    }
}

void UIController::ResetProgress() {
    auto& prefs = eng::KeyValueStore::prefs();
    const std::string code = languageCode();
    prefs.deleteKey(EpisodeKey(code));
    prefs.deleteKey(LevelKey(code));
    prefs.deleteKey(AllSolvedKey(code));
    prefs.deleteKey(kHelpShownKey);
    SetCurrentLevel();
}

void UIController::OnLevelCompleted(const Level& lvl) {
    const EpisodeLevelsList& list = episodes();
    // Progress never passes the furthest level reached, so solving the final level solves them all.
    const bool finalLevel = !list.episodes.empty() && !nextLevel(list, currentEpisode, currentLevel);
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
    if (finalLevel) {
        allLevelsSolved = true;
        prefs.setInt(AllSolvedKey(code), 1);
    }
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
