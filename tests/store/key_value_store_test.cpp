/*
 * Runs eng::KeyValueStore against real SQLite files in a temporary folder and checks what survives
 * reopening, a kill, damage and another connection's lock. Tests based on the fixture mostly use
 * the process-wide store: open(dir) attaches it to a file, prefs() returns it and close() detaches
 * it. When a write reaches the file depends on whether an engine exists, so the place where a test
 * creates its eng::Engine matters. To tell what is saved from what is only in memory, tests either
 * read the file through a second SQLite connection or reopen the store.
 */
#include "engine/store/key_value_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace fs = std::filesystem;
using eng::KeyValueStore;

namespace {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::setEcho(false);
        std::string tmpl = (fs::temp_directory_path() / "ws-store-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, and
        // tmpl names a real folder only after this call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        file = (fs::path(dir) / KeyValueStore::kFileName).string();
    }
    void TearDown() override {
        // Closing commits pending writes, so it has to come before the folder is removed.
        KeyValueStore::close();
        fs::remove_all(dir);
        eng::Log::setEcho(true);
    }
    // Reads a row straight from the file, as another process would see it.
    std::optional<std::string> rowOnDisk(const std::string& key) const {
        sqlite3* db = nullptr;
        std::optional<std::string> out;
        // Opening read-only never creates the file, so looking at a store that has not been
        // written yet gives nullopt and leaves the folder as it was.
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?", -1, &st, nullptr) == SQLITE_OK) {
                sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
                // SQLite converts an integer column to text here, which is why a stored 4 is
                // compared with "4".
                if (sqlite3_step(st) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            }
            // Finalizing a null statement does nothing, so this also covers a failed prepare, for
            // example when there is no prefs table yet.
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out;
    }
    // Matches on the start of the name only, since the rest varies. The prefix is spelled out
    // here, so it must be changed along with KeyValueStore::kFileName.
    std::vector<std::string> damagedFiles() const {
        std::vector<std::string> out;
        for (auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().rfind("prefs.sqlite.damaged-", 0) == 0)
                out.push_back(entry.path().string());
        return out;
    }
    // Forces later reads to come from the file. Callers fetch prefs() again afterwards rather than
    // go on using an earlier reference.
    void reopen() {
        KeyValueStore::close();
        KeyValueStore::open(dir);
    }

    std::string dir;
    std::string file;
};

// The same script of operations must read the same way in memory, on disk, and after a reopen.
enum class Mode { Memory, Disk, Reopened };

class StoreRoundTrip : public StoreTest, public ::testing::WithParamInterface<Mode> {};

