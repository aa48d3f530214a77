// The flow framework, timelines, decorative behaviours, particles and texture scaling at work in
// the real binary: the demo scene's framework panel, driven by a script.
#include <gtest/gtest.h>

#include <cmath>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/texture.h"
#include "engine/ui/theme.h"
#include "tests/support/run_wordsight.h"

namespace {

namespace fs = std::filesystem;

class FrameworkDemo : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ws_e2e_fw_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    wstest::ProgramRun run(const std::string& script, const std::string& size) {
        fs::path file = dir / "script.txt";
        std::ofstream(file) << script;
        return wstest::runWordsight({"--headless", "--demo", "--verbose", "--size", size, "--data-dir",
                                     (dir / "data").string(), "--script", file.string()},
                                    dir / "stderr.txt", {"SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()});
    }
    fs::path dir;
};

}  // namespace

TEST_F(FrameworkDemo, InitializationSequenceTimelineParticlesAndScalingWorkInTheGame) {
    // Items start in dependency order over the first frames; the sequence they start then waits
    // 0.5 s per step; the timeline's markers raise DemoBeat 1, 2, 3 by 0.6 s and, at 0.8 s, the
    // three-argument DemoCue with the text, number and bool the timeline's JSON gives it.
    const std::string script = R"(wait 10 frames
expect-text Canvas/Framework/Init Fonts, Atlas
expect-text Canvas/Framework/Steps ...
wait 0.6s
expect-text Canvas/Framework/Steps Step 1
expect-text Canvas/Framework/Beats Beat 3
wait 0.25s
expect-text Canvas/Framework/Cue Finale x1.5, last
wait 0.25s
expect-text Canvas/Framework/Steps Sequence done
expect-text Canvas/Framework/Thumb/Size 96x96
expect-inactive Canvas/Framework/Burst/Sparks
tap Canvas/Framework/Burst
wait 2 frames
expect-active Canvas/Framework/Burst/Sparks
wait 0.6s
expect-inactive Canvas/Framework/Burst/Sparks
)";
    auto r = run(script, "540x960");
    ASSERT_EQ(r.code, 0) << r.err;
    // The press animation names the object it animates.
    EXPECT_NE(r.err.find("Burst (eng::Object)"), std::string::npos) << r.err;
}

TEST_F(FrameworkDemo, TallWindowMatchesWidthSoTheSidesShow) {
    // 500 x 1000 is taller than 1.86: the canvas scales by width (0.463 px a unit). The Burst
    // button's left edge (430 units left of centre) then lies at x = 51; scaled by the authored
    // blend it would reach x = 39.
    auto r = run("wait 2 frames\nscreenshot " + (dir / "tall.png").string() + "\n", "500x1000");
    ASSERT_EQ(r.code, 0) << r.err;
    auto shot = eng::Texture::loadFile((dir / "tall.png").string());
    ASSERT_TRUE(shot);
    auto at = [&](int x, int y) {
        std::uint8_t b[4];
        std::memcpy(
            b, reinterpret_cast<const std::uint8_t*>(shot->surface()->pixels) + y * shot->surface()->pitch + x * 4, 4);
        return std::array<int, 3>{b[0], b[1], b[2]};
    };
    auto inside = at(60, 857), outside = at(45, 857);
    const eng::Color accent = eng::ui::Theme::current().paletteColor("accent");  // the Burst button's colour
    auto byte = [](float c) { return static_cast<int>(std::lround(c * 255)); };
    EXPECT_EQ(inside, (std::array<int, 3>{byte(accent.r), byte(accent.g), byte(accent.b)}));
    EXPECT_NE(outside, inside);
}
