#include "engine/store/key_value_store.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/threads.h"

namespace fs = std::filesystem;

namespace eng {

std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return std::string(xdg) + "/wordsight";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/wordsight";
    return ".wordsight";
}

// Lives inside the engine's end-of-frame handler. Its destruction means the handler is gone: either
// we removed it, or the engine itself was destroyed, in which case whatever is pending is written.
struct KeyValueStore::Hook {
    KeyValueStore* store = nullptr;
    ~Hook() {
        if (!store) return;
        store->hookedEngine_ = nullptr;
        store->commit();
    }
};

namespace {

// At open only (before the first frame): how long another process's lock may hold up the start.
constexpr int kOpenBusyMs = 250;
// At exit: a last chance for changes a lock has kept back.
constexpr int kCloseBusyMs = 250;
// A lock is tried again at the next frame end; an idle loop is woken for it this soon.
constexpr double kLockRetrySeconds = 0.1;
constexpr int kBackupPagesPerStep = 8;
// A log longer than this is taken into the file at close after all: the next open reads the whole
// log, 3-4 us a page (a commit adds two or more).
constexpr int kLogPagesLeftAtClose = 64;
// A backup in play takes the log in once it is this long. Not at every backup: the first commit
// after the log was taken in whole starts it afresh, which costs that frame a sync.
constexpr int kLogPagesTakenInPlay = 32;
// What SQLite's own automatic checkpoint does, at a commit that leaves the log this long.
constexpr int kCheckpointPages = 1000;

std::unique_ptr<KeyValueStore>& currentStore() {
    static std::unique_ptr<KeyValueStore> store;
    return store;
}

// First column of the first row of a statement's result, or empty.
int queryText(sqlite3* db, const char* sql, std::string& out) {
    out.clear();
    return sqlite3_exec(
        db, sql,
        [](void* p, int n, char** values, char**) {
            auto* s = static_cast<std::string*>(p);
            if (s->empty() && n > 0 && values[0]) *s = values[0];
            return 0;
        },
        &out, nullptr);
}

// Result codes that say the file's content is unusable, as opposed to the file being busy or
// inaccessible (moving a healthy file aside because another process locks it would lose it).
bool isDamage(int rc) {
    rc &= 0xff;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT || rc == SQLITE_FORMAT || rc == SQLITE_SCHEMA ||
           rc == SQLITE_ERROR;
}

// The generation a database file was last committed at (its user_version), read from its header
// alone: none when it is missing or not a database.
std::optional<std::int64_t> generationOf(const std::string& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return std::nullopt;
    unsigned char h[100];
    const bool whole = std::fread(h, 1, sizeof h, f) == sizeof h;
    std::fclose(f);
    if (!whole || std::memcmp(h, "SQLite format 3", 16) != 0) return std::nullopt;
    return static_cast<std::int64_t>(std::uint32_t{h[60]} << 24 | std::uint32_t{h[61]} << 16 |
                                     std::uint32_t{h[62]} << 8 | std::uint32_t{h[63]});
}

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

std::string fileTime(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return {};
    std::tm tm{};
    localtime_r(&st.st_mtime, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return buf;
}

using Trouble = KeyValueStore::WriteTrouble;

// Why a write to the file failed, from the result code and the folder it lives in.
Trouble troubleOf(int rc, const std::string& file) {
    const int base = rc & 0xff;
    if (base == SQLITE_BUSY || base == SQLITE_LOCKED) return Trouble::Locked;
    if (base == SQLITE_FULL) return Trouble::DiskFull;
    std::string folder = fs::path(file).parent_path().string();
    if (folder.empty()) folder = ".";
    struct statvfs v;
    if (statvfs(folder.c_str(), &v) == 0) {
        if (v.f_flag & ST_RDONLY) return Trouble::ReadOnly;
        if (v.f_bavail == 0) return Trouble::DiskFull;
    }
    if (base == SQLITE_READONLY || access(folder.c_str(), W_OK) != 0 ||
        (access(file.c_str(), F_OK) == 0 && access(file.c_str(), W_OK) != 0))
        return Trouble::ReadOnly;
    return Trouble::Failed;
}

const char* troubleWords(Trouble t) {
    switch (t) {
        case Trouble::Locked: return "another program is using the store file";
        case Trouble::ReadOnly: return "the data folder is read-only";
        case Trouble::DiskFull: return "the disk is full";
        case Trouble::Failed: return "the store file cannot be written";
        case Trouble::None: break;
    }
    return "";
}

}  // namespace

KeyValueStore::KeyValueStore() = default;

KeyValueStore::KeyValueStore(const std::string& filePath) : path_(filePath) { openFile(); }

KeyValueStore::KeyValueStore(const std::string& filePath, Later) : path_(filePath) {
    std::promise<void> done;
    opened_ = done.get_future();
    opener_ = threads::startAside([this, done = std::move(done)]() mutable {
        try {
            readFile();
        } catch (...) {  // handed to the main thread, which would have had it from open()
            openFailure_ = std::current_exception();
        }
        done.set_value();  // the last use of the store here: it may be gone once this is set
    });
}

KeyValueStore::~KeyValueStore() {
    if (opener_.joinable()) opener_.join();
    unhook();
    if (db_ && hasPendingWrites()) sqlite3_busy_timeout(db_, kCloseBusyMs);  // not a frame any more
    retryEngine_ = nullptr;                                                  // a last try whatever the schedule
    commit();
    abandonBackup();
    if (db_ && logPages_ > kLogPagesLeftAtClose) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    closeDb();
}

KeyValueStore& KeyValueStore::prefs() {
    auto& s = currentStore();
    if (!s) s = std::make_unique<KeyValueStore>();
    s->awaitOpen();
    return *s;
}

// The listeners are told once, when the open is complete, as open() does.
void KeyValueStore::awaitOpen() {
    if (!opened_.valid()) return;
    // The first frame needs the saved game, and the opener is about done when the scene asks.
    threads::spinUntil([&] { return opened_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    opened_.get();
    if (openFailure_) std::rethrow_exception(std::exchange(openFailure_, nullptr));
    settling_ = true;
    settle();
    settling_ = false;
    if (currentStore().get() == this) onStatusChanged.raise();
}

namespace {
void closeCurrent(std::unique_ptr<KeyValueStore>& s) {
    if (!s) return;
    KeyValueStore::prefs();  // an open still on its worker is finished first
    s->flush();
    s->backupNow();
    s.reset();
}
}  // namespace

void KeyValueStore::open(const std::string& dataDir) { openCurrent(dataDir, false); }

void KeyValueStore::openSoon(const std::string& dataDir) { openCurrent(dataDir, true); }

void KeyValueStore::openCurrent(const std::string& dataDir, bool soon) {
    auto& s = currentStore();
    closeCurrent(s);
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec && !fs::is_directory(dataDir)) {
        Log::error("Data folder " + dataDir + " could not be created (" + ec.message() +
                   "); settings made in this session will not be kept");
        s = std::make_unique<KeyValueStore>();
        onStatusChanged.raise();
        return;
    }
    const std::string file = (fs::path(dataDir) / kFileName).string();
    if (soon) {
        s.reset(new KeyValueStore(file, Later{}));  // the listeners are told once it is open
        return;
    }
    s = std::make_unique<KeyValueStore>(file);
    onStatusChanged.raise();
}

void KeyValueStore::close() {
    closeCurrent(currentStore());
    onStatusChanged.raise();
}

// --- file ---

void KeyValueStore::openFile() {
    readFile();
    settle();
}

void KeyValueStore::readFile() {
    std::string error;
    bool damaged = false;
    int rc = SQLITE_OK;
    bool ok = tryOpen(error, damaged, rc, &values_, kOpenBusyMs);
    if (!ok && damaged) {
        const bool restored = restoreFromBackup(error);
        ok = tryOpen(error, damaged, rc, &values_, kOpenBusyMs);
        if (ok) recovery_ = restored ? Recovery::Restored : Recovery::StartedAfresh;
    }
    if (ok) {
        backupGeneration_ = generationOf(backupPath());
        if (backupGeneration_ && *backupGeneration_ > generation_ && restoreNewerBackup()) {
            ok = tryOpen(error, damaged, rc, &values_, kOpenBusyMs);
            backupGeneration_ = generationOf(backupPath());
        }
    }
    if (ok) {
        loaded_ = true;
        unsavedTaken_ = takeInUnsaved();
        // A first backup as soon as there is something worth keeping.
        firstBackup_ = !values_.empty() && !fs::exists(backupPath());
        return;
    }
    // Not writable now (a read-only folder, a full disk, another program's lock): what is saved is
    // still played, and the changes wait until the file can take them.
    openTrouble_ = troubleOf(rc, path_);
    openError_ = error;
    backupGeneration_ = generationOf(backupPath());
    loaded_ = openReadOnly(values_);
    takeInUnsaved();
}

void KeyValueStore::settle() {
    if (openTrouble_ != Trouble::None) {
        const Trouble why = openTrouble_;
        openTrouble_ = Trouble::None;
        setTrouble(why, openError_);
        retryIn(why == Trouble::Locked ? 0 : kRetrySeconds, why == Trouble::Locked ? kLockRetrySeconds : kRetrySeconds);
        return;
    }
    if (unsavedTaken_ && db_) commit();  // the file beside it is removed once they are in it
    unsavedTaken_ = false;
    if (firstBackup_) backupSoon();
    firstBackup_ = false;
}

bool KeyValueStore::tryOpen(std::string& error, bool& damaged, int& rc, Values* rows, int busyMs) {
    damaged = false;
    closeDb();
    struct stat st;
    const bool fresh = stat(path_.c_str(), &st) != 0 || st.st_size == 0;
    rc =
        sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto fail = [&](int code, std::string what) {
        rc = code;
        error = std::move(what);
        if (db_) {
            const char* msg = sqlite3_errmsg(db_);
            if (msg && *msg) error += std::string(": ") + msg;
        }
        damaged = isDamage(code);
        closeDb();
        return false;
    };
    if (rc != SQLITE_OK) return fail(rc, "open failed");
    // A file opened read-only (the folder or file is not writable) is no good for writing.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        closeDb();
        rc = SQLITE_READONLY;
        error = "the file opens read-only";
        return false;
    }
    sqlite3_busy_timeout(db_, busyMs);

    // A new store holds nothing to lose yet: it is made without waiting for the disk, which on a
    // first start was several milliseconds of syncs. A crash meanwhile leaves at worst a file the
    // next start sets aside as damaged. Values are only written once the mode below is set.
    if (fresh) sqlite3_exec(db_, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    // WAL: a commit is one append to the log, and survives the process being killed right after.
    std::string mode;
    rc = queryText(db_, "PRAGMA journal_mode=WAL", mode);
    if (rc != SQLITE_OK) return fail(rc, "journal mode");
    std::string check;
    rc = queryText(db_, "PRAGMA quick_check", check);
    if (rc != SQLITE_OK) return fail(rc, "integrity check");
    if (check != "ok") {
        closeDb();
        rc = SQLITE_CORRUPT;
        error = "integrity check: " + check;
        damaged = true;
        return false;
    }
    rc = sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "create table");
    rc = sqlite3_exec(db_, mode == "wal" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL", nullptr, nullptr,
                      nullptr);
    if (rc != SQLITE_OK) return fail(rc, "synchronous mode");
    std::string generation;
    rc = queryText(db_, "PRAGMA user_version", generation);
    if (rc != SQLITE_OK) return fail(rc, "generation");
    generation_ = std::strtoll(generation.c_str(), nullptr, 10);

    if (rows) {
        rows->clear();
        sqlite3_stmt* all = nullptr;
        rc = sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs", -1, &all, nullptr);
        if (rc != SQLITE_OK) return fail(rc, "read");
        while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
            auto* k = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
            std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(all, 0)));
            switch (sqlite3_column_type(all, 1)) {
                case SQLITE_INTEGER:
                case SQLITE_FLOAT: (*rows)[key] = static_cast<std::int64_t>(sqlite3_column_int64(all, 1)); break;
                case SQLITE_TEXT:
                case SQLITE_BLOB: {
                    auto* v = static_cast<const char*>(sqlite3_column_blob(all, 1));
                    (*rows)[key] = std::string(v ? v : "", static_cast<size_t>(sqlite3_column_bytes(all, 1)));
                    break;
                }
                default: break;
            }
        }
        sqlite3_finalize(all);
        if (rc != SQLITE_DONE) {
            rows->clear();
            return fail(rc, "read");
        }
    }

    rc = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)", -1, &upsert_, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "prepare");
    rc = sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &remove_, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "prepare");
    // Frames never wait for another program's lock: a busy commit is tried again at the next frame end.
    sqlite3_busy_timeout(db_, 0);
    // Closing leaves the log as it is, to be read at the next open: the checkpoint SQLite runs at
    // close cost exit two syncs, and the next start a new log (one more sync before the first frame).
    // Committed pages are as safe in the log as in the file. The log is taken into the file by a
    // worker after a backup, and at close only when it is long. A file that failed to open is
    // closed the old way, its log taken in.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    logPages_ = 0;
    sqlite3_wal_hook(
        db_,
        [](void* self, sqlite3* db, const char*, int pages) {
            static_cast<KeyValueStore*>(self)->logPages_ = pages;
            if (pages >= kCheckpointPages) sqlite3_wal_checkpoint(db, nullptr);
            return SQLITE_OK;
        },
        this);
    rc = SQLITE_OK;
    return true;
}

