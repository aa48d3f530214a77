#pragma once
// Stand-in for the remote-configuration service: defaults, fetch, activate, get value as string.
// A fetch is an HTTP GET of a JSON object of string values from the settings' "remoteConfigUrl"
// (by default a file in content/, so a fresh install has real values offline). The fetched values
// take effect when activated; a value read is the activated one, else the default, else "".
//
// Faults (no answer, time-out, error status, a body that is no JSON object or too large) fault the
// fetch task with the reason and a warning in the log; the values already there stay.
//
// As on a device, activated values outlive the run: they are kept in remote_config.json beside the
// key-value store's file, so a start without the network reads the last activated values rather
// than the defaults (and the remote level order does not flip back and forth between runs).
//
// Settings: remoteConfigUrl, remoteConfigConnectTimeoutSeconds (3), remoteConfigTimeoutSeconds (8),
// remoteConfigMaxBytes (262144). Main thread only; task results arrive at a frame start.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/task.h"

namespace platform::firebase {

enum class ValueSource { StaticValue, DefaultValue, RemoteValue };

struct ConfigValue {
    std::string value;
    ValueSource Source = ValueSource::StaticValue;
    const std::string& StringValue() const { return value; }
};

// A default as the game gives it; numbers and switches are kept as their text.
using DefaultValue = std::variant<std::string, const char*, int, std::int64_t, double, bool>;

class RemoteConfig {
public:
    static RemoteConfig& DefaultInstance();

    // In the order given; a key given twice keeps the last value.
    Task<void> SetDefaultsAsync(const std::vector<std::pair<std::string, DefaultValue>>& defaults);
    // Fetches unless the last successful fetch is younger than the expiration (0: always fetch).
    Task<void> FetchAsync(double cacheExpirationSeconds);
    // Makes the last fetched values current; the result says whether anything was activated.
    Task<bool> ActivateAsync();

    ConfigValue GetValue(const std::string& key) const;
    // Where activated values are kept; empty while the key-value store is in memory only.
    static std::string persistPath();
    // Why the last fetch failed; empty after a good one.
    const std::string& lastFetchError() const { return lastFetchError_; }

    // Parses a response body into values; false with the reason when it is not a JSON object.
    static bool parseValues(const std::string& body, std::map<std::string, std::string>& out, std::string& error);

    // Forget defaults and values (tests run many starts in one process).
    void ResetForTesting();

private:
    RemoteConfig() = default;
    void loadPersisted() const;
    void persist() const;

    std::map<std::string, std::string> defaults_;
    std::map<std::string, std::string> fetched_;
    mutable std::map<std::string, std::string> active_;
    mutable std::string loadedFrom_;  // file the activated values were read from
    mutable bool loaded_ = false;
    bool hasFetched_ = false;  // fetched values not yet activated
    bool everFetched_ = false;
    double lastFetchTime_ = 0;
    std::string lastFetchError_;
    std::uint64_t generation_ = 0;  // fetches answered after a reset are dropped
};

}  // namespace platform::firebase
