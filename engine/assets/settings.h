#pragma once
// Application settings from content/settings.json (product name, version, addresses, ad units and
// the fake SDKs' behaviour), with overrides set from the command line (`--set key=value`).
//
// Keys name nested members with dots: "ads.loadDelaySeconds", "adUnits.banner.live". An override
// takes precedence over the file; its text is read as a JSON literal when it is one ("0.5", "true"),
// else as a string. In string values "{content}" stands for the content folder (Resources::root()),
// so "file://{content}/Data/RemoteConfigDefaults.json" works from any working directory.
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace eng {

class Settings {
public:
    static constexpr const char* kFileName = "settings.json";

    // Loads the file (replacing what was loaded; overrides stay). A missing or malformed file leaves
    // no settings, so every read gives its default, and logs a warning.
    static bool loadFrom(const std::string& file);
    // Back to reading <content root>/settings.json on next use.
    static void reset();
    // Reads the file now (it is otherwise read at the first lookup): from a helper at start-up.
    static void preload();

    static bool has(const std::string& key);
    static std::string getString(const std::string& key, const std::string& def = "");
    static int getInt(const std::string& key, int def = 0);
    static bool getBool(const std::string& key, bool def = false);
    static double getDouble(const std::string& key, double def = 0);
    // The raw value (null when absent), for lists and objects.
    static nlohmann::json get(const std::string& key);

    static void set(const std::string& key, const std::string& value);
    // "key=value" as given on the command line; false (and nothing set) without '=' or a key.
    static bool setFromArgument(const std::string& keyEqualsValue);
    static void clearOverrides();
};

}  // namespace eng
