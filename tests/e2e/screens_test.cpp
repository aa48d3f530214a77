// The screens as a player sees them, through the real binary: the first-run privacy notice in every
// language, the object tree of every screen against its reviewed reference dump, and each screen's
// picture against its reviewed reference. A layout change that moves or renames something shows here.
//
// After an intended change, look at the new pictures and renew the references with
//     WS_UPDATE_REFERENCES=1 build/test_e2e --gtest_filter='Screens*'
// (they are written into tests/e2e/reference/; review them before committing).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/image_codec.h"
#include "tests/support/run_wordsight.h"

namespace {

namespace fs = std::filesystem;

const fs::path kReference = fs::path(WS_SOURCE_DIR) / "tests/e2e/reference";

// An unset variable, an empty one and "0" all mean compare; any other value, even "no", renews the
// references.
bool updating() {
    const char* v = std::getenv("WS_UPDATE_REFERENCES");
    return v && *v && std::string(v) != "0";
}

struct GameRun {
    int code = -1;
    std::string out, err;
};

// The binary with a script, standard output and error kept.
GameRun runScript(const fs::path& dir, const std::string& script, const std::string& lang) {
    // These three files are overwritten by each run, but dir/data stays, so a second run in the
    // same dir continues from the first one's store unless the caller deletes it.
    fs::path scriptFile = dir / "script.txt", outFile = dir / "out.txt";
    std::ofstream(scriptFile) << script;
    wstest::ProgramRun p = wstest::runWordsight(
        {"--headless", "--data-dir", (dir / "data").string(), "--script", scriptFile.string()}, dir / "err.txt",
        {"LANG=" + lang, "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()}, outFile);
    std::ifstream in(outFile);
    return {p.code, std::string(std::istreambuf_iterator<char>(in), {}), p.err};
}

// Maps string names to their text for one language code. A file that can't be loaded gives an
// empty map rather than a failure, so the caller has to check for that; if a name occurs twice,
// the later text wins.
std::map<std::string, std::string> stringTable(const std::string& code) {
    pugi::xml_document doc;
    std::map<std::string, std::string> out;
    if (!doc.load_file((fs::path(WS_SOURCE_DIR) / ("content/Localization/Xmls/strings-" + code + ".xml")).c_str()))
        return out;
    for (pugi::xml_node n : doc.child("Resources").children("string"))
        out[n.attribute("name").value()] = n.attribute("text").value();
    return out;
}

class Screens : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep test processes running side by side out of each
        // other's folders; the remove_all below clears anything left under a reused id.
        dir = fs::temp_directory_path() / ("ws_screens_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

struct Language {
    const char* code;
    const char* locale;
};
const Language kLanguages[] = {{"en", "en_GB.UTF-8"}, {"es", "es_ES.UTF-8"}, {"fr", "fr_FR.UTF-8"},
                               {"it", "it_IT.UTF-8"}, {"de", "de_DE.UTF-8"}, {"sv", "sv_SE.UTF-8"}};

TEST_F(Screens, ThePrivacyNoticeSpeaksThePlayersLanguage) {
    const auto english = stringTable("en");
    for (const Language& lang : kLanguages) {
        SCOPED_TRACE(lang.code);
        auto table = stringTable(lang.code);
        ASSERT_FALSE(table.empty());
        // The expected texts below come from the same table, so a copy of the English one would
        // pass them; the title has to differ to show there is a translation.
        if (std::string(lang.code) != "en") {
            EXPECT_NE(table["txtPrivacyTitle"], english.at("txtPrivacyTitle"));
        }
        std::string script = "wait 0.5s\nexpect-top ForcedPrivacyPolicy\n";
        // Each tag is both the key in the string table and the name of the text object. The two
        // button labels sit one level deeper: txtNo becomes
        // Canvas/ForcedPrivacyPolicy/Panel/Decline/txtNo, while txtPrivacyText is directly under
        // Panel.
        for (const char* tag : {"txtPrivacyTitle", "txtPrivacyText", "txtAccept", "txtNo"})
            script += std::string("expect-text Canvas/ForcedPrivacyPolicy/Panel/") +
                      (std::string(tag) == "txtAccept" ? "Accept/"
                       : std::string(tag) == "txtNo"   ? "Decline/"
                                                       : "") +
                      tag + " " + table[tag] + "\n";
        GameRun r = runScript(dir, script, lang.locale);
        // EXPECT, not ASSERT, so that one failing language still reaches the cleanup below and the
        // others are checked too.
        EXPECT_EQ(r.code, 0) << r.err;
        // The notice belongs to a first run, so the next language must start without this one's
        // saved data.
        fs::remove_all(dir / "data");
    }
}

// The object tree of every screen, as `dump` prints it on a first start, one reference per screen.
TEST_F(Screens, EachScreensTreeMatchesItsReferenceDump) {
    GameRun r = runScript(dir, "wait 2 frames\ndump Canvas\n", "en_GB.UTF-8");
    ASSERT_EQ(r.code, 0) << r.err;
    std::map<std::string, std::string> byScreen;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // Drops other output and the line of the Canvas root itself, which has no slash after the
        // name.
        if (line.rfind("Canvas/", 0) != 0) continue;
        std::string rest = line.substr(7);
        // The screen is the first path part after the seven characters of "Canvas/": a line
        // starting "Canvas/HomeScreen/Play" goes to HomeScreen, and so does HomeScreen's own line,
        // where a space or the line's end closes the name.
        std::string screen = rest.substr(0, rest.find_first_of("/ "));
        byScreen[screen] += line + "\n";
    }
    // Without this an empty dump would pass, since the loop below would have nothing to compare.
    ASSERT_TRUE(byScreen.count("HomeScreen")) << r.out;
    const fs::path refDir = kReference / "tree";
    if (updating()) fs::create_directories(refDir);
    for (const auto& [screen, text] : byScreen) {
        if (screen == "Background") continue;
        SCOPED_TRACE(screen);
        const fs::path ref = refDir / (screen + ".txt");
        // When renewing, nothing is compared; only the run itself can fail the test.
        if (updating()) {
            std::ofstream(ref) << text;
            continue;
        }
        std::ifstream in(ref);
        ASSERT_TRUE(in) << "no reference dump for " << screen << " (" << ref << "): renew the references";
        std::string expected(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(text, expected) << "the tree of " << screen << " changed: if that was meant, renew the references";
    }
}

// Share of pixels that differ visibly, and the mean difference per channel (0..255).
struct Difference {
    // The defaults are the worst possible result, so pictures that fail to load or differ in size
    // exceed both limits.
    double visible = 1, mean = 255;
};

Difference compare(const fs::path& a, const fs::path& b) {
    std::string why;
    SDL_Surface* x = eng::image::load(a.string(), &why);
    SDL_Surface* y = eng::image::load(b.string(), &why);
    Difference d;
    if (x && y && x->w == y->w && x->h == y->h) {
        // RGBA32 puts the bytes in R, G, B, A order on every platform, which the channel loop
        // relies on.
        SDL_Surface* cx = SDL_ConvertSurfaceFormat(x, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_Surface* cy = SDL_ConvertSurfaceFormat(y, SDL_PIXELFORMAT_RGBA32, 0);
        long visible = 0;
        double sum = 0;
        for (int row = 0; row < cx->h; ++row) {
            // Rows are pitch bytes apart, which may be more than width times four.
            auto* p = static_cast<const std::uint8_t*>(cx->pixels) + row * cx->pitch;
            auto* q = static_cast<const std::uint8_t*>(cy->pixels) + row * cy->pitch;
            for (int i = 0; i < cx->w * 4; i += 4) {
                int worst = 0;
                // Three channels only: alpha is left out.
                for (int c = 0; c < 3; ++c) {
                    int diff = std::abs(p[i + c] - q[i + c]);
                    sum += diff;
                    worst = std::max(worst, diff);
                }
                // The worst channel decides. (200,100,50) against (240,100,100) differs by 40, 0
                // and 50, so the pixel counts as visible and adds 90 to the sum; a difference of
                // exactly 48 does not count.
                if (worst > 48) ++visible;
            }
        }
        d.visible = static_cast<double>(visible) / (cx->w * cx->h);
        d.mean = sum / (3.0 * cx->w * cx->h);
        SDL_FreeSurface(cx);
        SDL_FreeSurface(cy);
    }
    if (x) SDL_FreeSurface(x);
    if (y) SDL_FreeSurface(y);
    return d;
}

// Each screen rendered headless at half size against its reviewed picture; small differences (text
// anti-aliasing, a library update) pass, anything that moves does not.
TEST_F(Screens, EachScreenLooksAsReviewed) {
    // These names must match the files the script below writes; they also name the references.
    const char* shots[] = {"privacy", "home", "game", "complete"};
    // One session walks through all four screens, so each step starts where the last ended, and
    // the waits let a screen settle before its picture is taken.
    std::string script = "wait 0.5s\n";
    script += "screenshot " + (dir / "privacy.png").string() + " 0.5\n";
    script += "tap Canvas/ForcedPrivacyPolicy/Panel/Accept\nwait 1s\n";
    script += "screenshot " + (dir / "home.png").string() + " 0.5\n";
    script += "tap Canvas/HomeScreen/Play\nwait 1s\n";
    script += "screenshot " + (dir / "game.png").string() + " 0.5\n";
    script +=
        "type S\nwait 2 frames\ntap Canvas/GameScreen/PlayArea/AnswerRow/btn-char-0\nwait 2 frames\ntype SUN\nwait "
        "2s\n";
    script += "screenshot " + (dir / "complete.png").string() + " 0.5\n";
    GameRun r = runScript(dir, script, "en_GB.UTF-8");
    ASSERT_EQ(r.code, 0) << r.err;
    const fs::path refDir = kReference / "screens";
    if (updating()) fs::create_directories(refDir);
    for (const char* shot : shots) {
        SCOPED_TRACE(shot);
        const fs::path got = dir / (std::string(shot) + ".png"), ref = refDir / (std::string(shot) + ".png");
        if (updating()) {
            fs::copy_file(got, ref, fs::copy_options::overwrite_existing);
            continue;
        }
        ASSERT_TRUE(fs::exists(ref)) << "no reference picture " << ref << ": renew the references";
        // The two limits catch different changes: a moved button shows in the visible share, while
        // a faint shift of every channel by 4 leaves that at 0 but gives a mean of 4 and fails.
        Difference d = compare(got, ref);
        // Outside the test's own folder, which TearDown deletes.
        const fs::path kept = fs::temp_directory_path() / ("wordsight-" + std::string(shot) + "-actual.png");
        // Same limits as the two expectations below; change them together, or a failure may name a
        // picture that was not kept.
        if (d.visible > 0.01 || d.mean > 3) fs::copy_file(got, kept, fs::copy_options::overwrite_existing);
        EXPECT_LE(d.visible, 0.01) << "pixels that differ visibly; the picture is kept at " << kept;
        EXPECT_LE(d.mean, 3.0) << "mean difference; the picture is kept at " << kept;
    }
}

}  // namespace
