// The saved game against what a player's machine does to it, through the real binary: a kill right
// after a level-complete screen is shown, a store locked by another program, a read-only data
// folder, a damaged store, saved progress outside the content, a picture claiming a huge size and a
// level re-order that arrives while a level is played.
//
// The kill test runs WS_KILL_ROUNDS rounds (default 4); tools/kill_after_solve.sh runs 200.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/store/key_value_store.h"
#include "tests/support/http_stub_server.h"
#include "tests/support/run_wordsight.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

const std::vector<std::string> kEnv = {"LANG=en_GB.UTF-8", "SDL_AUDIODRIVER=dummy"};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The game, started without waiting for it (stderr to a file).
pid_t startGame(std::vector<std::string> args, const fs::path& errFile, const std::vector<std::string>& prefix = {}) {
    std::string bin = WS_TEST_BINARY_DIR "/wordsight";
    args.insert(args.begin(), bin);
    args.insert(args.begin(), prefix.begin(), prefix.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = kEnv;
    env.push_back("HOME=" + errFile.parent_path().string());
    if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
    for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

int waitGame(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Another process that holds the store's write lock until release().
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
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

class Durability : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ws_durable_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        data = dir / "data";
        fs::create_directories(data);
        store = (data / eng::KeyValueStore::kFileName).string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(data, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    // A returning player (privacy accepted, tutorial seen) on this level; closing takes a backup.
    void seed(int episode, int level) {
        eng::KeyValueStore::open(data.string());
        auto& p = eng::KeyValueStore::prefs();
        p.setInt("privacyOK", 1);
        p.setInt("HelpShown", 1);
        p.setInt("currentEpisode_EN", episode);
        p.setInt("currentLevel_EN", level);
        eng::KeyValueStore::close();
    }
    int savedLevel(const char* key = "currentLevel_EN") {
        eng::KeyValueStore::open(data.string());
        int v = eng::KeyValueStore::prefs().getInt(key, -1);
        eng::KeyValueStore::close();
        return v;
    }
    wstest::ProgramRun run(const std::string& script, std::vector<std::string> extra = {}) {
        fs::path scriptFile = dir / "script.txt";
        std::ofstream(scriptFile) << script;
        std::vector<std::string> args = {"--headless", "--data-dir", data.string(), "--script", scriptFile.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<std::string> env = kEnv;
        env.push_back("HOME=" + dir.string());
        return wstest::runWordsight(args, dir / "stderr.txt", env);
    }

    fs::path dir, data;
    std::string store;
};

const char* kSolveCat = R"(wait 0.5s
expect-top HomeScreen
tap Canvas/HomeScreen/Play
wait 1.5s
expect-text Canvas/GameScreen/Header/Title Level 2
type CAT
wait 1 frames
expect-active Canvas/LevelComplete
)";

}  // namespace

// Before: the level just solved was lost in 32 of 143 kills. A round is killed as soon as the frame
// with the level-complete screen has been presented (the script marks it with a screenshot); every
// other round runs with the store locked by another program.
TEST_F(Durability, ASolvedLevelSurvivesAKillRightAfterItsCompleteScreenIsShown) {
    const char* rounds = std::getenv("WS_KILL_ROUNDS");
    const int n = rounds ? std::max(1, std::atoi(rounds)) : 4;
    const fs::path marker = dir / "shown.png";
    int lost = 0;
    for (int i = 0; i < n; ++i) {
        const bool locked = i % 2 == 1;
        fs::remove_all(data);
        fs::create_directories(data);
        seed(1, 2);
        fs::remove(marker);
        std::ofstream(dir / "kill.txt") << kSolveCat << "screenshot " << marker.string() << " 0.1\nwait 60s\n";
        std::optional<LockHolder> lock;
        if (locked) {
            lock.emplace(store);
            ASSERT_TRUE(lock->held());
        }
        pid_t pid = startGame({"--headless", "--data-dir", data.string(), "--script", (dir / "kill.txt").string()},
                              dir / "stderr.txt");
        ASSERT_GT(pid, 0);
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (!fs::exists(marker) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        kill(pid, SIGKILL);
        const int code = waitGame(pid);
        ASSERT_TRUE(fs::exists(marker)) << "round " << i << ": the level-complete screen never came (exit " << code
                                        << ")\n"
                                        << readFile(dir / "stderr.txt");
        if (lock) lock->release();
        if (savedLevel() != 3) {
            ++lost;
            ADD_FAILURE() << "round " << i << (locked ? " (store locked)" : "") << ": the solved level was lost";
        }
    }
    RecordProperty("kills", n);
    RecordProperty("levelsLost", lost);
    std::printf("kills: %d, levels lost: %d\n", n, lost);
}

// Before: every frame with a change waited out a 250 ms busy time-out (two levels took 3.2 s) and the
// changes were dropped.
TEST_F(Durability, AStoreLockedByAnotherProgramNeverStallsAFrameAndTheProgressIsKept) {
    seed(1, 2);
    LockHolder lock(store);
    ASSERT_TRUE(lock.held());
    const auto t0 = Clock::now();
    auto r = run(std::string(kSolveCat) + R"(wait 2s
tap Canvas/LevelComplete/Card/Continue
wait 1.5s
expect-text Canvas/GameScreen/Header/Title Level 3
type DOG
wait 1 frames
expect-active Canvas/LevelComplete
wait 1s
expect-active Canvas/NoticeBanner/Panel
expect-text Canvas/NoticeBanner/Panel/Message Your progress can't be saved right now: another program is using the save file. It will be saved as soon as the file is free.
)");
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    ASSERT_EQ(r.code, 0) << r.err;
    // A frame that waited on the lock made this run take 93 s (250 ms a frame with a change); without
    // that it takes 1-3 s with start-up and the final save at exit, under the sanitizers too. The
    // bound only has to tell the two apart on a busy machine.
    EXPECT_LT(seconds, 20.0);
    std::printf("two levels with the store locked: %.2f s\n", seconds);
    lock.release();
    EXPECT_EQ(savedLevel(), 4);
}

TEST_F(Durability, AReadOnlyDataFolderStillPlaysTheSavedProgressAndSaysItCannotBeSaved) {
    seed(1, 2);
    fs::remove(store + ".bak");
    const std::string script = std::string(R"(wait 0.5s
expect-top HomeScreen
expect-active Canvas/NoticeBanner/Panel
expect-text Canvas/NoticeBanner/Panel/Message Your progress can't be saved: the game's data folder is read-only. It will be saved as soon as the folder can be written to.
tap Canvas/HomeScreen/Play
wait 1.5s
expect-text Canvas/GameScreen/Header/Title Level 2
type CAT
wait 1 frames
expect-active Canvas/LevelComplete
)");
    fs::path scriptFile = dir / "script.txt";
    std::ofstream(scriptFile) << script;
    std::vector<std::string> args = {"--headless", "--data-dir", data.string(), "--script", scriptFile.string()};
    pid_t pid;
    if (geteuid() != 0) {
        fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
        pid = startGame(args, dir / "stderr.txt");
    } else {
        // Permissions do not stop root: the folder is mounted read-only in a mount namespace of its own.
        const std::string d = data.string();
        std::string cmd = "mount --bind '" + d + "' '" + d + "' && mount -o remount,ro,bind '" + d + "' '" + d +
                          "' || exit 77; exec \"$0\" \"$@\"";
        pid = startGame(args, dir / "stderr.txt", {"unshare", "-m", "sh", "-c", cmd});
    }
    ASSERT_GT(pid, 0);
    int code = waitGame(pid);
    std::string err = readFile(dir / "stderr.txt");
    if (code == 77 || err.find("unshare:") != std::string::npos) GTEST_SKIP() << "no read-only mount here: " << err;
    ASSERT_EQ(code, 0) << err;
    EXPECT_NE(err.find("the data folder is read-only"), std::string::npos) << err;
    fs::permissions(data, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(savedLevel(), 2);  // nothing could be written, and nothing was damaged
}

TEST_F(Durability, ADamagedStoreIsRestoredFromItsBackupAndThePlayerIsTold) {
    seed(1, 5);
    ASSERT_TRUE(fs::exists(store + ".bak"));
    std::ofstream(store, std::ios::binary | std::ios::trunc) << std::string(8192, '\x5a');
    fs::remove(store + "-wal");
    auto r = run(R"(wait 0.5s
expect-top HomeScreen
expect-active Canvas/NoticeBanner/Panel
tap Canvas/NoticeBanner/Panel
wait 2 frames
expect-inactive Canvas/NoticeBanner/Panel
tap Canvas/HomeScreen/Play
wait 1.5s
expect-text Canvas/GameScreen/Header/Title Level 5
)");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("restored the backup taken"), std::string::npos) << r.err;
    // The store is read while the log file is being opened: its warning is in the file all the same.
    EXPECT_NE(readFile(data / "wordsight.log").find("restored the backup taken"), std::string::npos);
    EXPECT_EQ(savedLevel(), 5);
}

// The store leaves its last commits in the log beside the file at exit; a log lost between two
// runs would silently take the player back to what the file alone holds. The backup taken at exit
// holds them, and the file is found behind it.
TEST_F(Durability, AStoreThatLostItsLogIsRestoredFromItsNewerBackupAndThePlayerIsTold) {
    seed(1, 2);
    {
        sqlite3* db = nullptr;  // level 2 into the file itself
        if (sqlite3_open(store.c_str(), &db) == SQLITE_OK)
            sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    seed(1, 5);
    ASSERT_TRUE(fs::exists(store + "-wal"));
    fs::remove(store + "-wal");
    auto r = run(R"(wait 0.5s
expect-top HomeScreen
expect-active Canvas/NoticeBanner/Panel
tap Canvas/NoticeBanner/Panel
wait 2 frames
expect-inactive Canvas/NoticeBanner/Panel
tap Canvas/HomeScreen/Play
wait 1.5s
expect-text Canvas/GameScreen/Header/Title Level 5
)");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("holds fewer commits than its backup"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("restored the backup taken"), std::string::npos) << r.err;
    EXPECT_EQ(savedLevel(), 5);
}

TEST_F(Durability, SavedProgressOutsideTheContentPlaysTheNearestLevelAndIsNotWrittenBack) {
    struct Case {
        int episode, level;
        const char* title;
    } cases[] = {{99, 5, "Level 20"}, {1, -7, "Level 1"}, {1, 2147483647, "Level 20"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.episode) + "/" + std::to_string(c.level));
        seed(c.episode, c.level);
        auto r =
            run(std::string(
                    "wait 0.5s\ntap Canvas/HomeScreen/Play\nwait 1.5s\nexpect-text Canvas/GameScreen/Header/Title ") +
                c.title + "\n");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.err.find("points at episode " + std::to_string(c.episode)), std::string::npos) << r.err;
        EXPECT_EQ(savedLevel("currentEpisode_EN"), c.episode);
        EXPECT_EQ(savedLevel(), c.level);
    }
}

TEST_F(Durability, APictureClaimingAHugeSizeIsRefusedAndTheLevelStillPlays) {
    // Before: a picture patched to claim 23200 x 23200 ended in SIGSEGV in the renderer.
    const fs::path content = dir / "content";
    fs::copy(WS_SOURCE_DIR "/content", content, fs::copy_options::recursive);
    const fs::path pic = content / "Pictures/Levels/cat_1.png";
    std::string png = readFile(pic);
    ASSERT_GT(png.size(), 33u);
    for (int at : {16, 20})
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>((23200u >> (24 - 8 * i)) & 0xff);
    const auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17));
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xff);
    std::ofstream(pic, std::ios::binary | std::ios::trunc) << png;
    seed(1, 2);
    auto r = run(std::string(kSolveCat) + "screenshot " + (dir / "shot.png").string() + " 0.25\n",
                 {"--content", content.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find(pic.string() + ") not loaded: it is 23200 x 23200 pixels"), std::string::npos) << r.err;
}

// Before: the level on screen pointed into the episode's list, which the re-order rewrote, so the
// right word was checked against another level.
TEST_F(Durability, ALevelReorderArrivingWhileALevelIsPlayedLeavesThatLevelAsItIs) {
    seed(1, 2);
    const std::string values =
        R"({"levels_order_change":"{\"items\":[{\"levelResult\":\"CAT\",\"newIdx\":5}]}","use_test_ads":"1"})";
    // Answered when the player is already on the level: a returning player gets there in well under a
    // second of wall time, also on a busy machine; the script then lets game time pass (two hours
    // of idle frames, a few seconds of wall time) while the answer comes.
    wstest::StubServer server({{"/rc", wstest::StubServer::Answer(200, values, 1.0)}});
    auto r = run(R"(wait 0.5s
tap Canvas/HomeScreen/Play
wait 1.5s
expect-text Canvas/GameScreen/Header/Title Level 2
wait 7200s
type CAT
wait 0.5s
expect-active Canvas/LevelComplete
expect-text Canvas/GameScreen/Header/Title Level 2
)",
                 {"--set", "remoteConfigUrl=" + server.url("/rc")});
    ASSERT_EQ(r.code, 0) << r.err;
    std::string log = readFile(data / "wordsight.log");
    EXPECT_NE(log.find("Level Order Change: Finalized level Changes"), std::string::npos)
        << "the re-order did not arrive while the level was played";
    EXPECT_EQ(savedLevel(), 3);
}
