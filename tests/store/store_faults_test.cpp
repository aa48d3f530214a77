// The store when the disk does not play along: another program's lock, a full disk, a damaged file.
// Frames never wait, nothing the player has seen is lost, and a damaged file gives the last backup.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/key_value_store.h"
#include "tests/support/faulty_vfs.h"

namespace fs = std::filesystem;
using eng::KeyValueStore;
using Trouble = KeyValueStore::WriteTrouble;

namespace {

constexpr double kFrame = 1.0 / 60;

// Another process that holds the store's write lock until release() (or its end).
class LockHolder {
public:
    explicit LockHolder(const std::string& file) {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            sqlite3* db = nullptr;
            char ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                              sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK
                          ? 'y'
                          : 'n';
            if (::write(ready[1], &ok, 1) != 1) _exit(2);
            char c;
            while (::read(release[0], &c, 1) < 0) {
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            _exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char ok = 'n';
        held_ = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
    }
    ~LockHolder() { release(); }
    bool held() const { return held_; }
    void release() {
        if (pid_ <= 0) return;
        char c = 'r';
        if (::write(release_, &c, 1) != 1) kill(pid_, SIGKILL);
        ::close(release_);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

class StoreFaults : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::setEcho(false);
        std::string tmpl = (fs::temp_directory_path() / "ws-store-faults-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        file = (fs::path(dir) / KeyValueStore::kFileName).string();
        statusToken = KeyValueStore::onStatusChanged.add([this] { ++statusChanges; });
    }
    void TearDown() override {
        KeyValueStore::onStatusChanged.remove(statusToken);
        KeyValueStore::close();
        fs::remove_all(dir);
        eng::Log::setEcho(true);
    }
    // A store file holding these values, closed (no backup taken).
    void seed(std::initializer_list<std::pair<const char*, int>> values) {
        KeyValueStore s(file);
        for (auto& [k, v] : values) s.setInt(k, v);
    }
    std::optional<long long> intOnDisk(const std::string& key) const {
        sqlite3* db = nullptr;
        std::optional<long long> out;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?", -1, &st, nullptr) == SQLITE_OK) {
                sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
                if (sqlite3_step(st) == SQLITE_ROW) out = sqlite3_column_int64(st, 0);
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out;
    }
    static double secondsOf(const std::function<void()>& f) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

    std::string dir;
    std::string file;
    int statusChanges = 0;
    eng::NotificationToken statusToken = 0;
};

}  // namespace

TEST_F(StoreFaults, ALockedFileNeverHoldsUpAFrameAndTheChangesAreSavedOnceItIsFree) {
    seed({{"coinBalance", 100}});
    LockHolder lock(file);
    ASSERT_TRUE(lock.held());
    KeyValueStore::open(dir);
    eng::Engine e;
    auto& s = KeyValueStore::prefs();
    EXPECT_EQ(s.getInt("coinBalance"), 100);
    statusChanges = 0;

    // Before: each frame with a change waited out a 250 ms busy time-out, and then dropped it.
    s.setInt("currentLevel_EN", 3);
    EXPECT_LT(secondsOf([&] { e.step(kFrame); }), 0.1);
    EXPECT_EQ(s.writeTrouble(), Trouble::Locked);
    EXPECT_EQ(statusChanges, 1);
    EXPECT_TRUE(s.hasPendingWrites());
    EXPECT_TRUE(fs::exists(file + ".unsaved"));
    s.setInt("coinBalance", 110);
    EXPECT_LT(secondsOf([&] { e.stepFrames(10); }), 0.1);
    EXPECT_EQ(intOnDisk("currentLevel_EN"), std::nullopt);
    // An idle loop comes back for the retry.
    e.clearDirty();
    EXPECT_GT(e.secondsUntilNextWork(), 0);
    EXPECT_LE(e.secondsUntilNextWork(), 0.11);

    lock.release();
    e.step(kFrame);  // the next frame end
    EXPECT_FALSE(s.hasPendingWrites());
    EXPECT_EQ(s.writeTrouble(), Trouble::None);
    EXPECT_EQ(statusChanges, 2);
    EXPECT_EQ(intOnDisk("currentLevel_EN"), 3);
    EXPECT_EQ(intOnDisk("coinBalance"), 110);
    EXPECT_FALSE(fs::exists(file + ".unsaved"));
}

TEST_F(StoreFaults, ProgressShownWhileTheFileIsLockedSurvivesAKill) {
    seed({{"currentLevel_EN", 2}});
    LockHolder lock(file);
    ASSERT_TRUE(lock.held());
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        KeyValueStore::open(dir);
        eng::Engine e;
        KeyValueStore::prefs().setInt("currentLevel_EN", 3);
        e.step(kFrame);  // the frame that shows the level-complete screen ends here
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    lock.release();

    KeyValueStore::open(dir);
    EXPECT_EQ(KeyValueStore::prefs().getInt("currentLevel_EN"), 3);
    EXPECT_EQ(intOnDisk("currentLevel_EN"), 3);  // taken into the file at once
    EXPECT_FALSE(fs::exists(file + ".unsaved"));
}

TEST_F(StoreFaults, AFullDiskKeepsTheChangesAndTriesAgainEveryFewSeconds) {
    wstest::FaultyVfs disk;
    seed({{"coinBalance", 100}});
    KeyValueStore::open(dir);
    eng::Engine e;
    auto& s = KeyValueStore::prefs();
    statusChanges = 0;
    wstest::FaultyVfs::writeError = SQLITE_FULL;
    s.setInt("coinBalance", 150);
    e.step(kFrame);
    EXPECT_EQ(s.writeTrouble(), Trouble::DiskFull);
    EXPECT_EQ(statusChanges, 1);
    EXPECT_EQ(s.getInt("coinBalance"), 150);
    const int tried = wstest::FaultyVfs::writesTried;

    // No try at every frame end, on the exact clock: the next one comes after kRetrySeconds.
    e.advance(KeyValueStore::kRetrySeconds - 0.1);
    EXPECT_EQ(wstest::FaultyVfs::writesTried, tried);
    e.clearDirty();
    EXPECT_GT(e.secondsUntilNextWork(), 0);
    EXPECT_LE(e.secondsUntilNextWork(), 0.11);
    e.advance(0.2);
    EXPECT_GT(wstest::FaultyVfs::writesTried, tried);
    EXPECT_EQ(s.writeTrouble(), Trouble::DiskFull);
    EXPECT_EQ(intOnDisk("coinBalance"), 100);

    wstest::FaultyVfs::writeError = 0;  // space was made
    e.advance(KeyValueStore::kRetrySeconds);
    EXPECT_EQ(s.writeTrouble(), Trouble::None);
    EXPECT_EQ(statusChanges, 2);
    EXPECT_EQ(intOnDisk("coinBalance"), 150);
}

TEST_F(StoreFaults, ABackupIsTakenAcrossFramesAndHoldsEverything) {
    KeyValueStore::open(dir);
    eng::Engine e;
    auto& s = KeyValueStore::prefs();
    // About 2 MB: more than one frame end's share.
    for (int i = 0; i < 8000; ++i) s.setString("key" + std::to_string(i), std::string(250, 'a' + i % 26));
    e.step(kFrame);
    fs::remove(s.backupPath());
    s.backupSoon();
    e.step(kFrame);
    EXPECT_TRUE(s.backupRunning());
    EXPECT_FALSE(fs::exists(s.backupPath()));
    // The pages are copied at frame ends; the file is written by a worker, in real time.
    int frames = 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (; s.backupRunning() && std::chrono::steady_clock::now() < deadline; ++frames) {
        if (frames == 2) s.setInt("changedMeanwhile", 1);  // copied along
        e.step(kFrame);
        if (frames > 50) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(s.backupRunning());
    EXPECT_GT(frames, 2);
    ASSERT_TRUE(fs::exists(s.backupPath()));
    EXPECT_FALSE(fs::exists(s.backupPath() + ".tmp"));

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(s.backupPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*), sum(key = 'changedMeanwhile') FROM prefs", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 8001);
    EXPECT_EQ(sqlite3_column_int(st, 1), 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

namespace {

struct Damage {
    const char* name;
    void (*make)(const std::string& file);
};

void garbage(const std::string& file) {
    fs::remove(file + "-wal");
    fs::remove(file + "-shm");
    std::ofstream(file, std::ios::binary) << std::string(5000, '\x5a') << "not a database";
}
void flippedBytes(const std::string& file) {
    // Eight bytes flipped in one page: the header of the table's first b-tree page.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    for (int i = 0; i < 8; ++i) {
        f.seekg(4096 + i);
        char c = 0;
        f.read(&c, 1);
        f.seekp(4096 + i);
        c = static_cast<char>(~c);
        f.write(&c, 1);
    }
}
void cutShort(const std::string& file) { fs::resize_file(file, 4096 + 512); }
void headerOverwritten(const std::string& file) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.write("SQLite format 2\0", 16);
}
void zeroedFirstPage(const std::string& file) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    std::string zeros(4096, '\0');
    f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

// Takes the log a closed store leaves beside its file into the file.
void checkpoint(const std::string& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK)
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

enum class Backup { None, Sound, Damaged };

struct RestoreCase {
    Damage damage;
    Backup backup;
};

class StoreRestore : public StoreFaults, public ::testing::WithParamInterface<RestoreCase> {};

}  // namespace

TEST_P(StoreRestore, ADamagedStoreComesBackFromTheLastBackupOrStartsAfreshWithANotice) {
    const RestoreCase& c = GetParam();
    // A session that reached level 5 (taken into the backup at its end), then one that reached 6
    // (the file, not backed up).
    KeyValueStore::open(dir);
    {
        eng::Engine frames;  // one commit, not 300
        for (int i = 0; i < 300; ++i)
            KeyValueStore::prefs().setString("filler" + std::to_string(i), std::string(100, 'f'));
        KeyValueStore::prefs().setInt("currentLevel_EN", 5);
        frames.step(kFrame);
    }
    KeyValueStore::close();
    const std::string bak = file + ".bak";
    ASSERT_TRUE(fs::exists(bak));
    {
        KeyValueStore s(file);
        s.setInt("currentLevel_EN", 6);
    }
    if (c.backup == Backup::None) fs::remove(bak);
    if (c.backup == Backup::Damaged) garbage(bak);
    checkpoint(file);  // the damage is in pages read from the file, not from the log beside it
    c.damage.make(file);

    eng::LogCapture log;
    KeyValueStore::open(dir);
    auto& s = KeyValueStore::prefs();
    EXPECT_TRUE(s.onDisk());
    EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "Store file " + file + " was damaged and has been set aside"));
    if (c.backup == Backup::Sound) {
        EXPECT_EQ(s.recovery(), KeyValueStore::Recovery::Restored);
        EXPECT_EQ(s.getInt("currentLevel_EN"), 5);
        EXPECT_EQ(s.getString("filler299"), std::string(100, 'f'));
        EXPECT_FALSE(s.restoredFrom().empty());
        EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "restored the backup taken " + s.restoredFrom()));
    } else {
        EXPECT_EQ(s.recovery(), KeyValueStore::Recovery::StartedAfresh);
        EXPECT_EQ(s.size(), 0u);
        EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "starting a fresh store"));
    }
    if (c.backup == Backup::Damaged) {
        EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "is damaged as well"));
    }
    // The restored or fresh store works, and the damaged file is kept for whoever wants to look.
    s.setInt("after", 1);
    KeyValueStore::close();
    KeyValueStore::open(dir);
    EXPECT_EQ(KeyValueStore::prefs().getInt("after"), 1);
    EXPECT_EQ(KeyValueStore::prefs().recovery(), KeyValueStore::Recovery::None);
    int aside = 0;
    for (auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("prefs.sqlite.damaged-", 0) == 0) ++aside;
    EXPECT_GE(aside, 1);
}

