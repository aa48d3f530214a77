// Saved progress names an episode and a level number, so a player who stopped somewhere in the
// first edition's hundred levels must find the same puzzle after an update; the five later
// episodes follow the fifth, and the last level of all can be solved. Runs the real binary on
// the shipped content with a store written as an earlier start would have left it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/store/key_value_store.h"
#include "tests/support/run_wordsight.h"

namespace {

namespace fs = std::filesystem;

struct Resume {
    const char* name;
    int episode;
    int level;
    const char* answer;      // what the saved level must be
    const char* nextAnswer;  // the level after it, or nullptr
    int nextEpisode;
};

void PrintTo(const Resume& r, std::ostream* os) { *os << r.name; }

class SavedProgress : public ::testing::TestWithParam<Resume> {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ws_e2e_progress_" + std::to_string(::getpid()) + "_" + GetParam().name);
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_P(SavedProgress, OpensTheSameLevelAndGoesOn) {
    const Resume& c = GetParam();
    eng::KeyValueStore::open((dir / "data").string());
    auto& prefs = eng::KeyValueStore::prefs();
    prefs.setInt("privacyOK", 1);
    prefs.setInt("HelpShown", 1);
    prefs.setInt("currentEpisode_EN", c.episode);
    prefs.setInt("currentLevel_EN", c.level);
    prefs.flush();
    eng::KeyValueStore::close();

    // The answer is what identifies the level: the row takes only that word's letters.
    std::string script =
        "wait 0.5s\nexpect-top HomeScreen\ntap Canvas/HomeScreen/Play\nwait 1s\n"
        "expect-top GameScreen\ntype " +
        std::string(c.answer) + "\nwait 0.5s\nexpect-active Canvas/LevelComplete\n";
    if (c.nextAnswer)
        script += std::string("tap Canvas/LevelComplete/Card/Continue\nwait 0.5s\ntype ") + c.nextAnswer +
                  "\nwait 0.5s\nexpect-active Canvas/LevelComplete\n";
    fs::path scriptFile = dir / "session.txt";
    std::ofstream(scriptFile) << script;
    auto r =
        wstest::runWordsight({"--headless", "--data-dir", (dir / "data").string(), "--script", scriptFile.string()},
                             dir / "stderr.txt", {"LANG=en_GB.UTF-8", "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()});
    ASSERT_EQ(r.code, 0) << r.err;

    if (c.nextAnswer) {
        eng::KeyValueStore::open((dir / "data").string());
        EXPECT_EQ(eng::KeyValueStore::prefs().getInt("currentEpisode_EN"), c.nextEpisode);
        EXPECT_EQ(eng::KeyValueStore::prefs().getInt("currentLevel_EN"), 2);
        eng::KeyValueStore::close();
    }
}

INSTANTIATE_TEST_SUITE_P(Content, SavedProgress,
                         ::testing::Values(Resume{"FirstEditionMiddle", 3, 13, "GLASSES", nullptr, 0},
                                           Resume{"IntoTheSecondEdition", 5, 20, "HALLOWEEN", "KING", 6},
                                           Resume{"LastLevel", 10, 20, "UNIVERSE", nullptr, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
