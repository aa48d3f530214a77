#pragma once
// The start-up cache: what the first frames of a session made the slow way (text laid out and
// rasterised, pictures decoded), kept in the data folder so the next start finds it ready. Users
// store opaque bytes under a kind (one letter each) and a key; this file knows nothing of what
// they mean.
//
// What is kept is only ever a faster way to the same result: every entry names the files it was
// made from (path, size and modification time are checked when the cache opens) and a kind may
// carry a stamp (the versions of the library that made it); a file that changed, a stamp that
// differs, a cache another build of the program made or a cache file that cannot be read whole
// throws the whole file, or that kind, away.
// Nothing in the file is trusted beyond its own bounds. Thread-safe.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Bytes of an entry and whatever keeps them alive (a loaded file is mapped, not copied).
struct CacheBlob {
    std::shared_ptr<const void> owner;
    const std::uint8_t* data = nullptr;
    size_t size = 0;

    explicit operator bool() const { return data != nullptr; }
    std::string_view view() const { return {reinterpret_cast<const char*>(data), size}; }
    static CacheBlob of(std::string bytes);
};

class StartupCache {
public:
    // What the first frames show is kept: the first 30 drawn, or what is drawn in the first two
    // seconds (a window draws only when something changes), whichever ends first.
    static constexpr int kRecordedFrames = 30;
    static constexpr double kRecordedSeconds = 2;
    static constexpr const char* kFileName = "startup.cache";

    // Loads `dir`/startup.cache when it is there and still matches, and records from now on.
    static void open(const std::string& dir);
    // Ends the recording (see frameRendered) and forgets everything.
    static void close();
    // Open and still recording: only then do find and keep do anything.
    static bool active();
    // After each frame drawn: once the recording is over (see kRecordedFrames) it is written, when
    // it differs from what was loaded, for the next start.
    static void frameRendered();

    // What the last session kept under `kind` and `key`; empty on a miss.
    static CacheBlob find(char kind, const std::string& key);
    // Keeps `value` for the next start (a found blob may be kept again as it is); `files` are what
    // it was made from.
    static void keep(char kind, const std::string& key, CacheBlob value, const std::vector<std::string>& files);
    // The stamp entries of `kind` must carry, once known: a cache made under another loses them
    // (and its file, if the recording is already over).
    static void stamp(char kind, const std::string& stamp);

    struct Stats {
        size_t loaded = 0;  // entries read from the file
        std::uint64_t hits = 0, misses = 0;
        bool saved = false;  // this session wrote the file
    };
    static Stats stats();
};

}  // namespace eng
