#pragma once
// The list of episodes with their level counts ("Data/EpisodeLevelsList"), used for overall
// positions across episodes.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

struct EpisodeData {
    int episodeNumber = 0;
    int levelsNumber = 0;
};

struct EpisodeLevelsList {
    std::vector<EpisodeData> episodes;

    static constexpr const char* kDefaultPath = "Data/EpisodeLevelsList";

    int totalEpisodes() const { return static_cast<int>(episodes.size()); }
    // Overall position (from 1 across episodes) of level `currentLevel` of episode `episodeNumber`:
    // the level plus the counts of every listed episode numbered lower.
    int GetCompletedLevels(int currentLevel, int episodeNumber) const;
    // Level count of the first entry with that number, or -1.
    int GetLevels(int currentEpisode) const;

    struct Position {
        int episode = 1;
        int level = 1;
        bool operator==(const Position&) const = default;
    };
    // The playable level nearest to (episode, level): the position itself when the list has it,
    // else the nearest level of that episode, else the first level of the first episode (below the
    // list) or the last level of the nearest lower episode (above it or in a gap). Episodes without
    // levels are passed over. An empty list gives episode 1, level 1.
    Position NearestPlayable(int episode, int level) const;

    // The shared record at `path`; nullptr (with a warning naming the asset) when missing or malformed.
    static std::shared_ptr<EpisodeLevelsList> Load(const std::string& path = kDefaultPath);
    // {"episodes":[{"episodeNumber":1,"levelsCount":20}, ...]} ("levelsNumber" is read as well).
    static std::shared_ptr<EpisodeLevelsList> Parse(const nlohmann::json& j);
};
