#pragma once
// Engine log: three levels to an optional log file (every line) and to standard error (by default
// warnings and errors only, each text once, so the terminal is not filled with the same lines);
// tests capture the lines.
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void info(std::string_view text);
    static void warning(std::string_view text);
    static void error(std::string_view text);
    static void write(LogLevel level, std::string_view text);

    // Also append every line to this file (empty path: no file). Lines held since holdForFile()
    // go to it first.
    static void setFile(const std::string& path);
    // Lines from now until setFile are kept for the file (the first of them, up to a bound), so
    // that opening it need not come before the work whose lines belong in it.
    static void holdForFile();
    // Standard error echo; tests switch it off to keep their output readable.
    static void setEcho(bool echo);
    // The least level shown on standard error (Warning unless changed; Info shows everything).
    static void setTerminalLevel(LogLevel least);
    // Shows every line on standard error, repeats included (--verbose).
    static void setVerbose(bool verbose);
};

// While alive, records every line logged on any thread. Captures nest.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    std::vector<std::string> texts(LogLevel level) const;
    // Whether any line of the level contains the fragment.
    bool contains(std::string_view fragment) const;
    bool contains(LogLevel level, std::string_view fragment) const;
    size_t count(LogLevel level) const;
    void clear();

private:
    friend class Log;
    std::vector<LogLine> lines_;
};

}  // namespace eng
