/*
 * Keeps three layers of string values: defaults, fetched values waiting for activation, and active
 * values, which are also saved to disk. A fetch fills only the waiting layer, and ActivateAsync
 * moves it into the active one, so values do not change under the game in the middle of a fetch.
 * GetValue looks in the active layer first and then in the defaults. A generation counter, raised
 * by a reset, lets requests begun earlier finish their tasks without writing into the new state.
 */
#include "platform/remote_config.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/assets/settings.h"
#include "engine/core/log.h"
#include "engine/net/http_client.h"
#include "engine/store/key_value_store.h"

namespace platform::firebase {

namespace {

// Turns a default into the text form remote values have, so both layers can be read alike. Doubles
// go through the JSON writer, which gives 0.5 as "0.5" where std::to_string would give "0.500000".
// A null C string becomes empty text.
std::string toText(const DefaultValue& v) {
    struct Visit {
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const char* s) const { return s ? s : ""; }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return nlohmann::json(d).dump(); }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
    };
    return std::visit(Visit{}, v);
}

// Steady time in seconds: changes to the wall clock cannot make a cached fetch look older or
// younger. Only differences between two readings are meaningful.
double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string RemoteConfig::persistPath() {
    const std::string& store = eng::KeyValueStore::prefs().path();
    // An in-memory store has no path; the empty result tells loadPersisted and persist to skip the
    // disk.
    if (store.empty()) return {};
    return (std::filesystem::path(store).parent_path() / "remote_config.json").string();
}

// Lazy and const because GetValue calls it on each read; the mutable members hold the cache. The
// file is read once per path, and again only when the key-value store has moved to another path.
void RemoteConfig::loadPersisted() const {
    std::string path = persistPath();
    if (loaded_ && path == loadedFrom_) return;
    if (loaded_) active_.clear();  // another installation's store: its own values
    // Recorded before the file is opened, so a missing or unreadable file is not tried again on
    // each later read.
    loaded_ = true;
    loadedFrom_ = path;
    if (path.empty()) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;  // nothing activated on this installation yet
    std::stringstream ss;
    ss << in.rdbuf();
    std::map<std::string, std::string> values;
    std::string why;
    if (!parseValues(ss.str(), values, why)) {
        eng::Log::warning("Stored remote configuration " + path + " is unreadable (" + why + "); using the defaults");
        return;
    }
    active_ = std::move(values);
}

void RemoteConfig::persist() const {
    std::string path = persistPath();
    if (path.empty()) return;
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : active_) j[k] = v;
    // Written aside and renamed over, so a crash mid-write leaves the old values whole.
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << j.dump();
        if (!out) {
            eng::Log::warning("Could not keep the remote configuration in " + path);
            return;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) eng::Log::warning("Could not keep the remote configuration in " + path + ": " + ec.message());
}

RemoteConfig& RemoteConfig::DefaultInstance() {
    static RemoteConfig instance;
    return instance;
}

Task<void> RemoteConfig::SetDefaultsAsync(const std::vector<std::pair<std::string, DefaultValue>>& defaults) {
    TaskCompletionSource<void> source;
    std::vector<std::pair<std::string, std::string>> values;
    // Converted to text now rather than in the queued job, since a const char* default need not
    // outlive this call.
    for (auto& [k, v] : defaults) values.emplace_back(k, toText(v));
    std::uint64_t gen = generation_;
    detail::runOnMainThread([this, source, values = std::move(values), gen]() mutable {
        // After a reset the old defaults are dropped, but the task still completes so that nobody
        // waits on it for ever.
        if (gen == generation_)
            for (auto& [k, v] : values) defaults_[k] = v;
        source.setResult();
    });
    return source.task();
}

bool RemoteConfig::parseValues(const std::string& body, std::map<std::string, std::string>& out, std::string& error) {
    // The false argument turns off exceptions; bad input gives a discarded value instead, which is
    // tested next.
    nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_discarded()) {
        error = "the answer is not JSON";
        return false;
    }
    if (!j.is_object()) {
        error = "the answer is not a JSON object";
        return false;
    }
    // Cleared only once the body is known to be an object, so a failed parse leaves the caller's
    // map alone. For {"a":"x","b":3,"c":null} the result is a = "x" and b = "3"; c is left out, so
    // a read of it falls back to its default.
    out.clear();
    for (auto& [k, v] : j.items()) {
        // Values are strings; a number, switch or nested JSON is kept as its JSON text.
        if (v.is_string())
            out[k] = v.get<std::string>();
        else if (!v.is_null())
            out[k] = v.dump();
    }
    return true;
}

