// The press animation on the game's own buttons, through the real binary: a pressed button shrinks
// for a moment and comes back to its full size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/store/key_value_store.h"
#include "tests/support/run_wordsight.h"

namespace {

namespace fs = std::filesystem;

class PressAnimation : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ws_e2e_press_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the script; returns standard output.
    std::string run(const std::string& script) {
        // The first level's help is for another test: it would cover the hint buttons.
        eng::KeyValueStore::open((dir / "data").string());
        eng::KeyValueStore::prefs().setInt("HelpShown", 1);
        eng::KeyValueStore::close();
        fs::path file = dir / "script.txt", out = dir / "out.txt";
        std::ofstream(file) << script;
        auto r = wstest::runWordsight({"--headless", "--data-dir", (dir / "data").string(), "--script", file.string()},
                                      dir / "stderr.txt", {"SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()}, out);
        EXPECT_EQ(r.code, 0) << r.err;
        std::ifstream in(out);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir;
};

// The scale `dump` shows on the object's own line, one entry per dump of it (1 when none is shown).
std::vector<double> scales(const std::string& out, const std::string& path) {
    std::vector<double> s;
    std::istringstream lines(out);
    const std::regex scale(" scale ([0-9.]+),([0-9.]+)");
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(path + "  ", 0) != 0) continue;
        std::smatch m;
        s.push_back(std::regex_search(line, m, scale) ? std::stod(m[1]) : 1.0);
    }
    return s;
}

}  // namespace

TEST_F(PressAnimation, PressedButtonsShrinkForAMomentAndComeBack) {
    // Accept closes the notice on its press: the press ends with it, so the home screen's button
    // comes back whole; the hint buttons stay on screen under the popup they open.
    const std::string reveal = "Canvas/GameScreen/HintBar/HintReveal";
    const std::string script =
        "wait 0.5s\n"
        "tap Canvas/ForcedPrivacyPolicy/Panel/Accept\nwait 1s\n"
        "dump Canvas/ForcedPrivacyPolicy/Panel/Accept\n"
        "tap Canvas/HomeScreen/Play\nwait 1s\n"
        "dump " +
        reveal +
        "\n"
        "tap " +
        reveal +
        "\nwait 1 frames\n"
        "dump " +
        reveal +
        "\n"
        "wait 0.25s\n"
        "dump " +
        reveal + "\n";
    std::string out = run(script);
    auto accept = scales(out, "Canvas/ForcedPrivacyPolicy/Panel/Accept");
    ASSERT_EQ(accept.size(), 1u) << out;
    EXPECT_EQ(accept[0], 1.0);
    auto s = scales(out, reveal);
    ASSERT_EQ(s.size(), 3u) << out;
    EXPECT_EQ(s[0], 1.0);
    EXPECT_LT(s[1], 1.0);  // the frame after the press
    EXPECT_GE(s[1], 0.94);
    EXPECT_EQ(s[2], 1.0);  // back after the 0.15 s clip
    EXPECT_NE(out.find(reveal + "  "), std::string::npos);
}
