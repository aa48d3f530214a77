#pragma once
// The cross-promotion list: the maker's other games with their icon and store addresses. Authored
// in content/Data/CrosspromoAsset.json and overwritten at start-up by remote data.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "foundation/assets.h"

struct CrosspromoItem {
    std::string game;              // the promoted game's name, also an analytics value
    std::string urlIcon;           // address of the icon picture
    std::string urlDownloadGP;     // Android store address
    std::string urlDownloadApple;  // iOS store address
    bool operator==(const CrosspromoItem&) const = default;
};

class CrosspromoAsset : public com::Tarvix::Common::DescribedAsset {
public:
    static constexpr const char* kPath = "Data/CrosspromoAsset";

    std::vector<CrosspromoItem> items;

    // The authored list (shared while held, like every data asset); nullptr with a warning when
    // the file is missing or malformed.
    static std::shared_ptr<CrosspromoAsset> Load(const std::string& path = kPath);

    // Reads the JSON over this asset field by field: a member that is absent leaves its field as it
    // was, and "items", when present, replaces the whole list. `remote` data must give http or https
    // addresses, as they are downloaded and opened: a remote entry that is malformed or gives another
    // address is left out with a warning naming it. On any other problem (or when no remote entry is
    // usable) nothing changes and `error` says why.
    bool Overwrite(const nlohmann::json& j, bool remote, std::string& error);
};
