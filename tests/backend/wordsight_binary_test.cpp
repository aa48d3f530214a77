// The wordsight program itself, run headless against the engine's demo scene.
#include <gtest/gtest.h>

#include <unistd.h>

#include <SDL_image.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/run_wordsight.h"

namespace {

namespace fs = std::filesystem;

// The -1 start value differs from the 0, 1 and 2 the tests expect, so a result nobody filled in
// cannot pass for a finished run.
struct Result {
    int code = -1;
    std::string err;
};

class Wordsight : public ::testing::Test {
protected:
    // The process id keeps test programs that run at the same time apart. Tests within one process
    // share the name, so leftovers are removed before the folder is made again.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ws_bin_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    Result run(std::vector<std::string> args) {
        auto r = wstest::runWordsight(std::move(args), dir / "stderr.txt");
        return {r.code, r.err};
    }
    // The unnamed stream is destroyed at the end of its statement, so the text is flushed and the
    // file closed before the program reads it. Each call overwrites the same run.txt.
    std::string writeScript(const std::string& text) {
        std::string path = (dir / "run.txt").string();
        std::ofstream(path) << text;
        return path;
    }
    // The data folder lies inside the test's own folder, so TearDown removes it too. Tests append
    // further options after the script path.
    std::vector<std::string> headless(const std::string& script) {
        return {"--headless", "--demo", "--data-dir", (dir / "data").string(), "--script", script};
    }

    fs::path dir;
};

TEST_F(Wordsight, ScriptTapsTheDemoButtonAndSavesAScreenshot) {
    std::string shot = (dir / "shot.png").string();
    // The label is checked before the tap as well, so "Pressed 1" can only come from the tap
    // itself.
    auto r =
        run(headless(writeScript("expect-text Canvas/PlayButton/Label Play\n"
                                 "tap Canvas/PlayButton\n"
                                 "wait 0.5s\n"
                                 "expect-text Canvas/PlayButton/Label Pressed 1\n"
                                 "screenshot " +
                                 shot +
                                 " 0.5\n"
                                 "expect-size " +
                                 shot + " 270x480\n")));
    ASSERT_EQ(r.code, 0) << r.err;
    // Loading the picture here checks its size without relying on the program's own expect-size.
    // The null check must stop the test, because the next lines read through the pointer.
    SDL_Surface* s = IMG_Load(shot.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 270);
    EXPECT_EQ(s->h, 480);
    SDL_FreeSurface(s);
    EXPECT_TRUE(fs::exists(dir / "data" / "wordsight.log"));
    EXPECT_TRUE(fs::exists(dir / "data" / "prefs.sqlite"));
}

TEST_F(Wordsight, SizeOptionSetsTheOffscreenSurface) {
    std::string shot = (dir / "shot.png").string();
    auto args = headless(writeScript("screenshot " + shot + "\nexpect-size " + shot + " 300x200\n"));
    args.insert(args.end(), {"--size", "300x200"});
    auto r = run(args);
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(Wordsight, FailingScriptsExitNonZeroNamingTheLine) {
    struct Case {
        std::string script;
        std::string message;
    } cases[] = {
        {"wait 1 frames\n\nexpect-text Canvas/Title Wordsite\n", "script:3: expect-text: Canvas/Title shows"},
        {"back\nfly away\n", "script:2: unknown command: fly"},
        {"tap Canvas/Missing\n", "script:1: tap: no object at Canvas/Missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto r = run(headless(writeScript(c.script)));
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(Wordsight, FrameLimitStopsALongScript) {
    // Five frames end long before ten seconds are over, so the script is cut short, and that
    // counts as a failure with exit code 1.
    auto args = headless(writeScript("wait 10s\n"));
    args.insert(args.end(), {"--frames", "5"});
    auto r = run(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("script:1: stopped by --frames 5"), std::string::npos) << r.err;
}

// A bad command line gives 2, which sets it apart from the 1 of a script that failed.
TEST_F(Wordsight, UnknownOptionPrintsUsageAndExitsTwo) {
    auto r = run({"--bogus"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("unknown option: --bogus"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: wordsight"), std::string::npos) << r.err;
}

TEST_F(Wordsight, AutoplayWithoutAGameSaysSo) {
    auto r = run({"--headless", "--demo", "--data-dir", (dir / "data").string(), "--autoplay", "3"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("--autoplay needs the game"), std::string::npos) << r.err;
}

// Without a script, reaching the frame limit is the normal end and gives 0, unlike the script cut
// short above.
TEST_F(Wordsight, HeadlessRunsTheGivenFrames) {
    auto r = run({"--headless", "--demo", "--data-dir", (dir / "data").string(), "--frames", "10"});
    EXPECT_EQ(r.code, 0) << r.err;
}

}  // namespace
