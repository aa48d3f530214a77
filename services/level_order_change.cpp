// The remote re-ordering of one episode's levels, applied in memory at every start-up.
#include <algorithm>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/store/key_value_store.h"
#include "services/first_start.h"

namespace {

const char* kTag = "Level Order Change: ";

// Appends as it goes, so after a false result out may hold the entries before the bad one;
// FromJson passes a local list and keeps it only on success.
bool readItems(const nlohmann::json& list, std::vector<LevelChangeData::ItemData>& out, std::string& error) {
    if (!list.is_array()) {
        error = "\"items\" is not a list";
        return false;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& e = list[i];
        std::string where = "entry " + std::to_string(i + 1);
        if (!e.is_object()) {
            error = where + " is not an object";
            return false;
        }
        LevelChangeData::ItemData item;
        if (auto it = e.find("levelResult"); it != e.end() && !it->is_null()) {
            if (!it->is_string()) {
                error = where + ": \"levelResult\" is not a string";
                return false;
            }
            item.levelResult = it->get<std::string>();
        }
        if (auto it = e.find("newIdx"); it != e.end() && !it->is_null()) {
            // Floating-point numbers are refused even when whole, so 3.0 is an error. A missing
            // newIdx stays 0, which problemWith turns down later because positions start at 1.
            if (!it->is_number_integer()) {
                error = where + ": \"newIdx\" is not a whole number";
                return false;
            }
            auto v = it->get<long long>();
            // Limited while still a long long, since the cast could otherwise wrap into a valid
            // position: 4294967297 would become 1 in a 32-bit int, but becomes 0 here.
            item.newIdx = v < -1000000 || v > 1000000 ? 0 : static_cast<int>(v);  // out of range either way
        }
        out.push_back(std::move(item));
    }
    return true;
}

// Why these moves cannot be applied to the episode, or "" when they can.
std::string problemWith(const std::vector<LevelChangeData::ItemData>& items, const LevelInfo& episode) {
    const int n = episode.LevelsCount();
    std::map<std::string, int> holders;
    for (const auto& l : episode.allLevels) ++holders[l.defaultAnswer];
    std::set<std::string> answers;
    std::set<int> targets;
    for (const auto& item : items) {
        const std::string quoted = "\"" + item.levelResult + "\"";
        auto h = holders.find(item.levelResult);
        if (h == holders.end()) return "no level has the answer " + quoted;
        // ChangeLevelsOrder keys the removed records by answer; with two holders both would be
        // taken out and only one put back, losing a level.
        if (h->second > 1) return "the answer " + quoted + " is held by " + std::to_string(h->second) + " levels";
        // Listed twice, one record would be inserted at two places.
        if (!answers.insert(item.levelResult).second) return "the answer " + quoted + " is listed twice";
        if (item.newIdx < 1 || item.newIdx > n)
            return "position " + std::to_string(item.newIdx) + " for " + quoted + " is outside 1.." + std::to_string(n);
        // Two moves to position 2 could not both hold: the second insert would push the first
        // level on to 3.
        if (!targets.insert(item.newIdx).second)
            return "position " + std::to_string(item.newIdx) + " is given to two levels";
    }
    return {};
}

}  // namespace

bool LevelChangeData::FromJson(const std::string& text, std::string& error) {
    // Cleared first, so a failure leaves the record empty rather than holding old moves.
    items.clear();
    if (text.empty()) return true;
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "the value is not valid JSON";
        return false;
    }
    std::vector<ItemData> parsed;
    if (j.is_array()) {
        if (!readItems(j, parsed, error)) return false;
    } else if (j.is_object()) {
        if (auto it = j.find("items"); it != j.end() && !it->is_null())
            if (!readItems(*it, parsed, error)) return false;
    } else {
        error = "the value is not a JSON object";
        return false;
    }
    items = std::move(parsed);
    return true;
}

// Checks everything before moving anything, so a list is applied whole or not at all. The moves
// name levels by answer and the other levels keep their relative order, so running the same list
// again gives the same result.
void FirstStart::ChangeLevelsOrder() {
    eng::Log::info(std::string(kTag) + "Start");
    std::string stored = eng::KeyValueStore::prefs().getString(kLevelsOrderKey, "");
    eng::Log::info(std::string(kTag) + "Got level changes with value: " + stored);

    auto data = std::make_shared<LevelChangeData>();
    std::string error;
    if (!data->FromJson(stored, error)) {
        eng::Log::warning(std::string(kTag) + "ignored, " + error + "; the levels keep their order");
        return;
    }
    if (data->items.size() < 1) return;
    eng::Log::info(std::string(kTag) + "Detected level changes, activating");

    if (!lvlContent) {
        eng::Log::warning(std::string(kTag) + "ignored, no episode is set to re-order");
        return;
    }
    LevelInfo& episode = *lvlContent;
    if (std::string why = problemWith(data->items, episode); !why.empty()) {
        eng::Log::warning(std::string(kTag) + "ignored, " + why + " in episode " +
                          std::to_string(episode.episodeNumber) + "; the levels keep their order");
        return;
    }

    std::vector<std::string> toMove;
    std::vector<std::pair<std::string, int>> pairs;
    for (const auto& item : data->items) {
        toMove.push_back(item.levelResult);
        pairs.emplace_back(item.levelResult, item.newIdx);
    }

    // Records move, they are not copied over one another: a level being played keeps its record.
    std::map<std::string, std::shared_ptr<Level>> moved;
    auto& levels = episode.allLevels.records();
    // Walks backwards because erasing at i shifts only records already visited. moved takes a
    // shared pointer before the erase, so the record outlives its removal.
    for (size_t i = levels.size(); i-- > 0;) {
        if (std::find(toMove.begin(), toMove.end(), levels[i]->defaultAnswer) == toMove.end()) continue;
        moved.emplace(levels[i]->defaultAnswer, levels[i]);
        levels.erase(levels.begin() + static_cast<std::ptrdiff_t>(i));
    }

    // Lowest position first, since each insert shifts what lies behind it. For A B C D E with D to
    // 1 and A to 4, removal leaves B C E, then come D B C E and D B C A E. In the opposite order A
    // would go in fourth, be shifted by D and finish fifth.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [answer, idx] : pairs) {
        // problemWith ensured that idx is at least 1, so idx - 1 cannot wrap; min turns a position
        // past the current end into an append.
        auto pos = std::min(static_cast<size_t>(idx - 1), levels.size());
        levels.insert(levels.begin() + static_cast<std::ptrdiff_t>(pos), moved.at(answer));
    }
    // A level whose number changes gets a new record with the new number: whoever holds the old one
    // (the game screen) keeps the level, number and all, until it loads the next level.
    for (size_t i = 0; i < levels.size(); ++i) {
        std::string number = std::to_string(i + 1);
        // Unmoved levels are checked too, as a move can shift them. In the example above, if
        // numbered 1 to 5 before, B, C and E keep their records, while D becomes "1" and A "4" in
        // new ones.
        if (levels[i]->levelNumber == number) continue;
        auto renumbered = std::make_shared<Level>(*levels[i]);
        renumbered->levelNumber = std::move(number);
        levels[i] = std::move(renumbered);
    }
    eng::Log::info(std::string(kTag) + "Finalized level Changes");
}
