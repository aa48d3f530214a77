/*
 * Turns episode JSON into level records and resolves picture paths to sprites. Load builds the
 * asset path from the episode number and gives the resource loader a callback into Parse. Parse
 * throws when the episode's own fields are wrong, but catches what parseLevel throws for a single
 * entry, so the remaining levels still load.
 */
#include "levels/level.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/assets/resources.h"

// An empty path means no picture was authored, so the loader is not asked for it.
std::shared_ptr<eng::Sprite> PictureRef::sprite() const {
    if (path.empty()) return nullptr;
    return eng::Resources::loadSprite(path);
}

std::string LevelInfo::PathOf(int episodeNumber) { return "Levels/Episode-" + std::to_string(episodeNumber); }

std::shared_ptr<LevelInfo> LevelInfo::Load(int episodeNumber) {
    const std::string path = PathOf(episodeNumber);
    return eng::Resources::loadAsset<LevelInfo>(path, [path](const nlohmann::json& j) { return Parse(j, path); });
}

namespace {

// An optional field that is missing or null reads as empty text, while a required one throws in
// both cases. A value of another type, such as a number, throws even when the field is optional.
std::string textField(const nlohmann::json& j, const char* key, bool required) {
    if (!j.contains(key)) {
        if (required) throw std::runtime_error(std::string("no \"") + key + "\"");
        return {};
    }
    const auto& v = j.at(key);
    if (v.is_null() && !required) return {};
    if (!v.is_string()) throw std::runtime_error(std::string("\"") + key + "\" is not text");
    return v.get<std::string>();
}

Level parseLevel(const nlohmann::json& j) {
    if (!j.is_object()) throw std::runtime_error("not an object");
    Level level;
    // A missing key becomes a null value here, which falls through to the throw below.
    const auto& number = j.contains("levelNumber") ? j.at("levelNumber") : nlohmann::json();
    if (number.is_string()) {
        level.levelNumber = number.get<std::string>();
    } else if (number.is_number_integer()) {
        // Numbers are stored as text, so 7 and "7" both end up as the key "7".
        level.levelNumber = std::to_string(number.get<long long>());
    } else {
        throw std::runtime_error("no \"levelNumber\" text");
    }
    if (j.contains("allPictures")) {
        const auto& pics = j.at("allPictures");
        if (!pics.is_array()) throw std::runtime_error("\"allPictures\" is not a list");
        // A new Level starts with four empty pictures; they are dropped so that only the authored
        // ones remain. Without an "allPictures" key the four empty ones stay.
        level.allPictures.clear();
        for (const auto& p : pics) {
            if (!p.is_string()) throw std::runtime_error("a picture of \"allPictures\" is not a path");
            level.allPictures.emplace_back(p.get<std::string>());
        }
    }
    level.logo = PictureRef(textField(j, "logo", false));
    level.defaultAnswer = textField(j, "defaultAnswer", true);
    level.answer = textField(j, "answer", false);
    if (j.contains("localizedAnswers")) {
        const auto& answers = j.at("localizedAnswers");
        if (!answers.is_array()) throw std::runtime_error("\"localizedAnswers\" is not a list");
        for (const auto& a : answers) {
            if (!a.is_object()) throw std::runtime_error("a localized answer is not an object");
            LocalizedAnswer la(textField(a, "languageCode", true));
            // Both fields are required, so one incomplete localized answer makes the whole level
            // fail and be skipped.
            la.answer = textField(a, "answer", true);
            level.localizedAnswers.push_back(std::move(la));
        }
    }
    return level;
}

}  // namespace

// The checks run before anything is built, so a record that is not an episode throws without
// leaving a partial result.
std::shared_ptr<LevelInfo> LevelInfo::Parse(const nlohmann::json& j, const std::string& asset) {
    if (!j.is_object()) throw std::runtime_error("not an episode record");
    if (!j.contains("episodeNumber") || !j.at("episodeNumber").is_number_integer())
        throw std::runtime_error("no \"episodeNumber\"");
    if (!j.contains("allLevels") || !j.at("allLevels").is_array()) throw std::runtime_error("no \"allLevels\" list");
    auto info = std::make_shared<LevelInfo>();
    info->episodeNumber = j.at("episodeNumber").get<int>();
    info->episodeName = textField(j, "episodeName", false);
    const auto& levels = j.at("allLevels");
    // Skipped entries leave no gap: if the third of five is broken, the fourth lands at index 2
    // and the list holds four levels.
    for (size_t i = 0; i < levels.size(); ++i) {
        // One broken level must not take the whole episode with it.
        try {
            info->allLevels.push_back(parseLevel(levels[i]));
        } catch (const std::exception& e) {
            // Entries are counted from 1 in the warning, so index 0 is reported as entry 1.
            eng::Log::warning("LevelReader: " + asset + " level entry " + std::to_string(i + 1) +
                              " skipped: " + e.what());
        }
    }
    return info;
}
