// The wordsight program as a user starts and stops it: paths given relative to the working folder,
// Ctrl-C and SIGTERM, a machine with no display, what the terminal shows, where the window opens
// and how the game fits windows of every shape.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "engine/backend/window_place.h"
#include "tests/support/run_wordsight.h"

namespace {

namespace fs = std::filesystem;
using wstest::ProgramRun;

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Process : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ws_proc_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path data() const { return dir / "data"; }
    std::string log() const { return readFile(data() / "wordsight.log"); }
    std::string script(const std::string& text) const {
        fs::path p = dir / "run.txt";
        std::ofstream(p) << text;
        return p.string();
    }
    // An environment with no display at all; `extra` adds to it.
    std::vector<std::string> env(std::vector<std::string> extra = {}) const {
        std::vector<std::string> e = {"HOME=" + dir.string(), "LANG=en_GB.UTF-8", "SDL_AUDIODRIVER=dummy"};
        if (const char* path = std::getenv("PATH")) e.push_back(std::string("PATH=") + path);
        e.insert(e.end(), extra.begin(), extra.end());
        return e;
    }
    ProgramRun run(std::vector<std::string> args, std::vector<std::string> environment) {
        return wstest::runWordsight(std::move(args), dir / "stderr.txt", std::move(environment));
    }

