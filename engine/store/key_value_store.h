#pragma once
// Persistent key-value store: integers and strings by key in one SQLite file, `prefs.sqlite` in the
// data folder. Reads come from an in-memory copy, so reading every frame is free. Writes go to that
// copy at once and are written to disk in one transaction at the end of the frame in which they were
// made (flush() writes at once). With no engine running, every write is committed at once.
//
// A store file that is not a database or fails its check is set aside as
// `prefs.sqlite.damaged-<timestamp>` and a fresh store is started; the game never refuses to start.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class Engine;

// `$XDG_DATA_HOME/wordsight`, else `$HOME/.local/share/wordsight`.
std::string defaultDataDir();

class KeyValueStore {
public:
    static constexpr const char* kFileName = "prefs.sqlite";

    // A store that lives in memory only.
    KeyValueStore();
    // A store backed by the file at `filePath` (its folder must exist).
    explicit KeyValueStore(const std::string& filePath);
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // The current store: the one opened by open(), else an in-memory one. Do not keep the
    // reference across open()/close().
    static KeyValueStore& prefs();
    // Opens `dataDir/prefs.sqlite` (creating the folder) as the current store; commits and closes
    // the previous one.
    static void open(const std::string& dataDir);
    // Commits and closes the current store; prefs() is then a fresh in-memory store.
    static void close();

    int getInt(std::string_view key, int def = 0) const;
    void setInt(std::string_view key, int value);
    std::string getString(std::string_view key, const std::string& def = "") const;
    void setString(std::string_view key, std::string_view value);
    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();
    // Writes every pending change to disk now.
    void flush();

    // File path, empty for an in-memory store.
    const std::string& path() const { return path_; }
    // Whether changes reach a file (false for in-memory stores and after a failed open).
    bool onDisk() const { return db_ != nullptr; }
    bool hasPendingWrites() const { return clearPending_ || !pending_.empty(); }
    size_t size() const { return values_.size(); }

private:
    using Value = std::variant<std::int64_t, std::string>;
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    struct Hook;

    void openFile();
    bool tryOpen(std::string& error, bool& damaged);
    void closeDb();
    void setAside(const std::string& reason);
    void written();  // after a change to the in-memory copy
    void commit();
    void hookEngine();
    void unhook();

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    std::unordered_map<std::string, Value, Hash, std::equal_to<>> values_;
    // Changes not yet on disk: the new value, or monostate for a deletion.
    std::unordered_map<std::string, std::variant<std::monostate, std::int64_t, std::string>, Hash, std::equal_to<>>
        pending_;
    bool clearPending_ = false;  // delete every row before applying pending_
    bool commitFailed_ = false;  // the last commit failed (log once per run of failures)

    Engine* hookedEngine_ = nullptr;
    std::weak_ptr<Hook> hook_;
    std::uint64_t hookToken_ = 0;
};

}  // namespace eng
