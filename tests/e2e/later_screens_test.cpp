// A player's start builds only the screens of the first frame before showing it and the others
// once it is shown; a scripted run builds them all before its first command. Both must end with
// the same scene: the same objects, in the same order, in the same state.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/run_wordsight.h"

namespace fs = std::filesystem;

namespace {

class LaterScreens : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("ws_later_screens_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string read(const fs::path& p) {
        std::ifstream in(p);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string script(const std::string& name, const std::string& text) {
        fs::path p = dir_ / name;
        std::ofstream(p) << text;
        return p.string();
    }
    // The scene tree after `frames` frames, from a run with or without a script.
    std::string tree(const fs::path& data, int frames, bool scripted) {
        const fs::path out = dir_ / "tree.txt";
        std::vector<std::string> args = {"--headless", "--dump-tree", "--data-dir", data.string()};
        if (scripted) {
            args.push_back("--script");
            args.push_back(script("wait.txt", "wait " + std::to_string(frames) + " frames\n"));
        } else {
            args.push_back("--frames");
            args.push_back(std::to_string(frames));
        }
        auto r = wstest::runWordsight(args, dir_ / "err.txt", {}, out);
        EXPECT_EQ(r.code, 0) << r.err;
        return read(out);
    }
    fs::path dir_;
};

TEST_F(LaterScreens, BuiltAfterTheFirstFrameMatchTheScriptedScene) {
    struct Case {
        const char* what;
        bool returning;  // privacy accepted before: the home screen shows, not the privacy screen
    };
    for (const Case c : {Case{"first run", false}, Case{"returning player", true}}) {
        SCOPED_TRACE(c.what);
        const fs::path player = dir_ / (std::string("player-") + (c.returning ? "back" : "new"));
        const fs::path scripted = dir_ / (std::string("script-") + (c.returning ? "back" : "new"));
        if (c.returning) {
            const std::string accept = script("accept.txt",
                                              "wait 1 frame\ntap Canvas/ForcedPrivacyPolicy/Panel/Accept\n"
                                              "wait 1 frame\n");
            for (const fs::path& d : {player, scripted}) {
                auto r = wstest::runWordsight({"--headless", "--script", accept, "--data-dir", d.string()},
                                              dir_ / "err.txt");
                ASSERT_EQ(r.code, 0) << r.err;
            }
        }
        const std::string deferred = tree(player, 3, false);
        const std::string eager = tree(scripted, 3, true);
        EXPECT_NE(deferred.find("Canvas/GameScreen"), std::string::npos);
        EXPECT_NE(deferred.find("Canvas/SharePanel"), std::string::npos);
        EXPECT_EQ(deferred, eager);
    }
}

// The screen a start shows is above the other screen of its first frame, whatever order they were
// built in: the home screen for a returning player, the privacy notice on a first run. (The notice
// banner draws over both by its own sort order.)
TEST_F(LaterScreens, TheScreenShownAtStartIsAboveTheOthersOfItsFirstFrame) {
    struct Case {
        const char* what;
        bool returning;
        const char* shown;
        std::vector<const char*> below;
    };
    const std::string accept =
        script("accept.txt", "wait 1 frame\ntap Canvas/ForcedPrivacyPolicy/Panel/Accept\nwait 1 frame\n");
    for (const Case& c : {Case{"first run", false, "ForcedPrivacyPolicy", {"HomeScreen"}},
                          Case{"returning player", true, "HomeScreen", {"ForcedPrivacyPolicy"}}}) {
        SCOPED_TRACE(c.what);
        const fs::path data = dir_ / (std::string("order-") + (c.returning ? "back" : "new"));
        if (c.returning) {
            auto r =
                wstest::runWordsight({"--headless", "--script", accept, "--data-dir", data.string()}, dir_ / "err.txt");
            ASSERT_EQ(r.code, 0) << r.err;
        }
        const std::string t = tree(data, 1, false);
        auto at = [&](const std::string& screen) { return t.find("\nCanvas/" + screen + " "); };
        ASSERT_NE(at(c.shown), std::string::npos) << t;
        for (const char* other : c.below) {
            ASSERT_NE(at(other), std::string::npos) << other;
            EXPECT_LT(at(other), at(c.shown)) << other << " is drawn over " << c.shown;
        }
    }
}

// A run that ends on its first frame still dumps the whole scene.
TEST_F(LaterScreens, ARunOfOneFrameStillDumpsEveryScreen) {
    const std::string t = tree(dir_ / "one", 1, false);
    for (const char* path :
         {"Canvas/HomeScreen", "Canvas/GameScreen", "Canvas/Settings/Panel", "Canvas/MoreGames", "Canvas/NoticeBanner"})
        EXPECT_NE(t.find(std::string(path) + " "), std::string::npos) << path;
}

}  // namespace