    // Starts a run that only a signal ends, sends `sig` once the program is up, and waits for it;
    // a run that ignores the signal is killed after a while and reported as such.
    ProgramRun stopWith(int sig, std::vector<std::string> args, std::vector<std::string> environment) {
        // The log is appended to: wait for one more start line than it has now.
        auto starts = [&] {
            std::string l = log();
            size_t n = 0;
            for (size_t at = l.find("started: "); at != std::string::npos; at = l.find("started: ", at + 1)) ++n;
            return n;
        };
        size_t before = starts();
        auto started = wstest::startWordsight(std::move(args), dir / "stderr.txt", std::move(environment));
        if (started.pid < 0) return {-1, started.error};
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (starts() == before && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::kill(started.pid, sig);
        int status = 0;
        while (::waitpid(started.pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(started.pid, SIGKILL);
                ::waitpid(started.pid, &status, 0);
                return {-1, "did not stop on the signal"};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ProgramRun r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.err = readFile(dir / "stderr.txt");
        return r;
    }

    // A short windowed run, ended by SIGTERM once it is up (an idle window sleeps between frames,
    // so a frame limit would take seconds of wall time).
    ProgramRun briefWindow(std::vector<std::string> environment, std::vector<std::string> more = {}) {
        std::vector<std::string> a = {"--data-dir", data().string()};
        a.insert(a.end(), more.begin(), more.end());
        ProgramRun r = stopWith(SIGTERM, a, std::move(environment));
        if (r.code == 143) r.code = 0;
        return r;
    }

    fs::path dir;
};

TEST_F(Process, RelativeContentFolderStillReadsTheBuiltInRemoteConfiguration) {
    // The remote configuration's address is built from the content folder; relative, it was refused
    // and the game fell back to the live ad units.
    fs::path content = fs::relative(fs::path(WS_SOURCE_DIR) / "content", fs::current_path());
    ASSERT_TRUE(content.is_relative());
    // The address is read by a worker while frames run as fast as they can: allow plenty of them.
    auto r =
        run({"--headless", "--frames", "20000", "--content", content.string(), "--data-dir", data().string()}, env());
    ASSERT_EQ(r.code, 0) << r.err;
    std::string l = log();
    EXPECT_EQ(l.find("Remote configuration fetch failed"), std::string::npos) << l;
    EXPECT_NE(l.find("use test ads: True"), std::string::npos) << l;
}

TEST_F(Process, ScriptMistakesAreErrors) {
    struct Case {
        std::string script;  // a file's text, or empty for the folder itself
        std::string message;
    } cases[] = {
        {"", "is a folder, not a script file"},
        {"wait 1e12s\n", "script:1: wait: 1e12 s is too long"},
        {"wait 99999999999 frames\n", "script:1: wait: 99999999999 frames is too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::string file = c.script.empty() ? dir.string() : script(c.script);
        auto r = run({"--headless", "--demo", "--data-dir", data().string(), "--script", file}, env());
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(Process, HeadlessStopsOnCtrlCAndSigterm) {
    struct Case {
        int sig;
        int code;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sig);
        fs::remove_all(data());
        auto r =
            stopWith(c.sig, {"--headless", "--data-dir", data().string(), "--script", script("wait 86400s\n")}, env());
        EXPECT_EQ(r.code, c.code) << r.err;
        // The normal way out: the store closed (its exit backup taken; the log is left for the next
        // start), no script error for the wait cut short.
        EXPECT_EQ(r.err.find("script:"), std::string::npos) << r.err;
        EXPECT_NE(log().find("stopping: "), std::string::npos);
        EXPECT_FALSE(fs::exists(data() / "prefs.sqlite-journal"));
        EXPECT_TRUE(fs::exists(data() / "prefs.sqlite.bak"));
    }
}

TEST_F(Process, WindowStopsOnSigtermWhileIdle) {
    auto r = stopWith(SIGTERM, {"--data-dir", data().string()}, env({"SDL_VIDEODRIVER=dummy"}));
    EXPECT_EQ(r.code, 143) << r.err;
    EXPECT_NE(log().find("stopping: asked to end (SIGTERM)"), std::string::npos);
}

TEST_F(Process, NoDisplaySaysSoAndSuggestsHeadless) {
    auto r = run({"--frames", "3", "--data-dir", data().string()}, env());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("no display found"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("wordsight --headless"), std::string::npos) << r.err;
    // A driver the user chose is still used, even one that shows nothing.
    r = briefWindow(env({"SDL_VIDEODRIVER=offscreen"}));
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(Process, TerminalShowsWarningsOnceAndTheLogEverything) {
    // ALSA on a machine without a sound card filled a new user's terminal with a dozen lines of
    // library chatter, and every ad load and remote-configuration step followed.
    auto r = briefWindow(env({"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=alsa"}));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("ALSA lib"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("started: "), std::string::npos) << r.err;
    std::set<std::string> seen;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(seen.insert(line).second) << "shown twice: " << line;
        EXPECT_TRUE(line.rfind("warning: ", 0) == 0 || line.rfind("error: ", 0) == 0 ||
                    line.rfind("wordsight: ", 0) == 0 || line.rfind("  ", 0) == 0)
            << "not a warning or error: " << line;
    }
    EXPECT_NE(log().find("started: window"), std::string::npos);

    r = briefWindow(env({"SDL_VIDEODRIVER=dummy"}), {"--verbose"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("started: window"), std::string::npos) << r.err;
}

TEST_F(Process, WindowReturnsWhereItWasLeftIfThatIsStillOnScreen) {
    // The dummy display is 1024x768.
    auto runWindow = [&] { return briefWindow(env({"SDL_VIDEODRIVER=dummy"})); };
    auto r = runWindow();
    ASSERT_EQ(r.code, 0) << r.err;
    auto first = eng::readWindowPlace((data() / "window.json").string());
    ASSERT_TRUE(first.has_value());
    // A first start fits the 540x960 window into the display: 9:16, inside 1024x768.
    EXPECT_LE(first->y + first->h, 768);
    EXPECT_GE(first->y, 0);
    EXPECT_NEAR(static_cast<double>(first->w) / first->h, 9.0 / 16, 0.01);

    struct Case {
        eng::WindowRect left, expected;
    } cases[] = {
        {{100, 60, 300, 500}, {100, 60, 300, 500}},  // on screen: kept as it was
        {{900, 60, 300, 500}, {720, 60, 300, 500}},  // partly off the right edge: moved in
        {{5000, 5000, 300, 500}, *first},            // on no display: opened as on a first start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left.x);
        ASSERT_TRUE(eng::writeWindowPlace((data() / "window.json").string(), c.left));
        r = runWindow();
        ASSERT_EQ(r.code, 0) << r.err;
        auto now = eng::readWindowPlace((data() / "window.json").string());
        ASSERT_TRUE(now.has_value());
        EXPECT_EQ(*now, c.expected);
    }
}

// Through privacy, home and into a level at each window size; every button of each screen must lie
// inside the window.
TEST_F(Process, EveryButtonOfTheGameIsInsideWindowsOfEveryShape) {
    const char* sizes[] = {"400x600", "540x960", "1080x1920", "1280x720", "1920x1080"};
    std::string s = script(R"(wait 0.5s
expect-top ForcedPrivacyPolicy
expect-on-screen Canvas/ForcedPrivacyPolicy
tap Canvas/ForcedPrivacyPolicy/Panel/Accept
wait 0.5s
expect-top HomeScreen
expect-on-screen Canvas/HomeScreen
tap Canvas/HomeScreen/Play
wait 1s
expect-top GameScreen
expect-on-screen Canvas/GameScreen
)");
    for (const char* size : sizes) {
        SCOPED_TRACE(size);
        fs::remove_all(data());
        auto r = run({"--headless", "--size", size, "--data-dir", data().string(), "--script", s}, env());
        EXPECT_EQ(r.code, 0) << r.err;
    }
}

}  // namespace