std::string restoreCaseName(const ::testing::TestParamInfo<RestoreCase>& info) {
    static const char* const kBackup[] = {"NoBackup", "WithBackup", "DamagedBackup"};
    return std::string(info.param.damage.name) + kBackup[static_cast<int>(info.param.backup)];
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreRestore,
                         ::testing::Values(RestoreCase{{"Garbage", garbage}, Backup::Sound},
                                           RestoreCase{{"FlippedBytes", flippedBytes}, Backup::Sound},
                                           RestoreCase{{"CutShort", cutShort}, Backup::Sound},
                                           RestoreCase{{"HeaderOverwritten", headerOverwritten}, Backup::Sound},
                                           RestoreCase{{"ZeroedFirstPage", zeroedFirstPage}, Backup::Sound},
                                           RestoreCase{{"Garbage", garbage}, Backup::None},
                                           RestoreCase{{"FlippedBytes", flippedBytes}, Backup::None},
                                           RestoreCase{{"Garbage", garbage}, Backup::Damaged},
                                           RestoreCase{{"FlippedBytes", flippedBytes}, Backup::Damaged}),
                         restoreCaseName);

namespace {

ino_t inodeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::optional<long long> intIn(const std::string& dbFile, const std::string& key) {
    sqlite3* db = nullptr;
    std::optional<long long> out;
    if (sqlite3_open_v2(dbFile.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) out = sqlite3_column_int64(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// One session of the game: open, a frame that writes `coins` (none: writes nothing), then either a
// clean exit or a kill right after that frame.
void session(const std::string& dir, std::optional<int> coins, bool killed) {
    auto play = [&] {
        KeyValueStore::open(dir);
        eng::Engine e;
        if (coins) KeyValueStore::prefs().setInt("coinBalance", *coins);
        e.step(1.0 / 60);
    };
    if (!killed) {
        play();
        KeyValueStore::close();
        return;
    }
    pid_t pid = fork();
    if (pid == 0) {
        play();
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

}  // namespace

// Exit skips the backup when the last one still holds the data, which the file's generation tells
// across sessions too: a session killed after a change leaves the backup behind, and the next exit
// takes it even though that session itself changed nothing.
TEST_F(StoreFaults, TheBackupIsRewrittenAtExitOnlyWhenItNoLongerHoldsTheData) {
    struct Step {
        const char* what;
        std::optional<int> coins;
        bool killed;
        bool rewritten;
        int backedUp;  // coinBalance in the backup afterwards
    } steps[] = {
        {"a first session", 100, false, true, 100},
        {"the same value written again", 100, false, false, 100},
        {"nothing written", std::nullopt, false, false, 100},
        {"a change", 120, false, true, 120},
        {"a change, then a kill", 130, true, false, 120},
        {"nothing written after that kill", std::nullopt, false, true, 130},
        {"nothing written again", std::nullopt, false, false, 130},
    };
    const std::string bak = file + ".bak";
    ino_t before = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        session(dir, s.coins, s.killed);
        ASSERT_TRUE(fs::exists(bak));
        EXPECT_EQ(inodeOf(bak) != before, s.rewritten);
        EXPECT_EQ(intIn(bak, "coinBalance"), s.backedUp);
        before = inodeOf(bak);
    }
    KeyValueStore::open(dir);
    EXPECT_EQ(KeyValueStore::prefs().getInt("coinBalance"), 130);
    EXPECT_EQ(KeyValueStore::prefs().recovery(), KeyValueStore::Recovery::None);
}

// The last commits live in the log beside the file until a checkpoint. SQLite reads a log only up to
// its first bad page and takes a missing one for an empty one, silently: without the generation
// check the player would be back at level 5 with no word said.
TEST_F(StoreFaults, AFileThatLostTheLogOfItsLastCommitsComesBackFromItsNewerBackup) {
    struct Case {
        const char* what;
        void (*lose)(const std::string& wal);
        bool soundBackup;
    } cases[] = {
        {"log removed", [](const std::string& wal) { fs::remove(wal); }, true},
        {"log scribbled over",
         [](const std::string& wal) {
             std::fstream f(wal, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(32 + 24 + 100);  // in the first page's content
             f.write("\xde\xad\xbe\xef\xde\xad\xbe\xef", 8);
         },
         true},
        {"log removed, backup damaged", [](const std::string& wal) { fs::remove(wal); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        session(dir, 5, false);
        checkpoint(file);  // level 5 is in the file itself
        session(dir, 6, false);
        ASSERT_TRUE(fs::exists(file + "-wal"));  // level 6 only in the log (and the backup)
        ASSERT_EQ(intOnDisk("coinBalance"), 6);
        c.lose(file + "-wal");
        if (!c.soundBackup) garbage(file + ".bak");

        eng::LogCapture log;
        KeyValueStore::open(dir);
        auto& s = KeyValueStore::prefs();
        if (c.soundBackup) {
            EXPECT_EQ(s.recovery(), KeyValueStore::Recovery::Restored);
            EXPECT_EQ(s.getInt("coinBalance"), 6);
            EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "holds fewer commits than its backup"));
            EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "restored the backup taken"));
        } else {
            // A backup that cannot be read is no better: what the file holds is kept.
            EXPECT_EQ(s.recovery(), KeyValueStore::Recovery::None);
            EXPECT_EQ(s.getInt("coinBalance"), 5);
            EXPECT_EQ(log.count(eng::LogLevel::Warning), 0u);
        }
        s.setInt("after", 1);
        KeyValueStore::close();
        KeyValueStore::open(dir);
        EXPECT_EQ(KeyValueStore::prefs().getInt("after"), 1);
        EXPECT_EQ(KeyValueStore::prefs().recovery(), KeyValueStore::Recovery::None);
        KeyValueStore::close();
    }
}

// A kill right after a change leaves the file ahead of its backup: the file is played, and should it
// be damaged later, the backup is still there to restore.
TEST_F(StoreFaults, AfterAKillRightAfterAChangeTheFileIsPlayedAndTheBackupStillRestores) {
    session(dir, 5, false);
    session(dir, 6, true);
    KeyValueStore::open(dir);
    EXPECT_EQ(KeyValueStore::prefs().getInt("coinBalance"), 6);
    EXPECT_EQ(KeyValueStore::prefs().recovery(), KeyValueStore::Recovery::None);
    KeyValueStore::close();  // takes a backup of 6

    session(dir, 7, true);
    garbage(file);
    KeyValueStore::open(dir);
    EXPECT_EQ(KeyValueStore::prefs().recovery(), KeyValueStore::Recovery::Restored);
    EXPECT_EQ(KeyValueStore::prefs().getInt("coinBalance"), 6);
}

// Exit leaves a short log beside the file (the next open reads it) rather than spend syncs on a
// checkpoint; a long one is taken in at exit, and one half as long by a backup in play, on its
// worker.
TEST_F(StoreFaults, TheLogIsTakenIntoTheFileAfterABackupInPlayOrAtExitWhenLong) {
    struct Case {
        const char* what;
        int commits;
        bool backupInPlay;
        bool inFileAfterwards;  // the last value read from the file alone, without its log
    } cases[] = {
        {"a short session", 3, false, false},
        {"a long session", 60, false, true},
        {"a short session with a backup in play", 3, true, false},
        {"a longer session with a backup in play", 20, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        KeyValueStore::open(dir);
        {
            eng::Engine e;
            auto& s = KeyValueStore::prefs();
            for (int i = 1; i <= c.commits; ++i) {
                s.setInt("coinBalance", i);
                e.step(kFrame);
            }
            if (c.backupInPlay) {
                s.backupSoon();
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (s.backupRunning() && std::chrono::steady_clock::now() < deadline) {
                    e.step(kFrame);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                ASSERT_FALSE(s.backupRunning());
            }
        }
        KeyValueStore::close();
        EXPECT_EQ(intIn("file:" + file + "?immutable=1", "coinBalance") == c.commits, c.inFileAfterwards);
        KeyValueStore::open(dir);
        EXPECT_EQ(KeyValueStore::prefs().getInt("coinBalance"), c.commits);
        KeyValueStore::close();
    }
}

// openSoon() reads the file on a worker; whatever the file's state, the first prefs() then finds the
// store exactly as open() leaves it: values, recovery, trouble, the changes a lock kept aside taken
// in, and the listeners told once.
TEST_F(StoreFaults, OpeningOnAWorkerEndsAsOpeningAtOnce) {
    using Recovery = KeyValueStore::Recovery;
    struct Setup {
        const char* what;
        void (*make)(const std::string& dir, const std::string& file);
        bool locked;
        int coins;  // what the first prefs() reads
        Recovery recovery;
        Trouble trouble;
        int statusChanges;
    } setups[] = {
        {"a first start", [](const std::string&, const std::string&) {}, false, -1, Recovery::None, Trouble::None, 1},
        {"a returning player", [](const std::string& dir, const std::string&) { session(dir, 40, false); }, false, 40,
         Recovery::None, Trouble::None, 1},
        {"a damaged file and its backup",
         [](const std::string& dir, const std::string& file) {
             session(dir, 40, false);
             garbage(file);
         },
         false, 40, Recovery::Restored, Trouble::None, 1},
        {"changes a lock kept beside the file",
         [](const std::string& dir, const std::string& file) {
             session(dir, 40, false);
             std::ofstream(file + ".unsaved") << R"({"clear":false,"set":{"coinBalance":55},"delete":[]})";
         },
         false, 55, Recovery::None, Trouble::None, 1},
        {"a file another program locks", [](const std::string& dir, const std::string&) { session(dir, 40, false); },
         true, 40, Recovery::None, Trouble::Locked, 1},
    };
    for (const Setup& c : setups) {
        for (bool soon : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (soon ? ", on a worker" : ", at once"));
            fs::remove_all(dir);
            fs::create_directories(dir);
            c.make(dir, file);
            sqlite3* other = nullptr;  // a program that holds the file whole, as an old copy of the game would
            if (c.locked) {
                ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
                sqlite3_exec(other, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
                ASSERT_EQ(
                    sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
                    SQLITE_OK);
            }
            eng::Engine e;
            statusChanges = 0;
            if (soon) {
                KeyValueStore::openSoon(dir);
            } else {
                KeyValueStore::open(dir);
            }
            auto& s = KeyValueStore::prefs();
            EXPECT_EQ(s.getInt("coinBalance", -1), c.coins);
            EXPECT_EQ(s.recovery(), c.recovery);
            EXPECT_EQ(s.writeTrouble(), c.trouble);
            EXPECT_EQ(statusChanges, c.statusChanges);
            if (other) {
                sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
                sqlite3_close(other);
            }
            s.setInt("after", 1);
            e.step(kFrame);
            EXPECT_EQ(s.writeTrouble(), Trouble::None);
            EXPECT_EQ(intOnDisk("after"), 1);
            // What a lock kept beside the file is in it now.
            EXPECT_EQ(intOnDisk("coinBalance"), c.coins < 0 ? std::nullopt : std::optional<long long>(c.coins));
            EXPECT_FALSE(fs::exists(file + ".unsaved"));
            KeyValueStore::close();
        }
    }
}