bool KeyValueStore::openReadOnly(Values& rows) {
    rows.clear();
    if (!fs::exists(path_)) return true;  // nothing saved yet: nothing to read
    // Read-only, the log beside the file is read too; where its index cannot be made (a read-only
    // folder after a clean exit, when there is no log to read), the file is read as it stands.
    const std::string immutable = "file:" + path_ + "?immutable=1";
    const std::pair<const char*, int> tries[] = {
        {path_.c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX},
        {immutable.c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI},
    };
    for (const auto& [name, flags] : tries) {
        sqlite3* db = nullptr;
        bool ok = sqlite3_open_v2(name, &db, flags, nullptr) == SQLITE_OK;
        sqlite3_stmt* all = nullptr;
        ok = ok && sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &all, nullptr) == SQLITE_OK;
        int rc = SQLITE_OK;
        while (ok && (rc = sqlite3_step(all)) == SQLITE_ROW) {
            auto* k = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
            std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(all, 0)));
            if (sqlite3_column_type(all, 1) == SQLITE_INTEGER || sqlite3_column_type(all, 1) == SQLITE_FLOAT) {
                rows[key] = static_cast<std::int64_t>(sqlite3_column_int64(all, 1));
            } else if (auto* v = static_cast<const char*>(sqlite3_column_blob(all, 1))) {
                rows[key] = std::string(v, static_cast<size_t>(sqlite3_column_bytes(all, 1)));
            } else if (sqlite3_column_type(all, 1) != SQLITE_NULL) {
                rows[key] = std::string();
            }
        }
        ok = ok && rc == SQLITE_DONE;
        if (all) sqlite3_finalize(all);
        if (db) sqlite3_close_v2(db);
        if (ok) return true;
        rows.clear();
    }
    Log::warning("Store file " + path_ + " could not be read either; this session starts without saved progress");
    return false;
}

