#pragma once
// What the player reads for an episode and a level, the same on every screen: "Level N" counts
// within the episode, and the episode's localized name ("txtEpisode<N>") stands beside it.
#include <string>

// The episode's name in the current language; the episode file's own name, then "Episode N",
// when the string tables have none.
std::string EpisodeDisplayName(int episode);
// "Level N" in the current language, N counted within the episode.
std::string LevelDisplayName(int levelInEpisode);
