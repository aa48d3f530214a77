#pragma once
// Stand-in for the analytics SDK: an event is a name and an ordered list of parameters, each a text
// or a 64-bit integer. Every event is appended as one JSON line to the output file (analytics.jsonl
// in the data folder, set by the app), keeping the parameter order:
//
//   {"event":"level_start","params":[["level","1"],["episode",1]],"t":1718000000123}
//
// "t" is the wall-clock time of the event in Unix milliseconds. Until an output path is set, events
// are only kept in memory (tests and tools read them with recentEvents()). Main thread only.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace platform::analytics {

// The SDK's predefined names.
inline constexpr const char* kEventTutorialBegin = "tutorial_begin";
inline constexpr const char* kEventTutorialComplete = "tutorial_complete";
inline constexpr const char* kEventLevelStart = "level_start";
inline constexpr const char* kEventLevelEnd = "level_end";
inline constexpr const char* kEventSpendVirtualCurrency = "spend_virtual_currency";
inline constexpr const char* kParameterLevel = "level";
inline constexpr const char* kParameterLevelName = "level_name";
inline constexpr const char* kParameterSuccess = "success";
inline constexpr const char* kParameterItemName = "item_name";
inline constexpr const char* kParameterVirtualCurrencyName = "virtual_currency_name";
inline constexpr const char* kParameterValue = "value";

inline constexpr const char* kFileName = "analytics.jsonl";

struct Parameter {
    std::string name;
    std::variant<std::string, std::int64_t> value;

    Parameter(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
    Parameter(std::string n, const char* v) : name(std::move(n)), value(std::string(v ? v : "")) {}
    Parameter(std::string n, std::int64_t v) : name(std::move(n)), value(v) {}
    Parameter(std::string n, int v) : name(std::move(n)), value(static_cast<std::int64_t>(v)) {}

    bool operator==(const Parameter&) const = default;
};

struct Event {
    std::string name;
    std::vector<Parameter> params;
    std::int64_t timeMs = 0;
};

void LogEvent(const std::string& name);
void LogEvent(const std::string& name, const std::vector<Parameter>& params);
void LogEvent(const std::string& name, const std::string& parameterName, const std::string& value);
void LogEvent(const std::string& name, const std::string& parameterName, std::int64_t value);

// The file events are appended to; empty: memory only. Appends to what the file holds already.
void setOutputPath(const std::string& filePath);
const std::string& outputPath();

// The JSON line written for an event (without the line feed).
std::string toJsonLine(const Event& e);

// The latest events logged in this process, oldest first (at most the last 1000).
std::vector<Event> recentEvents();
void clearRecentEvents();

}  // namespace platform::analytics