TEST_P(StoreRoundTrip, ValuesReadBackByType) {
    // In Memory mode nothing is opened, and prefs() still has to give a working store.
    if (GetParam() != Mode::Memory) KeyValueStore::open(dir);
    {
        auto& s = KeyValueStore::prefs();
        s.setInt("coins", 250);
        s.setInt("negative", -7);
        s.setString("lang", "sv");
        s.setString("empty", "");
        s.setString("utf8", "Größe ÅÄÖ");
        s.setString("typeSwap", "text");
        s.setInt("typeSwap", 3);  // a key holds one value: the int replaces the string
        s.setInt("gone", 1);
        s.deleteKey("gone");
        s.deleteKey("neverThere");
    }
    if (GetParam() == Mode::Reopened) reopen();
    auto& s = KeyValueStore::prefs();
    EXPECT_EQ(s.getInt("coins"), 250);
    EXPECT_EQ(s.getInt("negative"), -7);
    EXPECT_EQ(s.getString("lang"), "sv");
    EXPECT_TRUE(s.hasKey("empty"));
    // A stored empty string is a value, not an absence, so the default must not be returned.
    EXPECT_EQ(s.getString("empty", "def"), "");
    EXPECT_EQ(s.getString("utf8"), "Größe ÅÄÖ");
    EXPECT_EQ(s.getInt("typeSwap"), 3);
    EXPECT_EQ(s.getString("typeSwap", "def"), "def");
    EXPECT_EQ(s.getInt("lang", 42), 42);  // wrong type reads as the default
    EXPECT_FALSE(s.hasKey("gone"));
    EXPECT_EQ(s.getInt("gone", 9), 9);
    EXPECT_EQ(s.getInt("missing"), 0);
    EXPECT_EQ(s.getString("missing"), "");

    // Runs on the reopened store in Reopened mode, and the second reopen then shows that the
    // clearing reached the file too. The final size of 1 also covers old keys that are not checked
    // by name.
    s.deleteAll();
    s.setInt("afterClear", 1);
    if (GetParam() == Mode::Reopened) reopen();
    auto& t = KeyValueStore::prefs();
    EXPECT_FALSE(t.hasKey("coins"));
    EXPECT_EQ(t.getInt("afterClear"), 1);
    EXPECT_EQ(t.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Modes, StoreRoundTrip, ::testing::Values(Mode::Memory, Mode::Disk, Mode::Reopened));

TEST_F(StoreTest, KeysAreStoredLiterally) {
    const std::vector<std::string> keys = {
        "it's", "\"double\"", "x'); DROP TABLE prefs; --", "a' OR '1'='1", "%_wild*", "", "ключ",
    };
    KeyValueStore::open(dir);
    // The seven keys get 100 to 106: distinct values, so mixed-up keys would show, and none equal
    // to the default 0 of a missing key.
    for (size_t i = 0; i < keys.size(); ++i) KeyValueStore::prefs().setInt(keys[i], static_cast<int>(i) + 100);
    KeyValueStore::prefs().setString("plain", "'); DELETE FROM prefs; --");
    reopen();
    auto& s = KeyValueStore::prefs();
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(s.getInt(keys[i]), static_cast<int>(i) + 100) << keys[i];
    EXPECT_EQ(s.getString("plain"), "'); DELETE FROM prefs; --");
    EXPECT_EQ(s.size(), keys.size() + 1);
    // Pasted into SQL text, this key would make the condition true for every row. Bound as a value
    // it removes one row, so the size goes from 8 to 7.
    s.deleteKey("a' OR '1'='1");
    reopen();
    EXPECT_EQ(KeyValueStore::prefs().size(), keys.size());
}

TEST_F(StoreTest, WritesReachTheFileAtTheEndOfTheFrame) {
    KeyValueStore::open(dir);
    // With an engine alive, writes wait for its frame end. Without one, setInt would commit at
    // once and the check that the row is not on disk yet would fail.
    eng::Engine e;
    auto& s = KeyValueStore::prefs();
    s.setInt("level", 4);
    EXPECT_EQ(s.getInt("level"), 4);   // readers see it at once
    EXPECT_FALSE(rowOnDisk("level"));  // the file only at the frame end
    EXPECT_TRUE(s.hasPendingWrites());
    e.step(1.0 / 60);
    EXPECT_EQ(rowOnDisk("level"), "4");
    EXPECT_FALSE(s.hasPendingWrites());

    s.setString("lang", "fr");
    s.flush();  // at once, no frame needed
    EXPECT_EQ(rowOnDisk("lang"), "fr");

    s.deleteKey("level");
    e.step(1.0 / 60);
    EXPECT_FALSE(rowOnDisk("level"));
}

TEST_F(StoreTest, PendingWritesSurviveTheEngineGoingFirstAndLast) {
    KeyValueStore::open(dir);
    {
        eng::Engine e;
        KeyValueStore::prefs().setInt("a", 1);
    }  // no frame ran: the engine's end commits
    EXPECT_EQ(rowOnDisk("a"), "1");
    {
        eng::Engine e1;
        KeyValueStore::prefs().setInt("b", 2);
        e1.step(0.01);
        // Both engines are alive here, and e2 is destroyed before e1. The write of "c" must follow
        // the newer engine's frame, not the one that committed "b".
        eng::Engine e2;  // a newer engine becomes current
        KeyValueStore::prefs().setInt("c", 3);
        e2.step(0.01);
        EXPECT_EQ(rowOnDisk("c"), "3");
    }
    // Without an engine a write is committed at once.
    KeyValueStore::prefs().setInt("d", 4);
    EXPECT_EQ(rowOnDisk("d"), "4");
    // The store goes while an engine still runs frames.
    eng::Engine e;
    KeyValueStore::prefs().setInt("e", 5);
    KeyValueStore::close();
    EXPECT_EQ(rowOnDisk("e"), "5");
    // A frame end with no store open must do no harm, although this engine had a write waiting
    // when the store closed.
    e.step(0.01);
    KeyValueStore::open(dir);
    EXPECT_EQ(KeyValueStore::prefs().getInt("b"), 2);
    EXPECT_EQ(KeyValueStore::prefs().getInt("e"), 5);
}

TEST_F(StoreTest, FrameCommitSurvivesSigkill) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The store is opened only in the child, because an SQLite connection must not be carried
        // across a fork.
        KeyValueStore::open(dir);
        eng::Engine e;
        auto& s = KeyValueStore::prefs();
        s.setInt("coinBalance", 1234);
        s.setString("currentLangCode", "de");
        e.step(1.0 / 60);
        s.setInt("unframed", 1);  // no frame end: allowed to be lost
        // SIGKILL cannot be caught, so no destructor or close() runs and only the frame's commit
        // can have saved the values. Should raise return, the exit code below makes WIFSIGNALED
        // fail in the parent.
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    eng::LogCapture log;
    KeyValueStore::open(dir);
    EXPECT_EQ(KeyValueStore::prefs().getInt("coinBalance"), 1234);
    EXPECT_EQ(KeyValueStore::prefs().getString("currentLangCode"), "de");
    // A killed session leaves a file that must open quietly, without being taken for a damaged
    // one.
    EXPECT_EQ(log.count(eng::LogLevel::Warning), 0u);
    EXPECT_TRUE(damagedFiles().empty());
}

// Damaged files: each is set aside with a warning and the game gets a fresh, working store.
struct Damage {
    // Becomes the end of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    // Must leave a file at the given path, as the test reads its size straight afterwards.
    void (*make)(const std::string& file);
};

