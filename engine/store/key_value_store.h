#pragma once
// Persistent key-value store: integers and strings by key in one SQLite file, `prefs.sqlite` in the
// data folder. Reads come from an in-memory copy, so reading every frame is free. Writes go to that
// copy at once and are written to disk in one transaction at the end of the frame in which they were
// made (flush() writes at once), which is before the frame is presented: what the player has seen is
// on disk. With no engine running, every write is committed at once.
//
// The frame never waits for the disk's owner: a file locked by another process, a read-only folder or
// a full disk leave the changes in memory, tried again at the next frame end (locked) or every few
// seconds (read-only, full), and writeTrouble() says why. Changes that a lock keeps from the file are
// also written beside it (`prefs.sqlite.unsaved`) and taken in at the next open, so a crash meanwhile
// loses nothing. A store that cannot be written at open is still read, read-only.
//
// A last-good copy, `prefs.sqlite.bak`, is taken at quiet moments (backupSoon() after a level, and at
// close when the data changed since the last one): the pages are copied into memory a few per frame
// end with SQLite's online backup, and a worker writes the copy, checks it and only then puts it in
// place of the last one. Every commit counts up the file's generation (its user_version), which the
// copy carries along: a backup whose generation is the file's holds what the file holds. A store file
// that is not a database or fails its check is set aside as `prefs.sqlite.damaged-<timestamp>` and
// the backup restored in its place, or, without one, a fresh store started; so is a file behind its
// backup (the log beside it, which holds the last commits, was lost); recovery() says which. The game
// never refuses to start.
//
// Main thread only.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <variant>

#include "engine/core/notification.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_backup;

namespace eng {

class Engine;

// `$XDG_DATA_HOME/wordsight`, else `$HOME/.local/share/wordsight`.
std::string defaultDataDir();

class KeyValueStore {
public:
    static constexpr const char* kFileName = "prefs.sqlite";

    // Why changes are not reaching the disk just now (they are kept and tried again).
    enum class WriteTrouble { None, Locked, ReadOnly, DiskFull, Failed };
    // What became of a store file that was found damaged when it was opened.
    enum class Recovery { None, Restored, StartedAfresh };

    // Seconds between tries when the folder is read-only or the disk full (a lock: every frame end).
    static constexpr double kRetrySeconds = 3;
    // What one frame end may spend on a backup; the copy goes on in the next frames.
    static constexpr double kBackupBudgetSeconds = 0.0005;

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
    // Opens `dataDir/prefs.sqlite` (creating the folder) as the current store; commits, backs up
    // and closes the previous one.
    static void open(const std::string& dataDir);
    // Like open(), but the file is opened and read on a worker while the caller goes on; the first
    // prefs() or close() waits for it. For start-up, where the main thread has other work first.
    static void openSoon(const std::string& dataDir);
    // Commits, backs up and closes the current store; prefs() is then a fresh in-memory store.
    static void close();
    // Raised when the current store's writeTrouble() changes.
    static inline Notification<> onStatusChanged;

    int getInt(std::string_view key, int def = 0) const;
    void setInt(std::string_view key, int value);
    std::string getString(std::string_view key, const std::string& def = "") const;
    void setString(std::string_view key, std::string_view value);
    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();
    // Writes every pending change to disk now (when the disk lets it).
    void flush();

    // File path, empty for an in-memory store.
    const std::string& path() const { return path_; }
    // Whether changes reach a file now (false for in-memory stores and while it cannot be written).
    bool onDisk() const { return db_ != nullptr; }
    bool hasPendingWrites() const { return clearPending_ || !pending_.empty(); }
    size_t size() const { return values_.size(); }

    WriteTrouble writeTrouble() const { return trouble_; }
    Recovery recovery() const { return recovery_; }
    // After a restore: when the backup was taken, local time "YYYY-MM-DD HH:MM".
    const std::string& restoredFrom() const { return restoredFrom_; }

