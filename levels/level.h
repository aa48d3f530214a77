#pragma once
// Authored level content: one episode asset per "Levels/Episode-N" listing its levels in play order.
// Records are plain data filled by the content loader; game code changes `answer` (and the level
// re-ordering rewrites `levelNumber`) in place on the shared in-memory record.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/assets/texture.h"

// A picture named by its content path ("Pictures/Levels/cat_1"); loaded when asked for.
struct PictureRef {
    std::string path;

    PictureRef() = default;
    PictureRef(std::string p) : path(std::move(p)) {}
    bool empty() const { return path.empty(); }
    // The sprite at `path` (cached by the resource loader), or nullptr when empty or missing.
    std::shared_ptr<eng::Sprite> sprite() const;
    bool operator==(const PictureRef&) const = default;
};

struct LocalizedAnswer {
    std::string languageCode;
    std::string answer;

    LocalizedAnswer() = default;
    explicit LocalizedAnswer(std::string code) : languageCode(std::move(code)) {}
};

struct Level {
    std::string levelNumber;  // decimal text, the key the reader finds a level by
    std::vector<PictureRef> allPictures = std::vector<PictureRef>(4);
    PictureRef logo;
    std::string answer;  // overwritten at every read with the current language's answer
    std::string defaultAnswer;
    std::vector<LocalizedAnswer> localizedAnswers;
};

struct LevelInfo {
    int episodeNumber = 0;
    std::string episodeName;
    std::vector<Level> allLevels;

    int LevelsCount() const { return static_cast<int>(allLevels.size()); }

    // Asset path of an episode: "Levels/Episode-" + N.
    static std::string PathOf(int episodeNumber);
    // The episode record at that path, shared by every holder while held; nullptr (with a warning
    // naming the asset) when it is missing or not an episode.
    static std::shared_ptr<LevelInfo> Load(int episodeNumber);
    // Reads an episode record from its JSON form; throws nlohmann::json exceptions or
    // std::runtime_error on a record that is not an episode. `asset` names it in warnings.
    static std::shared_ptr<LevelInfo> Parse(const nlohmann::json& j, const std::string& asset);
};