void KeyValueStore::closeDb() {
    if (upsert_) sqlite3_finalize(upsert_);
    if (remove_) sqlite3_finalize(remove_);
    upsert_ = remove_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void KeyValueStore::setAside(const std::string& reason) {
    closeDb();
    std::string aside = path_ + ".damaged-" + timestamp();
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec); ++n) aside = path_ + ".damaged-" + timestamp() + "-" + std::to_string(n);
    fs::rename(path_, aside, ec);
    if (ec) fs::remove(path_, ec);
    // The journal files belong to the damaged file; a fresh database must not replay them.
    for (const char* suffix : {"-wal", "-journal"}) {
        std::error_code e2;
        if (fs::exists(path_ + suffix, e2)) {
            fs::rename(path_ + suffix, aside + suffix, e2);
            if (e2) fs::remove(path_ + suffix, e2);
        }
    }
    std::error_code e3;
    fs::remove(path_ + "-shm", e3);
    Log::info("Damaged store file kept as " + aside + " (" + reason + ")");
}

// Sets the damaged file aside and puts the last-good backup in its place, when there is a sound one.
bool KeyValueStore::restoreFromBackup(const std::string& reason) {
    setAside(reason);
    const std::string bak = backupPath();
    std::error_code ec;
    bool sound = false;
    if (fs::exists(bak, ec)) {
        sound = backupSound();
        if (!sound) Log::warning("Store backup " + bak + " is damaged as well and cannot be restored");
    }
    if (sound) {
        const std::string restoring = path_ + ".restoring";
        fs::copy_file(bak, restoring, fs::copy_options::overwrite_existing, ec);
        if (!ec) fs::rename(restoring, path_, ec);
        if (ec) {
            Log::warning("Store backup " + bak + " could not be put in place: " + ec.message());
            fs::remove(restoring, ec);
            sound = false;
        }
    }
    if (sound) {
        restoredFrom_ = fileTime(bak);
        Log::warning("Store file " + path_ + " was damaged and has been set aside; restored the backup taken " +
                     restoredFrom_);
    } else {
        Log::warning("Store file " + path_ + " was damaged and has been set aside; starting a fresh store");
    }
    return sound;
}