Task<void> RemoteConfig::FetchAsync(double cacheExpirationSeconds) {
    TaskCompletionSource<void> source;
    // With an expiration of 3600, a success 100 seconds ago completes the task without a request.
    // everFetched_ is needed because a lastFetchTime_ of 0 could otherwise pass for a recent
    // fetch.
    if (cacheExpirationSeconds > 0 && everFetched_ && now() - lastFetchTime_ < cacheExpirationSeconds) {
        detail::runOnMainThread([source]() mutable { source.setResult(); });
        return source.task();
    }
    std::string url = eng::Settings::getString("remoteConfigUrl");
    std::uint64_t gen = generation_;
    // Common end of the failing paths. The stored reason is guarded by the generation, while the
    // task is faulted in either case.
    auto fail = [this, gen](TaskCompletionSource<void>& src, const std::string& why) {
        if (gen == generation_) lastFetchError_ = why;
        eng::Log::warning("Remote configuration fetch failed: " + why);
        src.setError(why);
    };
    if (url.empty()) {
        detail::runOnMainThread([source, fail]() mutable { fail(source, "no remote configuration address is set"); });
        return source.task();
    }
    eng::HttpOptions options;
    options.connectTimeoutSeconds = eng::Settings::getDouble("remoteConfigConnectTimeoutSeconds", 3);
    options.totalTimeoutSeconds = eng::Settings::getDouble("remoteConfigTimeoutSeconds", 8);
    // The floor of 1024 also keeps a negative setting from turning into a huge limit in the cast
    // to size_t.
    options.maxBodyBytes = static_cast<size_t>(std::max(1024, eng::Settings::getInt("remoteConfigMaxBytes", 262144)));
    eng::HttpClient::shared().get(url, options, [this, source, fail, gen, url](const eng::HttpResult& res) mutable {
        if (!res.ok)
            return fail(source, (res.error.empty() ? std::string("request failed") : res.error) + " (" + url + ")");
        std::map<std::string, std::string> values;
        std::string why;
        if (!parseValues(res.body, values, why)) return fail(source, why + " (" + url + ")");
        if (gen == generation_) {
            fetched_ = std::move(values);
            hasFetched_ = true;
            everFetched_ = true;
            // Only a good answer moves the cache time, so after a failure the next call is not
            // held back by it.
            lastFetchTime_ = now();
            lastFetchError_.clear();
        }
        source.setResult();
    });
    return source.task();
}

Task<bool> RemoteConfig::ActivateAsync() {
    TaskCompletionSource<bool> source;
    detail::runOnMainThread([this, source]() mutable {
        // Loads the stored values first, so the comparison is against what the last run activated
        // and a later lazy load cannot overwrite the new values.
        loadPersisted();
        // Fetched values equal to the active ones give false and no disk write. A second call
        // without a new fetch also gives false, as hasFetched_ is cleared below.
        bool activated = hasFetched_ && fetched_ != active_;
        if (hasFetched_) active_ = fetched_;
        hasFetched_ = false;
        if (activated) persist();
        source.setResult(activated);
    });
    return source.task();
}

ConfigValue RemoteConfig::GetValue(const std::string& key) const {
    loadPersisted();
    // A key missing from both maps yields an empty value marked StaticValue.
    if (auto it = active_.find(key); it != active_.end()) return {it->second, ValueSource::RemoteValue};
    if (auto it = defaults_.find(key); it != defaults_.end()) return {it->second, ValueSource::DefaultValue};
    return {};
}

// Clears memory but leaves the file on disk, so the next read loads the stored values again if the
// store still has the same path.
void RemoteConfig::ResetForTesting() {
    defaults_.clear();
    fetched_.clear();
    active_.clear();
    loaded_ = false;
    loadedFrom_.clear();
    hasFetched_ = false;
    everFetched_ = false;
    lastFetchTime_ = 0;
    lastFetchError_.clear();
    // Raised rather than zeroed: it must differ from the number that requests still under way have
    // captured.
    ++generation_;
}

}  // namespace platform::firebase
