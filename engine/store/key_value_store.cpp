#include "engine/store/key_value_store.h"

#include <sys/stat.h>

#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "engine/core/engine.h"
#include "engine/core/log.h"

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

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

}  // namespace

KeyValueStore::KeyValueStore() = default;

KeyValueStore::KeyValueStore(const std::string& filePath) : path_(filePath) { openFile(); }

KeyValueStore::~KeyValueStore() {
    unhook();
    commit();
    closeDb();
}

KeyValueStore& KeyValueStore::prefs() {
    auto& s = currentStore();
    if (!s) s = std::make_unique<KeyValueStore>();
    return *s;
}

void KeyValueStore::open(const std::string& dataDir) {
    auto& s = currentStore();
    s.reset();
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        Log::error("Data folder " + dataDir + " could not be created (" + ec.message() +
                   "); settings made in this session will not be kept");
        s = std::make_unique<KeyValueStore>();
        return;
    }
    s = std::make_unique<KeyValueStore>((fs::path(dataDir) / kFileName).string());
}

void KeyValueStore::close() { currentStore().reset(); }

// --- file ---

void KeyValueStore::openFile() {
    std::string error;
    bool damaged = false;
    if (tryOpen(error, damaged)) return;
    if (damaged) {
        setAside(error);
        if (tryOpen(error, damaged)) return;
    }
    Log::error("Store file " + path_ + " could not be opened (" + error +
               "); settings made in this session will not be kept");
}

bool KeyValueStore::tryOpen(std::string& error, bool& damaged) {
    values_.clear();
    damaged = false;
    struct stat st;
    const bool fresh = stat(path_.c_str(), &st) != 0 || st.st_size == 0;
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    auto fail = [&](int code, std::string what) {
        error = std::move(what);
        if (db_) {
            const char* msg = sqlite3_errmsg(db_);
            if (msg && *msg) error += std::string(": ") + msg;
        }
        damaged = isDamage(code);
        closeDb();
        values_.clear();
        return false;
    };
    if (rc != SQLITE_OK) return fail(rc, "open failed");
    sqlite3_busy_timeout(db_, 250);  // short: a commit runs inside a frame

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

    sqlite3_stmt* all = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs", -1, &all, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "read");
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
        auto* k = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
        std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(all, 0)));
        switch (sqlite3_column_type(all, 1)) {
            case SQLITE_INTEGER:
            case SQLITE_FLOAT: values_[key] = static_cast<std::int64_t>(sqlite3_column_int64(all, 1)); break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                auto* v = static_cast<const char*>(sqlite3_column_blob(all, 1));
                values_[key] = std::string(v ? v : "", static_cast<size_t>(sqlite3_column_bytes(all, 1)));
                break;
            }
            default: break;
        }
    }
    sqlite3_finalize(all);
    if (rc != SQLITE_DONE) return fail(rc, "read");

    rc = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)", -1, &upsert_, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "prepare");
    rc = sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &remove_, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "prepare");
    return true;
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
    Log::warning("Store file " + path_ + " was damaged and has been set aside; starting a fresh store");
    Log::info("Damaged store file kept as " + aside + " (" + reason + ")");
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

void KeyValueStore::setInt(std::string_view key, int value) {
    values_.insert_or_assign(std::string(key), static_cast<std::int64_t>(value));
    pending_.insert_or_assign(std::string(key), static_cast<std::int64_t>(value));
    written();
}

void KeyValueStore::setString(std::string_view key, std::string_view value) {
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

void KeyValueStore::flush() { commit(); }

void KeyValueStore::written() {
    if (!db_) {
        pending_.clear();
        clearPending_ = false;
        return;
    }
    // Without a frame loop every write is its own frame.
    if (!Engine::hasCurrent()) {
        commit();
        return;
    }
    hookEngine();
}

void KeyValueStore::commit() {
    if (!db_ || !hasPendingWrites()) return;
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
    if (ok(rc)) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (!ok(rc)) {
        std::string msg = sqlite3_errmsg(db_);
        if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        // Changes stay pending and are tried again at the next frame end.
        if (!commitFailed_) Log::error("Store file " + path_ + " could not be written: " + msg);
        commitFailed_ = true;
        return;
    }
    commitFailed_ = false;
    pending_.clear();
    clearPending_ = false;
}

// --- frame hook ---

void KeyValueStore::hookEngine() {
    Engine* e = &Engine::current();
    if (e == hookedEngine_ && !hook_.expired()) return;
    unhook();
    auto hook = std::make_shared<Hook>();
    hook->store = this;
    hookToken_ = e->onEndOfFrame.add([hook] {
        if (hook->store) hook->store->commit();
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