// The content does not begin with SQLite's header string, so SQLite refuses the whole file as not
// being a database.
void garbage(const std::string& file) {
    std::ofstream(file, std::ios::binary) << std::string(5000, '\x5a') << "not a database";
}

void brokenPage(const std::string& file) {
    {
        // A store object of its own, because open() and close() would leave a backup beside the
        // file, and the test would then see a restore instead of a fresh store.
        KeyValueStore s(file);
        // 400 values of 200 bytes make about 80,000 bytes, enough for the overwritten range to
        // fall on pages in use.
        for (int i = 0; i < 400; ++i) s.setString("key" + std::to_string(i), std::string(200, 'v'));
        s.flush();
    }
    // The store leaves its log at close: take it into the file, then scribble over the b-tree pages
    // after the header page (pages the log held would otherwise still be read from it).
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK)
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Opening for both reading and writing keeps the existing content; output mode alone would
    // empty the file.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    // Overwrites bytes 4096 to 12287, which are pages 2 and 3 at a page size of 4096. The header
    // page stays valid, so the damage shows only when the table is read.
    f.seekp(4096);
    std::string junk(8192, '\xff');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

// A sound SQLite file whose prefs table lacks the key and value columns. It has to be set aside
// just like a corrupt one.
void foreignSchema(const std::string& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE prefs(a, b, c)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

class StoreDamage : public StoreTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(StoreDamage, SetAsideAndStartFresh) {
    GetParam().make(file);
    // Taken before open() moves the file away; the equal size later shows that it was kept whole.
    auto sizeBefore = fs::file_size(file);
    eng::LogCapture log;
    KeyValueStore::open(dir);
    EXPECT_TRUE(log.contains(eng::LogLevel::Warning,
                             "Store file " + file + " was damaged and has been set aside; starting a fresh store"));
    auto& s = KeyValueStore::prefs();
    EXPECT_TRUE(s.onDisk());
    EXPECT_EQ(s.size(), 0u);
    auto aside = damagedFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fs::file_size(aside[0]), sizeBefore);

    s.setInt("fresh", 1);
    reopen();
    EXPECT_EQ(KeyValueStore::prefs().getInt("fresh"), 1);
    // Still one file: the fresh store was not itself judged damaged on reopening.
    EXPECT_EQ(damagedFiles().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StoreDamage,
                         ::testing::Values(Damage{"Garbage", garbage}, Damage{"BrokenPage", brokenPage},
                                           Damage{"ForeignSchema", foreignSchema}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, LockedFileIsNotTreatedAsDamaged) {
    {
        KeyValueStore s(file);
        s.setInt("keep", 7);
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // In write-ahead mode readers get past an exclusive transaction; with a rollback journal they
    // are shut out as well. SQLite changes the mode only when no other connection is open, hence
    // the scope that closes the first store.
    sqlite3_exec(other, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
              SQLITE_OK);
    eng::LogCapture log;
    KeyValueStore::open(dir);
    auto& s = KeyValueStore::prefs();
    EXPECT_FALSE(s.onDisk());
    EXPECT_EQ(s.writeTrouble(), KeyValueStore::WriteTrouble::Locked);
    EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "another program is using the store file"));
    EXPECT_TRUE(damagedFiles().empty());
    // This session's changes wait for the lock; then the file's values come in under them.
    eng::Engine e;
    s.setInt("new", 1);
    e.step(1.0 / 60);
    EXPECT_TRUE(s.hasPendingWrites());
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    // In exclusive locking mode COMMIT does not give up the file lock; closing the connection
    // does.
    sqlite3_close(other);
    e.step(1.0 / 60);
    EXPECT_FALSE(s.hasPendingWrites());
    EXPECT_EQ(s.writeTrouble(), KeyValueStore::WriteTrouble::None);
    // This value could not be read at open. It appears in the same session once the lock is gone,
    // next to the "new" key written meanwhile.
    EXPECT_EQ(s.getInt("keep"), 7);
    reopen();
    EXPECT_EQ(KeyValueStore::prefs().getInt("keep"), 7);
    EXPECT_EQ(KeyValueStore::prefs().getInt("new"), 1);
}

TEST_F(StoreTest, OpenCreatesTheDataFolder) {
    // Neither "a" nor "b" exists, so open() has to create both levels.
    std::string nested = dir + "/a/b";
    KeyValueStore::open(nested);
    KeyValueStore::prefs().setInt("x", 1);
    EXPECT_TRUE(fs::exists(nested + "/prefs.sqlite"));
}

TEST(DataDir, FollowsXdgThenHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // Copied to a string because setenv may invalidate the pointer that getenv returned.
    std::string savedXdg = oldXdg ? oldXdg : "";
    setenv("XDG_DATA_HOME", "/xdg/data", 1);
    EXPECT_EQ(eng::defaultDataDir(), "/xdg/data/wordsight");
    unsetenv("XDG_DATA_HOME");
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    if (!home.empty()) {
        EXPECT_EQ(eng::defaultDataDir(), home + "/.local/share/wordsight");
    }
    // If the variable was not set at the start, the unsetenv above has already restored that
    // state.
    if (oldXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
}

}  // namespace
