#pragma once
// Checks a content folder: episodes, pictures, answers, string tables,
// language list and fonts. Every problem names its file, and where it
// applies, its level and language. Malformed input is reported, never thrown.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ws::content_check {

inline constexpr std::size_t kMaxAnswerLetters = 14;

struct Problem {
    std::string file;   // relative to the content folder, e.g. "Levels/Episode-1.json"
    std::string where;  // e.g. "level 3 (WATER), language FR"; empty for whole-file problems
    std::string message;
};

std::string toString(const Problem& p);

struct Result {
    std::vector<Problem> problems;
    int episodes = 0;
    int levels = 0;
    int languages = 0;
    int pictures = 0;  // distinct pictures decoded
    bool ok() const { return problems.empty(); }
};

Result checkContent(const std::filesystem::path& contentDir);

// Why an answer is not acceptable (letters only, upper case, 1..14 code points), or nothing.
std::optional<std::string> answerProblem(std::string_view answer);

// The "{name}" placeholders of a text, in order of appearance, without repeats.
std::vector<std::string> placeholders(std::string_view text);

}  // namespace ws::content_check