    std::string backupPath() const { return path_ + ".bak"; }
    // Asks for a backup, carried out at the ends of the next frames (at once without a frame loop).
    void backupSoon();
    // Completes a backup now (at exit), unless the last one still holds the data. False when there is
    // nothing to back up or it failed.
    bool backupNow();
    bool backupRunning() const { return backupWanted_ || backupPhase_ != BackupPhase::Idle; }

private:
    using Value = std::variant<std::int64_t, std::string>;
    using Pending = std::variant<std::monostate, std::int64_t, std::string>;  // monostate: deleted
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Values = std::unordered_map<std::string, Value, Hash, std::equal_to<>>;
    struct Hook;

    struct Later {};
    KeyValueStore(const std::string& filePath, Later);
    static void openCurrent(const std::string& dataDir, bool soon);
    void openFile();
    // The part of opening that touches only the files (it may run on a worker), then the part that
    // needs the main thread: the frame loop and the listeners.
    void readFile();
    void settle();
    void awaitOpen();
    // Opens the file for writing, reading its rows into `rows` when given, waiting at most `busyMs`
    // for another program's lock. The failing result code in `rc`.
    bool tryOpen(std::string& error, bool& damaged, int& rc, Values* rows, int busyMs);
    bool openReadOnly(Values& rows);
    bool restoreFromBackup(const std::string& reason);
    bool backupSound() const;
    bool restoreNewerBackup();
    void closeDb();
    void setAside(const std::string& reason);
    void written();  // after a change to the in-memory copy
    void commit();
    bool reconnect();
    void failedWrite(int rc, const std::string& message);
    void setTrouble(WriteTrouble t, const std::string& detail = {});
    bool retryDue() const;
    void retryIn(double seconds, double wakeSeconds);
    void stepBackup(double budgetSeconds);
    void abandonBackup();
    static std::string writeBackupFile(sqlite3* copy, const std::string& target);
    static void checkpointLog(const std::string& file);
    std::string unsavedPath() const { return path_ + ".unsaved"; }
    void writeUnsaved();
    bool takeInUnsaved();
    void hookEngine();
    void unhook();

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    Values values_;
    // Changes not yet on disk.
    std::unordered_map<std::string, Pending, Hash, std::equal_to<>> pending_;
    bool clearPending_ = false;  // delete every row before applying pending_
    bool loaded_ = false;        // values_ hold what the file held (else only this run's changes)
    bool unsavedDirty_ = false;  // pending_ changed since it was last written beside the file

    WriteTrouble trouble_ = WriteTrouble::None;
    const Engine* retryEngine_ = nullptr;
    double retryAt_ = 0;  // that engine's unscaled time

    Recovery recovery_ = Recovery::None;
    std::string restoredFrom_;

    sqlite3* backupDest_ = nullptr;
    sqlite3_backup* backup_ = nullptr;
    bool backupWanted_ = false;
    enum class BackupPhase { Idle, Copy, Writing } backupPhase_ = BackupPhase::Idle;
    std::thread backupWorker_;
    std::atomic<bool> backupDone_{false};
    std::string backupResult_;  // the worker's: "" or why the backup failed
    // Commits made to the file so far (its user_version), and what the backup file was taken at
    // (none: no backup, or one whose header cannot be read).
    std::int64_t generation_ = 0;
    std::optional<std::int64_t> backupGeneration_;
    std::int64_t copyGeneration_ = 0;  // of the copy the worker is writing
    int logPages_ = 0;                 // in the log beside the file, after the last commit

    std::thread opener_;
    // Ready when the opener's work is done, before its thread has wound down (joined at close).
    std::future<void> opened_;
    std::exception_ptr openFailure_;
    // What readFile() left for settle().
    WriteTrouble openTrouble_ = WriteTrouble::None;
    std::string openError_;
    bool unsavedTaken_ = false;
    bool firstBackup_ = false;
    bool settling_ = false;

    Engine* hookedEngine_ = nullptr;
    std::weak_ptr<Hook> hook_;
    std::uint64_t hookToken_ = 0;
};

}  // namespace eng
