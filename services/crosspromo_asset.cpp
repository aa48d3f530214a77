/*
 * Reads the cross-promotion list from JSON under two sets of rules. The authored file, read
 * through Load, is refused whole at its first bad entry, while remote data has bad entries skipped
 * and its addresses checked. Both go through Overwrite, which parses into a local list and
 * replaces items only at the end, so a false result leaves the asset unchanged.
 */
#include "services/crosspromo_asset.h"

#include <nlohmann/json.hpp>

#include "engine/assets/resources.h"
#include "engine/core/log.h"

namespace {

bool webAddress(const std::string& url) {
    auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
    return starts("https://") || starts("http://");
}

// A member of an item: the remote names first, then the authored file's shorter ones.
bool readMember(const nlohmann::json& item, std::initializer_list<const char*> names, std::string& out,
                std::string& error) {
    // The first name with a non-null value wins, so "icon" is ignored when "urlIcon" is given.
    // With none found, out keeps its value and the result is still true: a missing member is no
    // error.
    for (const char* n : names) {
        auto it = item.find(n);
        if (it == item.end() || it->is_null()) continue;
        if (!it->is_string()) {
            error = std::string("\"") + n + "\" is not a string";
            return false;
        }
        out = it->get<std::string>();
        return true;
    }
    return true;
}

}  // namespace

bool CrosspromoAsset::Overwrite(const nlohmann::json& j, bool remote, std::string& error) {
    if (!j.is_object()) {
        error = "not a JSON object";
        return false;
    }
    auto it = j.find("items");
    if (it == j.end()) return true;
    if (!it->is_array()) {
        error = "\"items\" is not a list";
        return false;
    }
    std::vector<CrosspromoItem> parsed;
    for (size_t i = 0; i < it->size(); ++i) {
        const auto& e = (*it)[i];
        std::string why;
        CrosspromoItem item;
        bool ok = e.is_object();
        if (!ok) why = "not an object";
        ok = ok && readMember(e, {"game"}, item.game, why) && readMember(e, {"urlIcon", "icon"}, item.urlIcon, why) &&
             readMember(e, {"urlDownloadGP", "android"}, item.urlDownloadGP, why) &&
             readMember(e, {"urlDownloadApple", "ios"}, item.urlDownloadApple, why);
        if (ok && remote) {
            // An empty address passes, so an entry may lack an icon or a store.
            for (const std::string* url : {&item.urlIcon, &item.urlDownloadGP, &item.urlDownloadApple})
                if (!url->empty() && !webAddress(*url)) {
                    ok = false;
                    why = "address \"" + *url + "\" is not http or https";
                    break;
                }
        }
        if (!ok) {
            // For remote data this text can remain set although the method returns true, so
            // callers must go by the result, not by error.
            error = "item " + std::to_string(i + 1) + ": " + why;
            // Remote data: one bad entry is left out and the others still show.
            if (!remote) return false;
            eng::Log::warning("Cross-promotion " + error +
                              (item.game.empty() ? std::string() : " (\"" + item.game + "\")") + "; left out");
            continue;
        }
        parsed.push_back(std::move(item));
    }
    // Nothing usable in a list that had entries: keep what we have.
    if (parsed.empty() && !it->empty()) return false;
    // A list that is present but empty also gets here, so {"items": []} clears the entries.
    items = std::move(parsed);
    return true;
}

std::shared_ptr<CrosspromoAsset> CrosspromoAsset::Load(const std::string& path) {
    return eng::Resources::loadAsset<CrosspromoAsset>(path, [path](const nlohmann::json& j) {
        auto asset = std::make_shared<CrosspromoAsset>();
        asset->setName("CrosspromoAsset");
        std::string error;
        if (!asset->Overwrite(j, false, error)) {
            eng::Log::warning("Cross-promotion list " + path + " is malformed: " + error);
            return std::shared_ptr<CrosspromoAsset>();
        }
        return asset;
    });
}
