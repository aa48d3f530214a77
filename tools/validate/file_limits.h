#pragma once
// Limits on what a content folder may hold, so that content the game cannot sensibly load is
// refused by the validator instead of found by a player: file sizes by kind, the length of every
// text in the data and string tables, and sounds that really are the PCM WAV files the game plays.
// (A 1 MB string in a string table passed every other check and made the game peak at 2.4 GB.)
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/validate/content_check.h"

namespace ws::content_check {

// The shipped content's largest files are a 420 KB WAV, a 96 KB font and a 270-byte string: the
// limits leave a wide margin and still stop a mistake long before it costs a player memory.
struct FileLimits {
    std::uintmax_t jsonBytes = 1u << 20;  // episodes, lists, layouts, settings
    std::uintmax_t xmlBytes = 1u << 20;   // string tables
    std::uintmax_t pngBytes = 4u << 20;
    std::uintmax_t wavBytes = 16u << 20;  // the game holds a sound whole in memory
    std::uintmax_t fontBytes = 16u << 20;
    std::size_t stringBytes = 4096;  // any one text in a JSON or XML file
};

// Every file of the folder (recursively) against the limits; WAV files are read and checked.
std::vector<Problem> checkFiles(const std::filesystem::path& contentDir, const FileLimits& limits = {});

// Why the bytes are not a PCM WAV file the game can play (RIFF/WAVE, a sane "fmt " chunk, a
// "data" chunk that fits the file and holds whole frames), or nothing.
std::optional<std::string> wavProblem(const std::string& bytes);

}  // namespace ws::content_check