bool KeyValueStore::backupSound() const {
    sqlite3* db = nullptr;
    std::string check;
    const bool sound =
        sqlite3_open_v2(backupPath().c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
        queryText(db, "PRAGMA quick_check", check) == SQLITE_OK && check == "ok" &&
        sqlite3_exec(db, "SELECT count(*) FROM prefs", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (db) sqlite3_close_v2(db);
    return sound;
}

// The file opened soundly but is behind its backup: commits the backup holds are missing from it,
// which is what a lost or damaged log beside the file leaves (SQLite reads such a log only up to its
// first bad page, silently). The backup is the later data. A backup that is not sound is no better,
// and the file is kept.
bool KeyValueStore::restoreNewerBackup() {
    if (!backupSound()) return false;
    Log::warning("Store file " + path_ + " holds fewer commits than its backup (generation " +
                 std::to_string(generation_) + " against " + std::to_string(*backupGeneration_) +
                 "): the log beside it was lost");
    recovery_ = restoreFromBackup("behind its backup") ? Recovery::Restored : Recovery::StartedAfresh;
    return true;
}

// --- values ---

int KeyValueStore::getInt(std::string_view key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (auto* v = std::get_if<std::int64_t>(&it->second)) return static_cast<int>(*v);
    return def;
}

std::string KeyValueStore::getString(std::string_view key, const std::string& def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return def;
}

bool KeyValueStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

// A value the store holds already is on disk or about to be: writing it again would only cost a
// commit, and a backup at exit.
void KeyValueStore::setInt(std::string_view key, int value) {
    if (auto it = values_.find(key); it != values_.end())
        if (auto* v = std::get_if<std::int64_t>(&it->second); v && *v == value) return;
    values_.insert_or_assign(std::string(key), static_cast<std::int64_t>(value));
    pending_.insert_or_assign(std::string(key), static_cast<std::int64_t>(value));
    written();
}

void KeyValueStore::setString(std::string_view key, std::string_view value) {
    if (auto it = values_.find(key); it != values_.end())
        if (auto* v = std::get_if<std::string>(&it->second); v && *v == value) return;
    values_.insert_or_assign(std::string(key), std::string(value));
    pending_.insert_or_assign(std::string(key), std::string(value));
    written();
}

void KeyValueStore::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    pending_.insert_or_assign(std::string(key), std::monostate{});
    written();
}

void KeyValueStore::deleteAll() {
    values_.clear();
    pending_.clear();
    clearPending_ = true;
    written();
}

void KeyValueStore::flush() {
    if (trouble_ != Trouble::None) retryAt_ = 0;  // asked for: try now
    commit();
}

void KeyValueStore::written() {
    if (path_.empty()) {  // in memory only
        pending_.clear();
        clearPending_ = false;
        return;
    }
    unsavedDirty_ = true;
    // Without a frame loop every write is its own frame.
    if (!Engine::hasCurrent()) {
        commit();
        return;
    }
    hookEngine();
}

// --- writing ---

bool KeyValueStore::retryDue() const {
    if (trouble_ == Trouble::None || !Engine::hasCurrent()) return true;
    const Engine& e = Engine::current();
    return &e != retryEngine_ || e.time().unscaledTime + 1e-9 >= retryAt_;
}

void KeyValueStore::retryIn(double seconds, double wakeSeconds) {
    if (!Engine::hasCurrent()) return;
    Engine& e = Engine::current();
    retryEngine_ = &e;
    retryAt_ = e.time().unscaledTime + seconds;
    e.wakeAfter(wakeSeconds);  // an idle loop would otherwise not come back to try
}

// A connection for writing again, after the file could not be written or opened.
bool KeyValueStore::reconnect() {
    std::string error;
    bool damaged = false;
    int rc = SQLITE_OK;
    Values rows;
    if (!tryOpen(error, damaged, rc, loaded_ ? nullptr : &rows, 0)) {
        failedWrite(rc, error);
        return false;
    }
    if (!loaded_) {
        // What the file held, with this run's changes over it.
        if (clearPending_) rows.clear();
        for (auto& [key, change] : pending_) {
            if (std::holds_alternative<std::monostate>(change)) {
                rows.erase(key);
            } else if (auto* i = std::get_if<std::int64_t>(&change)) {
                rows[key] = *i;
            } else {
                rows[key] = std::get<std::string>(change);
            }
        }
        values_ = std::move(rows);
        loaded_ = true;
    }
    return true;
}

void KeyValueStore::failedWrite(int rc, const std::string& message) {
    const Trouble t = troubleOf(rc, path_);
    if (t != Trouble::Locked) closeDb();  // a fresh connection next time: permissions may change
    setTrouble(t, message);
    if (t == Trouble::Locked) {
        retryIn(0, kLockRetrySeconds);  // the next frame end
        // The player may have seen these changes already: keep them beside the file till it is free.
        writeUnsaved();
    } else {
        retryIn(kRetrySeconds, kRetrySeconds);
    }
}

void KeyValueStore::setTrouble(WriteTrouble t, const std::string& detail) {
    if (t == trouble_) return;
    const WriteTrouble before = trouble_;
    trouble_ = t;
    if (t == Trouble::None) {
        Log::info("Store file " + path_ + " can be written again; the kept changes are saved");
    } else if (before == Trouble::None || t != Trouble::Locked) {
        Log::warning(std::string("Progress cannot be saved for now: ") + troubleWords(t) + " (" + path_ +
                     (detail.empty() ? "" : ", " + detail) + "); changes are kept and saved as soon as it can be");
    }
    if (currentStore().get() == this && !settling_) onStatusChanged.raise();
}

void KeyValueStore::commit() {
    if (path_.empty() || !hasPendingWrites()) return;
    if (!retryDue()) return;
    if (!db_ && !reconnect()) return;
    auto ok = [](int rc) { return rc == SQLITE_OK || rc == SQLITE_DONE; };
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (ok(rc) && clearPending_) rc = sqlite3_exec(db_, "DELETE FROM prefs", nullptr, nullptr, nullptr);
    for (auto it = pending_.begin(); ok(rc) && it != pending_.end(); ++it) {
        const std::string& key = it->first;
        sqlite3_stmt* st = std::holds_alternative<std::monostate>(it->second) ? remove_ : upsert_;
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (auto* i = std::get_if<std::int64_t>(&it->second)) {
            sqlite3_bind_int64(st, 2, *i);
        } else if (auto* s = std::get_if<std::string>(&it->second)) {
            sqlite3_bind_text(st, 2, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
        }
        rc = sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
    // user_version is a signed 32-bit field; at its end the count stays put (no one commits that often).
    const std::int64_t next = generation_ < 0x7fffffff ? generation_ + 1 : generation_;
    if (ok(rc))
        rc = sqlite3_exec(db_, ("PRAGMA user_version=" + std::to_string(next)).c_str(), nullptr, nullptr, nullptr);
    if (ok(rc)) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (!ok(rc)) {
        std::string msg = sqlite3_errmsg(db_);
        if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        // The changes stay pending and are tried again.
        failedWrite(rc, msg);
        return;
    }
    pending_.clear();
    clearPending_ = false;
    generation_ = next;
    if (unsavedDirty_ || fs::exists(unsavedPath())) {
        std::error_code ec;
        fs::remove(unsavedPath(), ec);
    }
    unsavedDirty_ = false;
    setTrouble(Trouble::None);
}

// --- changes kept beside a locked file ---

void KeyValueStore::writeUnsaved() {
    if (!unsavedDirty_) return;
    nlohmann::json j = {
        {"clear", clearPending_}, {"set", nlohmann::json::object()}, {"delete", nlohmann::json::array()}};
    for (auto& [key, change] : pending_) {
        if (std::holds_alternative<std::monostate>(change)) {
            j["delete"].push_back(key);
        } else if (auto* i = std::get_if<std::int64_t>(&change)) {
            j["set"][key] = *i;
        } else {
            j["set"][key] = std::get<std::string>(change);
        }
    }
    // Written whole and renamed over the last one: a crash leaves either the old or the new file.
    const std::string tmp = unsavedPath() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (!out.flush()) return;
    }
    std::error_code ec;
    fs::rename(tmp, unsavedPath(), ec);
    if (!ec) unsavedDirty_ = false;
}

// True when changes were taken in (they are then pending).
bool KeyValueStore::takeInUnsaved() {
    std::string text;
    if (!readWholeFile(unsavedPath(), text)) return false;
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object() || !j.value("set", nlohmann::json::object()).is_object() ||
        !j.value("delete", nlohmann::json::array()).is_array()) {
        Log::warning("Unsaved store changes in " + unsavedPath() + " cannot be read; they are dropped");
        std::error_code ec;
        fs::remove(unsavedPath(), ec);
        return false;
    }
    if (j.value("clear", false)) {
        values_.clear();
        pending_.clear();
        clearPending_ = true;
    }
    for (const auto& key : j["delete"])
        if (key.is_string()) {
            values_.erase(key.get<std::string>());
            pending_.insert_or_assign(key.get<std::string>(), std::monostate{});
        }
    for (const auto& [key, v] : j["set"].items()) {
        if (v.is_number_integer()) {
            values_.insert_or_assign(key, v.get<std::int64_t>());
            pending_.insert_or_assign(key, v.get<std::int64_t>());
        } else if (v.is_string()) {
            values_.insert_or_assign(key, v.get<std::string>());
            pending_.insert_or_assign(key, v.get<std::string>());
        }
    }
    Log::info("Store changes a lock had kept from " + path_ + " are taken in from " + unsavedPath());
    return true;
}

// --- backup ---

void KeyValueStore::backupSoon() {
    if (path_.empty()) return;
    backupWanted_ = true;
    if (!Engine::hasCurrent()) {
        backupNow();
        return;
    }
    hookEngine();
    Engine::current().wakeAfter(0);
}

bool KeyValueStore::backupNow() {
    if (path_.empty() || !db_) return false;
    commit();
    auto finish = [this] {
        for (int guard = 0; guard < 100000 && backupRunning(); ++guard) {
            if (hasPendingWrites()) break;  // cannot be whole
            if (backupPhase_ == BackupPhase::Writing && backupWorker_.joinable()) backupWorker_.join();
            stepBackup(1e9);
        }
    };
    finish();  // one under way first (after a level, say): it may well hold everything already
    if (backupRunning()) return false;
    // Still current: it was taken at the generation the file is at.
    if (backupGeneration_ == generation_ && fs::exists(backupPath())) return true;
    backupWanted_ = true;
    finish();
    return !backupRunning() && fs::exists(backupPath());
}

void KeyValueStore::abandonBackup() {
    if (backupWorker_.joinable()) backupWorker_.join();  // it cleans up after itself
    if (backup_) sqlite3_backup_finish(backup_);
    backup_ = nullptr;
    if (backupDest_) sqlite3_close_v2(backupDest_);
    backupDest_ = nullptr;
    backupPhase_ = BackupPhase::Idle;
}

// Writes a copy held in memory as the backup file: made whole and synced beside the old one, checked,
// then renamed over it. Runs on a worker thread (the frame never waits for the disk); owns `copy`.
std::string KeyValueStore::writeBackupFile(sqlite3* copy, const std::string& target) {
    // The copy is checked where it is, in memory; the file is then checked to hold exactly its bytes
    // (reopening the file to check it again was a third of the time the backup took at exit).
    std::string check;
    if (queryText(copy, "PRAGMA quick_check", check) != SQLITE_OK || check != "ok") {
        sqlite3_close_v2(copy);
        return "the copy failed its check";
    }
    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(copy, "main", &size, 0);
    sqlite3_close_v2(copy);
    if (!bytes || size < 100) {
        sqlite3_free(bytes);
        return "the copy could not be read";
    }
    // A file that opens without a write-ahead log: reading it never needs files beside it.
    bytes[18] = bytes[19] = 1;
    const std::string tmp = target + ".tmp";
    const auto n = static_cast<size_t>(size);
    std::string why;
    {
        std::FILE* f = std::fopen(tmp.c_str(), "wb");
        if (!f) {
            why = "cannot create " + tmp;
        } else {
            if (std::fwrite(bytes, 1, n, f) != n || std::fflush(f) != 0 || ::fsync(::fileno(f)) != 0)
                why = "cannot write " + tmp;
            std::fclose(f);
        }
    }
    if (why.empty()) {
        std::string back(n + 1, '\0');
        std::FILE* f = std::fopen(tmp.c_str(), "rb");
        const size_t got = f ? std::fread(back.data(), 1, n + 1, f) : 0;
        if (f) std::fclose(f);
        if (got != n || std::memcmp(back.data(), bytes, n) != 0) why = "the copy failed its check";
    }
    sqlite3_free(bytes);
    std::error_code ec;
    if (why.empty()) {
        fs::rename(tmp, target, ec);
        if (ec) why = ec.message();
    }
    if (!why.empty()) fs::remove(tmp, ec);
    return why;
}

// Takes the log into the file, through a connection of the worker's own, beside the store's (which
// may commit meanwhile: a passive checkpoint copies what it can without holding it up). Keeps the
// log that the next open reads short, without syncs on the main thread.
void KeyValueStore::checkpointLog(const std::string& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // A first read finds the file in WAL mode and opens its log; until then there is none to take in.
        if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) == SQLITE_OK)
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
}

