// Content the game cannot sensibly load: files too large for their kind, texts too long, and
// sounds that are not the PCM WAV files they claim to be.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/wav.h"
#include "tools/validate/file_limits.h"

namespace {

namespace fs = std::filesystem;
using ws::content_check::checkFiles;
using ws::content_check::FileLimits;
using ws::content_check::wavProblem;

// Writes the low n bytes of v, lowest byte first, the byte order WAV headers use: le(400, 4) gives
// 90 01 00 00 in hex. n may be at most 4, since a shift by 32 or more is undefined for a 32-bit
// value.
std::string le(std::uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    return s;
}

// A WAV file from its parts, so one field at a time can be wrong.
std::string wavWith(std::uint32_t format, std::uint32_t channels, std::uint32_t rate, std::uint32_t bits,
                    std::uint32_t dataBytes) {
    // Bytes per sample frame: 2 channels of 16 bits give 4. The division drops fractions, so
    // 12-bit mono gives 1, and no channels gives 0.
    std::uint32_t block = channels * bits / 8;
    // These six fields add up to 16 bytes, the chunk size written before them below.
    std::string fmt = le(format, 2) + le(channels, 2) + le(rate, 4) + le(rate * block, 4) + le(block, 2) + le(bits, 2);
    std::string body =
        "WAVE" + std::string("fmt ") + le(16, 4) + fmt + "data" + le(dataBytes, 4) + std::string(dataBytes, '\0');
    // The RIFF size counts what follows it, "WAVE" included but not its own 8 header bytes: with
    // 400 data bytes it is 436 in a file of 444.
    return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

TEST(WavCheck, PlayableFilesPass) {
    EXPECT_EQ(wavProblem(wstest::wav(44100, 100)), std::nullopt);
    EXPECT_EQ(wavProblem(wavWith(1, 2, 48000, 16, 400)), std::nullopt);
    // Format 3 with 32 bits must pass as well as format 1 with 16.
    EXPECT_EQ(wavProblem(wavWith(3, 1, 22050, 32, 400)), std::nullopt);
    // Other chunks before the sound (a LIST of tags, odd-sized and padded) are skipped.
    std::string tagged = wstest::wav(44100, 10);
    // The size field says 3 and leaves out the padding byte, so a reader must step over 4 bytes to
    // find the next chunk.
    std::string list = "LIST" + le(3, 4) + "abc" + std::string(1, '\0');
    // Offset 36 is where the data chunk starts: 12 bytes of RIFF header, 8 of chunk header and 16
    // of format fields come first.
    tagged.insert(36, list);
    // The insertion made the file longer, so the RIFF size has to be brought up to date or the
    // file would contradict its own header.
    tagged.replace(4, 4, le(static_cast<std::uint32_t>(tagged.size() - 8), 4));
    EXPECT_EQ(wavProblem(tagged), std::nullopt);
}

TEST(WavCheck, GarbageAndBrokenFilesAreNamed) {
    std::string ok = wstest::wav(44100, 100);
    // The header still states the full length, which is how the missing 50 bytes can be noticed.
    std::string truncated = ok.substr(0, ok.size() - 50);
    std::string noData = ok.substr(0, 36);
    // 28 is the 36 bytes kept less the 8 not counted. With a matching size the file is complete
    // but soundless, so it is not taken for a truncated one.
    noData.replace(4, 4, le(28, 4));
    std::string hugeChunk = ok;
    // Offset 40 holds the data chunk's size. The RIFF size stays correct, so only the chunk itself
    // claims too much.
    hugeChunk.replace(40, 4, le(0x7fffffff, 4));
    // Each row pairs broken bytes with a piece of the message they must give. In "half a frame",
    // 402 bytes at 4 per frame leave 2 over.
    struct Case {
        const char* name;
        std::string bytes;
        const char* fragment;
    } cases[] = {
        {"random bytes", std::string(200, 'x'), "not a WAV file"},
        {"empty", "", "not a WAV file"},
        {"an MP3 renamed", "ID3\x03" + std::string(100, '\0'), "not a WAV file"},
        {"cut short", truncated, "cut short"},
        {"no sound", noData, "no \"data\" chunk"},
        {"data chunk past the end", hugeChunk, "runs past the end"},
        {"compressed", wavWith(0x55, 2, 44100, 16, 400), "not PCM"},
        {"no channels", wavWith(1, 0, 44100, 16, 400), "0 channels"},
        {"absurd rate", wavWith(1, 1, 4000000, 16, 400), "sample rate"},
        {"odd bits", wavWith(1, 1, 44100, 12, 400), "bits per sample"},
        {"half a frame", wavWith(1, 2, 44100, 16, 402), "whole sample frames"},
        {"empty data", wavWith(1, 1, 44100, 16, 0), "holds no sound"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto why = wavProblem(c.bytes);
        // Must be fatal: the next line dereferences the optional.
        ASSERT_TRUE(why.has_value());
        EXPECT_NE(why->find(c.fragment), std::string::npos) << *why;
    }
}

class FileLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests that run at the same time out of each other's files.
        dir = fs::temp_directory_path() / ("ws_limits_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void put(const std::string& rel, const std::string& bytes) {
        fs::create_directories((dir / rel).parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // checkFiles reads them.
        std::ofstream(dir / rel, std::ios::binary) << bytes;
    }
    // Uses the limits as they stand at the call, so a test must set them and put its files first.
    std::string report() {
        std::string all;
        for (const auto& p : checkFiles(dir, limits)) all += ws::content_check::toString(p) + "\n";
        return all;
    }
    fs::path dir;
    FileLimits limits;
};

TEST_F(FileLimitsTest, LongTextsAreRefusedWhereverTheyAre) {
    // 1 << 20 is 1048576, the length the message below must quote.
    std::string mega(1 << 20, 'A');
    put("Localization/Xmls/strings-en.xml",
        "<Resources><string name=\"txtPlay\" text=\"Play\"/><string name=\"txtHuge\" text=\"" + mega +
            "\"/></Resources>");
    put("Levels/Episode-1.json", R"({"episodeName": ")" + mega + R"(", "allLevels": [{"levelNumber": "1"}]})");
    put("Data/ok.json", R"({"episodeName": "Fine"})");
    limits.xmlBytes = limits.jsonBytes = 4u << 20;  // the files themselves are let through
    std::string r = report();
    EXPECT_NE(r.find("Localization/Xmls/strings-en.xml"), std::string::npos) << r;
    EXPECT_NE(r.find("tag txtHuge"), std::string::npos) << r;
    EXPECT_NE(r.find("1048576 bytes, more than 4096"), std::string::npos) << r;
    EXPECT_NE(r.find("Levels/Episode-1.json"), std::string::npos) << r;
    EXPECT_NE(r.find("/episodeName"), std::string::npos) << r;
    // The short texts must go unmentioned, even txtPlay, which shares a file with the one that is
    // too long.
    EXPECT_EQ(r.find("ok.json"), std::string::npos) << r;
    EXPECT_EQ(r.find("txtPlay"), std::string::npos) << r;
}

TEST_F(FileLimitsTest, FilesTooLargeForTheirKind) {
    limits.pngBytes = 1000;
    limits.wavBytes = 5000;
    put("Pictures/big.png", std::string(1001, '\0'));
    // Exactly at the limit is still allowed. The zeros are no real picture, so this also shows
    // that PNG files are judged here by size.
    put("Pictures/small.png", std::string(1000, '\0'));
    put("Sounds/long.wav", wstest::wav(8000, 3000));
    put("ATTRIBUTION.md", std::string(100000, 'x'));  // not read by the game: no limit
    std::string r = report();
    EXPECT_NE(r.find("Pictures/big.png"), std::string::npos) << r;
    EXPECT_EQ(r.find("small.png"), std::string::npos) << r;
    EXPECT_NE(r.find("Sounds/long.wav"), std::string::npos) << r;
    EXPECT_NE(r.find("more than the 5 KB a wav file may be"), std::string::npos) << r;
    EXPECT_EQ(r.find("ATTRIBUTION"), std::string::npos) << r;
}

TEST_F(FileLimitsTest, SoundsAreCheckedAsWavFiles) {
    put("Sounds/click.wav", wstest::wav(44100, 100));
    put("Sounds/coin.wav", "definitely not a sound");
    std::string r = report();
    EXPECT_NE(r.find("Sounds/coin.wav"), std::string::npos) << r;
    EXPECT_EQ(r.find("click.wav"), std::string::npos) << r;
}

TEST(FileLimits, ShippedContentIsWithinTheLimits) {
    // No limits are passed, so the defaults apply, unlike in the fixture's tests.
    auto problems = checkFiles(fs::path(WS_REPO_DIR) / "content");
    for (const auto& p : problems) ADD_FAILURE() << ws::content_check::toString(p);
}

}  // namespace
