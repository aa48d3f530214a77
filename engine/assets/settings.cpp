/*
 * Answers typed reads of a JSON object held in one process-wide state, with overrides laid over
 * it. Each getter goes through lookup(), which takes the lock, tries the overrides, loads the file
 * if that is due and returns a copy, so the conversion afterwards runs without the lock. A getter
 * that can't convert the value it finds returns the caller's default. loadFrom() pins a file until
 * reset(); otherwise the file follows the content root.
 */
#include "engine/assets/settings.h"

#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/assets/resources.h"
#include "engine/core/files.h"
#include "engine/core/log.h"

namespace eng {
namespace {

struct State {
    std::mutex mutex;
    nlohmann::json data = nlohmann::json::object();
    std::string source;  // file the data came from
    bool loaded = false;
    // Set by loadFrom() and cleared by reset(); while set, ensureLoaded() leaves the data alone,
    // even if that load failed.
    bool explicitFile = false;
    std::map<std::string, nlohmann::json> overrides;
};

State& state() {
    static State s;
    return s;
}

// The caller holds the mutex. The state is marked loaded before the read, so a missing or
// malformed file is tried and warned about once instead of at every lookup.
bool loadLocked(State& s, const std::string& file) {
    s.data = nlohmann::json::object();
    s.source = file;
    s.loaded = true;
    std::string text;
    if (!readWholeFile(file, text)) {
        Log::warning("Settings file " + file + " not found; using defaults");
        return false;
    }
    try {
        auto j = nlohmann::json::parse(text);
        if (!j.is_object()) {
            Log::warning("Settings file " + file + " is not a JSON object; using defaults");
            return false;
        }
        s.data = std::move(j);
        return true;
    } catch (const nlohmann::json::parse_error& e) {
        Log::warning("Settings file " + file + " is malformed (" + e.what() + "); using defaults");
        return false;
    }
}

void ensureLoaded(State& s) {
    if (s.explicitFile) return;
    std::string file = Resources::root() + "/" + Settings::kFileName;
    // A changed content root gives a different file name, so the next lookup loads again from the
    // new place.
    if (!s.loaded || s.source != file) loadLocked(s, file);
}

nlohmann::json lookup(const std::string& key) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (auto it = s.overrides.find(key); it != s.overrides.end()) return it->second;
    ensureLoaded(s);
    // A member whose literal name contains the dots wins over the nested path.
    if (auto it = s.data.find(key); it != s.data.end()) return *it;
    const nlohmann::json* cur = &s.data;
    size_t start = 0;
    // For "a.b" the first pass steps into member a, the second into b, where no dot is left and
    // the value is returned. A missing part, or a step into something that isn't an object, gives
    // null, which reads as absent.
    while (true) {
        size_t dot = key.find('.', start);
        std::string part = key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!cur->is_object()) return nullptr;
        auto it = cur->find(part);
        if (it == cur->end()) return nullptr;
        cur = &*it;
        if (dot == std::string::npos) return *cur;
        start = dot + 1;
    }
}

std::string expand(std::string text) {
    static const std::string tag = "{content}";
    for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at)) {
        const std::string& root = Resources::root();
        text.replace(at, tag.size(), root);
        // Searching goes on after the inserted root, so a root that itself contains the tag can't
        // make this loop forever.
        at += root.size();
    }
    return text;
}

}  // namespace

bool Settings::loadFrom(const std::string& file) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.explicitFile = true;
    return loadLocked(s, file);
}

void Settings::reset() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.explicitFile = false;
    s.loaded = false;
    s.data = nlohmann::json::object();
}

void Settings::preload() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    ensureLoaded(s);
}

bool Settings::has(const std::string& key) { return !lookup(key).is_null(); }

nlohmann::json Settings::get(const std::string& key) { return lookup(key); }

std::string Settings::getString(const std::string& key, const std::string& def) {
    auto v = lookup(key);
    if (v.is_string()) return expand(v.get<std::string>());
    if (v.is_number() || v.is_boolean()) return v.dump();
    return def;
}

int Settings::getInt(const std::string& key, int def) {
    auto v = lookup(key);
    if (v.is_number_integer()) return v.get<int>();
    if (v.is_number()) return static_cast<int>(v.get<double>());
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_string()) {
        try {
            size_t used = 0;
            int n = std::stoi(v.get<std::string>(), &used);
            // The whole text must be used: "12" gives 12, while "12px" stops after two characters
            // and gives the default.
            if (used == v.get<std::string>().size()) return n;
        } catch (const std::exception&) {
        }
    }
    return def;
}

double Settings::getDouble(const std::string& key, double def) {
    auto v = lookup(key);
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) {
        try {
            size_t used = 0;
            double d = std::stod(v.get<std::string>(), &used);
            if (used == v.get<std::string>().size()) return d;
        } catch (const std::exception&) {
        }
    }
    return def;
}

bool Settings::getBool(const std::string& key, bool def) {
    auto v = lookup(key);
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    if (v.is_string()) {
        const std::string& t = v.get_ref<const std::string&>();
        if (t == "true" || t == "1" || t == "yes" || t == "on") return true;
        if (t == "false" || t == "0" || t == "no" || t == "off") return false;
    }
    return def;
}

void Settings::set(const std::string& key, const std::string& value) {
    // With exceptions off, text that isn't JSON comes back as a discarded value instead of
    // throwing.
    nlohmann::json v = nlohmann::json::parse(value, nullptr, false);
    if (v.is_discarded()) v = value;  // not a JSON literal: plain text
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.overrides[key] = std::move(v);
}

bool Settings::setFromArgument(const std::string& arg) {
    // Splits at the first '=', so "a=b=c" sets a to "b=c".
    size_t eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    set(arg.substr(0, eq), arg.substr(eq + 1));
    return true;
}

void Settings::clearOverrides() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.overrides.clear();
}

}  // namespace eng
