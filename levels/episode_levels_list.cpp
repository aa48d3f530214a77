/*
 * Answers questions about episode positions by scanning the list from front to back, and builds
 * that list from JSON. The scans compare episode numbers rather than positions in the list, so
 * entries need not be sorted. Load hands Parse to the resource loader, and Parse reports a
 * malformed record by throwing.
 */
#include "levels/episode_levels_list.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/assets/resources.h"

// With 20 levels in episode 1 and 15 in episode 2, level 3 of episode 3 gives 3 + 20 + 15 = 38.
// The level itself is not checked against its episode's count.
int EpisodeLevelsList::GetCompletedLevels(int currentLevel, int episodeNumber) const {
    int before = 0;
    for (const auto& e : episodes)
        if (e.episodeNumber < episodeNumber) before += e.levelsNumber;
    return currentLevel + before;
}

int EpisodeLevelsList::GetLevels(int currentEpisode) const {
    for (const auto& e : episodes)
        if (e.episodeNumber == currentEpisode) return e.levelsNumber;
    return -1;
}

EpisodeLevelsList::Position EpisodeLevelsList::NearestPlayable(int episode, int level) const {
    const EpisodeData* first = nullptr;  // lowest numbered episode with levels
    const EpisodeData* below = nullptr;  // highest numbered one under `episode`
    for (const auto& e : episodes) {
        if (e.levelsNumber <= 0) continue;
        if (e.episodeNumber == episode)
            return {episode, level < 1 ? 1 : level > e.levelsNumber ? e.levelsNumber : level};
        // Strict comparisons keep the earlier entry when two share a number.
        if (!first || e.episodeNumber < first->episodeNumber) first = &e;
        if (e.episodeNumber < episode && (!below || e.episodeNumber > below->episodeNumber)) below = &e;
    }
    // For playable episodes 1 (20 levels) and 3, asking for episode 2 gives episode 1, level 20,
    // while asking for episode 0 finds nothing below and gives episode 1, level 1.
    if (below) return {below->episodeNumber, below->levelsNumber};
    if (first) return {first->episodeNumber, 1};
    return {};
}

std::shared_ptr<EpisodeLevelsList> EpisodeLevelsList::Load(const std::string& path) {
    return eng::Resources::loadAsset<EpisodeLevelsList>(path, &EpisodeLevelsList::Parse);
}

std::shared_ptr<EpisodeLevelsList> EpisodeLevelsList::Parse(const nlohmann::json& j) {
    if (!j.is_object() || !j.contains("episodes") || !j.at("episodes").is_array())
        throw std::runtime_error("no \"episodes\" list");
    auto list = std::make_shared<EpisodeLevelsList>();
    for (const auto& e : j.at("episodes")) {
        EpisodeData d;
        d.episodeNumber = e.at("episodeNumber").get<int>();
        // "levelsCount" wins when both keys are present; with neither, at() throws and the whole
        // list is rejected.
        d.levelsNumber = e.contains("levelsCount") ? e.at("levelsCount").get<int>() : e.at("levelsNumber").get<int>();
        if (d.levelsNumber < 0)
            throw std::runtime_error("episode " + std::to_string(d.episodeNumber) + " has a negative level count");
        list->episodes.push_back(d);
    }
    return list;
}
