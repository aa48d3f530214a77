/*
 * Turns each logged event into a JSON line, keeps the event in a bounded in-memory list and
 * appends the line to a file when a path is set. The LogEvent overloads all end in record, which
 * stamps nothing itself: the time is taken just before the call. One mutex-guarded state holds the
 * list, the path and the file, which is opened at the first event after the path is set.
 */
#include "platform/analytics.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace platform::analytics {
namespace {

constexpr size_t kRecentCap = 1000;

struct State {
    std::mutex mutex;
    std::string path;
    std::FILE* out = nullptr;   // stdio: a stream would set up the locale on the way to the first frame
    bool failedToOpen = false;  // warn once per path, not at every event
    std::deque<Event> recent;
};

State& state() {
    static State s;
    return s;
}

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void record(Event e) {
    auto& s = state();
    std::string line = toJsonLine(e);
    // Filled under the lock but logged after it is released, so the logger never runs while the
    // mutex is held.
    std::string warning;
    {
        std::lock_guard lock(s.mutex);
        s.recent.push_back(std::move(e));
        if (s.recent.size() > kRecentCap) s.recent.pop_front();
        // Such an event stays in memory only; setting a path later does not write it out.
        if (s.path.empty()) return;
        if (!s.out && !s.failedToOpen) {
            s.out = std::fopen(s.path.c_str(), "ab");
            if (!s.out) {
                s.failedToOpen = true;
                warning = "Analytics: cannot write events to " + s.path + "; they are kept in memory only";
            }
        }
        if (s.out) {
            line.push_back('\n');
            std::fwrite(line.data(), 1, line.size(), s.out);
            // Flushed at every event, so a crash of the program does not lose lines still in the
            // stdio buffer.
            std::fflush(s.out);
        }
    }
    if (!warning.empty()) eng::Log::warning(warning);
}

}  // namespace

std::string toJsonLine(const Event& e) {
    using Json = nlohmann::ordered_json;
    // An array of pairs rather than an object, so repeated names survive as well as the order.
    Json params = Json::array();
    for (const auto& p : e.params) {
        if (auto* text = std::get_if<std::string>(&p.value)) {
            params.push_back(Json::array({p.name, *text}));
        } else {
            params.push_back(Json::array({p.name, std::get<std::int64_t>(p.value)}));
        }
    }
    Json line;
    line["event"] = e.name;
    line["params"] = std::move(params);
    line["t"] = e.timeMs;
    // A text that is not valid UTF-8 is written with replacement characters rather than lost.
    return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void LogEvent(const std::string& name) { LogEvent(name, std::vector<Parameter>{}); }

void LogEvent(const std::string& name, const std::vector<Parameter>& params) { record({name, params, nowMs()}); }

void LogEvent(const std::string& name, const std::string& parameterName, const std::string& value) {
    LogEvent(name, {Parameter(parameterName, value)});
}

void LogEvent(const std::string& name, const std::string& parameterName, std::int64_t value) {
    LogEvent(name, {Parameter(parameterName, value)});
}

// Closes the old file and clears the failure mark, so the next event tries to open the new path
// and can warn again.
void setOutputPath(const std::string& filePath) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.out) std::fclose(s.out);
    s.out = nullptr;
    s.path = filePath;
    s.failedToOpen = false;
}

const std::string& outputPath() { return state().path; }

// Returns a copy made under the lock, so later events do not change it.
std::vector<Event> recentEvents() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return {s.recent.begin(), s.recent.end()};
}

// Empties the in-memory list only; the file keeps its lines.
void clearRecentEvents() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.recent.clear();
}

}  // namespace platform::analytics