// One frame end's share of the backup: the store's pages are copied into memory with SQLite's online
// backup, a few at a time until the budget is spent; the copy is then written, checked and put in
// place by a worker. The last backup is replaced only by a whole, sound copy. Nothing is taken while
// changes are pending (the copy would miss them) or the file cannot be written.
void KeyValueStore::stepBackup(double budgetSeconds) {
    if (backupPhase_ == BackupPhase::Idle && !backupWanted_) return;
    auto more = [](double seconds) {
        if (Engine::hasCurrent()) Engine::current().wakeAfter(seconds);
    };
    auto giveUp = [&](const std::string& why) {
        Log::warning("Store backup " + backupPath() + " could not be taken: " + why);
        abandonBackup();
        backupWanted_ = false;
    };
    if (backupPhase_ == BackupPhase::Writing) {
        if (!backupDone_.load()) return more(0.01);
        if (backupWorker_.joinable()) backupWorker_.join();
        backupPhase_ = BackupPhase::Idle;
        if (!backupResult_.empty()) return giveUp(backupResult_);
        backupGeneration_ = copyGeneration_;
        return;
    }
    if (!db_ || hasPendingWrites()) return;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto spent = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    if (backupPhase_ == BackupPhase::Idle) {
        if (sqlite3_open_v2(":memory:", &backupDest_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK)
            return giveUp("out of memory");
        backup_ = sqlite3_backup_init(backupDest_, "main", db_, "main");
        if (!backup_) return giveUp(sqlite3_errmsg(backupDest_));
        backupWanted_ = false;
        backupPhase_ = BackupPhase::Copy;
    }
    int rc = SQLITE_OK;
    do {
        rc = sqlite3_backup_step(backup_, kBackupPagesPerStep);
    } while (rc == SQLITE_OK && spent() < budgetSeconds);
    if (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return more(0);
    if (rc != SQLITE_DONE) return giveUp(sqlite3_errstr(rc));
    rc = sqlite3_backup_finish(backup_);
    backup_ = nullptr;
    if (rc != SQLITE_OK) return giveUp(sqlite3_errmsg(backupDest_));
    // Changes made through this connection meanwhile were copied along: the copy is the file as it is.
    copyGeneration_ = generation_;
    sqlite3* copy = backupDest_;
    backupDest_ = nullptr;
    backupDone_ = false;
    backupPhase_ = BackupPhase::Writing;
    if (budgetSeconds > 1e6) {  // backupNow: no frame to keep free
        backupResult_ = writeBackupFile(copy, backupPath());
        backupDone_ = true;
        backupWorker_ = std::thread([] {});
    } else {
        const bool takeInLog = logPages_ > kLogPagesTakenInPlay;
        backupWorker_ = std::thread([this, copy, target = backupPath(), file = path_, takeInLog] {
            backupResult_ = writeBackupFile(copy, target);
            if (backupResult_.empty() && takeInLog) checkpointLog(file);
            backupDone_ = true;
        });
    }
    more(0.01);
}

// --- frame hook ---

void KeyValueStore::hookEngine() {
    Engine* e = &Engine::current();
    if (e == hookedEngine_ && !hook_.expired()) return;
    unhook();
    auto hook = std::make_shared<Hook>();
    hook->store = this;
    hookToken_ = e->onEndOfFrame.add([hook] {
        if (!hook->store) return;
        // A frame end that wrote changes does no backup work besides.
        const bool writing = hook->store->hasPendingWrites();
        hook->store->commit();
        if (!writing) hook->store->stepBackup(kBackupBudgetSeconds);
    });
    hook_ = hook;
    hookedEngine_ = e;
}

void KeyValueStore::unhook() {
    // A live hook means its engine is alive: the hook is owned by that engine's notification.
    if (auto h = hook_.lock()) {
        h->store = nullptr;
        if (hookedEngine_) hookedEngine_->onEndOfFrame.remove(hookToken_);
    }
    hook_.reset();
    hookedEngine_ = nullptr;
}

}  // namespace eng
