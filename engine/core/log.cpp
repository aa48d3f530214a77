/*
 * Sends each logged line to as many as three places: standard error after filtering, the log file
 * or a bounded buffer that stands in for it, and the live captures. Everything shared sits in one
 * state object behind one mutex, which the capture readers take as well, so threads may log while
 * another reads. A line logged with no file open reaches a later file only if holdForFile() was
 * called before it.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_set>

namespace eng {
namespace {

// Info lines get no prefix. The prefix is also part of the key for repeats, so one text logged as
// a warning and as an error shows once for each.
const char* prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Warning: return "warning: ";
        case LogLevel::Error: return "error: ";
        default: return "";
    }
}

struct LogState {
    std::mutex mutex;
    std::FILE* file = nullptr;  // stdio, not a stream: the first stream costs a locale set-up at start-up
    bool holding = false;
    std::string held;  // lines for the file that is not open yet
    bool echo = true;
    LogLevel terminalLevel = LogLevel::Warning;
    bool verbose = false;
    std::unordered_set<std::string> shown;  // texts already on the terminal
    std::vector<LogCapture*> captures;
};

// Beyond this many distinct texts the terminal stops remembering (and repeats may show again).
constexpr size_t kMaxRemembered = 4096;
// What is held for a file that is not open yet; later lines are left out of it.
constexpr size_t kMaxHeldBytes = size_t{256} << 10;

// The caller holds the mutex. Echo off wins over verbose, and verbose returns before a text is
// remembered, so a line shown that way can show once more after verbose is off.
bool showOnTerminal(LogState& s, LogLevel level, std::string_view text) {
    if (!s.echo) return false;
    if (s.verbose) return true;
    if (static_cast<int>(level) < static_cast<int>(s.terminalLevel)) return false;
    std::string key = std::string(prefix(level)) + std::string(text);
    if (s.shown.count(key)) return false;
    // With the set full, texts already in it stay suppressed, but new ones show on every call.
    if (s.shown.size() < kMaxRemembered) s.shown.insert(std::move(key));
    return true;
}

LogState& state() {
    // Built on first use, so logging also works from static initialisers in other source files.
    static LogState s;
    return s;
}

}  // namespace

void Log::info(std::string_view text) { write(LogLevel::Info, text); }
void Log::warning(std::string_view text) { write(LogLevel::Warning, text); }
void Log::error(std::string_view text) { write(LogLevel::Error, text); }

void Log::write(LogLevel level, std::string_view text) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (showOnTerminal(s, level, text))
        std::fprintf(stderr, "%s%.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
    if (s.file) {
        std::fputs(prefix(level), s.file);
        std::fwrite(text.data(), 1, text.size(), s.file);
        std::fputc('\n', s.file);
        // Flushed line by line, so that a crash later on does not lose lines left in the stdio
        // buffer.
        std::fflush(s.file);
    } else if (s.holding && s.held.size() < kMaxHeldBytes) {
        // The size is tested before appending, so the last line held may run past the bound.
        s.held.append(prefix(level)).append(text).push_back('\n');
    }
    // Captures get the line whatever the echo, level and repeat rules decided above.
    for (auto* c : s.captures) c->lines_.push_back({level, std::string(text)});
}

void Log::setFile(const std::string& path) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
    if (s.file && !s.held.empty()) {
        std::fwrite(s.held.data(), 1, s.held.size(), s.file);
        std::fflush(s.file);
    }
    // Holding ends here even with an empty path or a failed open, and the held lines are then
    // dropped.
    s.holding = false;
    s.held.clear();
    s.held.shrink_to_fit();
}

void Log::holdForFile() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.file) s.holding = true;
}

void Log::setEcho(bool echo) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.echo = echo;
}

void Log::setTerminalLevel(LogLevel least) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.terminalLevel = least;
}

void Log::setVerbose(bool verbose) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.verbose = verbose;
}

LogCapture::LogCapture() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.captures.push_back(this);
}

LogCapture::~LogCapture() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Removed by value and not popped, so captures may end in any order.
    s.captures.erase(std::remove(s.captures.begin(), s.captures.end(), this), s.captures.end());
}

std::vector<LogLine> LogCapture::lines() const {
    // The lock covers the copy, since write() may be appending from another thread.
    std::lock_guard lock(state().mutex);
    return lines_;
}

std::vector<std::string> LogCapture::texts(LogLevel level) const {
    std::lock_guard lock(state().mutex);
    std::vector<std::string> out;
    for (auto& l : lines_)
        if (l.level == level) out.push_back(l.text);
    return out;
}

bool LogCapture::contains(std::string_view fragment) const {
    std::lock_guard lock(state().mutex);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const LogLine& l) { return l.text.find(fragment) != std::string::npos; });
}

bool LogCapture::contains(LogLevel level, std::string_view fragment) const {
    std::lock_guard lock(state().mutex);
    return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) {
        return l.level == level && l.text.find(fragment) != std::string::npos;
    });
}

size_t LogCapture::count(LogLevel level) const {
    std::lock_guard lock(state().mutex);
    return static_cast<size_t>(
        std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.level == level; }));
}

void LogCapture::clear() {
    std::lock_guard lock(state().mutex);
    lines_.clear();
}

}  // namespace eng
