/*
 * Builds display names by falling back from one source to the next: a localized text, for episodes
 * the name in the episode's data, and last an English word with the number. An empty text counts
 * as missing, and without a LocalizationManager the string tables are skipped.
 */
#include "screens/episode_names.h"

#include "levels/level.h"
#include "localization/localization_manager.h"

namespace {
std::string textFor(const std::string& tag, const std::string& fallback) {
    if (!LocalizationManager::Exists()) return fallback;
    auto t = LocalizationManager::Instance()->GetLocalizedTextForTag(tag);
    return t && !t->empty() ? *t : fallback;
}
}  // namespace

std::string EpisodeDisplayName(int episode) {
    if (auto t = LocalizationManager::Exists()
                     ? LocalizationManager::Instance()->GetLocalizedTextForTag("txtEpisode" + std::to_string(episode))
                     : std::nullopt;
        t && !t->empty())
        return *t;
    if (auto info = LevelInfo::Load(episode); info && !info->episodeName.empty()) return info->episodeName;
    // The tag without a number gives the word alone; with no text for it either, episode 7 reads
    // "Episode 7".
    return textFor("txtEpisode", "Episode") + " " + std::to_string(episode);
}

std::string LevelDisplayName(int levelInEpisode) {
    return textFor("txtLevel", "Level") + " " + std::to_string(levelInEpisode);
}
