// Sounds are decoded when first needed, once; a file that goes bad by then plays as silence and
// says why, and one that is plainly not a WAV is still refused at load.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/assets/resources.h"
#include "engine/core/log.h"
#include "tests/support/wav.h"

namespace fs = std::filesystem;
using eng::LogLevel;
using eng::Resources;

namespace {

using wstest::wav;

// Points the resource root at a temporary folder for the length of one test. The root is static
// state shared with other tests, so the old one is remembered and put back.
class DeferredAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::setEcho(false);
        oldRoot_ = Resources::root();
        // mkdtemp overwrites the six X characters in place with a unique ending, so it needs a
        // writable string; afterwards `tmpl` holds the real path.
        std::string tmpl = (fs::temp_directory_path() / "ws-snd-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        fs::create_directories(root_ / "Sounds");
        Resources::setRoot(root_.string());
    }
    void TearDown() override {
        Resources::setRoot(oldRoot_);
        fs::remove_all(root_);
        eng::Log::setEcho(true);
    }
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the next load. An existing file of that name is replaced.
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(root_ / "Sounds" / name, std::ios::binary) << bytes;
    }
    std::string oldRoot_;
    fs::path root_;
};

TEST_F(DeferredAudioTest, DecodedOnFirstNeedOnly) {
    // 11025 samples at 22050 a second last 0.5 s, and at two bytes each they take 22050 bytes.
    write("beep.wav", wav(22050, 11025));
    auto clip = Resources::loadAudioClip("Sounds/beep");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "beep");
    EXPECT_FALSE(clip->decoded());
    EXPECT_DOUBLE_EQ(clip->length(), 0.5);  // from the header: a device that only keeps time needs no samples
    EXPECT_FALSE(clip->decoded());
    // Unlike the length, the sample format is answered by decoding, which is why `decoded()` turns
    // true here.
    EXPECT_EQ(clip->pcmSpec().freq, 22050);
    EXPECT_TRUE(clip->decoded());
    EXPECT_EQ(clip->pcm().size(), 22050u);
    EXPECT_DOUBLE_EQ(clip->length(), 0.5);
}

// The length read from the header is the one the samples give, and a header it cannot vouch for
// leaves the answer to the decode.
TEST_F(DeferredAudioTest, LengthFromTheHeaderMatchesTheSamples) {
    // Writes the low `n` bytes of a number, lowest first, as WAV files store them: `le(16, 4)`
    // gives 10 00 00 00.
    auto le = [](std::uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        return s;
    };
    // A WAV of `data` bytes with the given format chunk fields, and `before` chunks ahead of the samples.
    auto file = [&](int tag, int channels, int rate, int bits, std::uint32_t data, const std::string& before = "",
                    std::uint32_t claimed = 0) {
        // Bytes in one frame across all channels: 16-bit stereo gives 2 * 16 / 8 = 4. A nonzero
        // `claimed` replaces the size written in the data chunk's header, while the number of
        // bytes that follow stays `data`.
        const int align = channels * bits / 8;
        std::string body = "WAVEfmt " + le(16, 4) + le(static_cast<std::uint32_t>(tag), 2) +
                           le(static_cast<std::uint32_t>(channels), 2) + le(static_cast<std::uint32_t>(rate), 4) +
                           le(static_cast<std::uint32_t>(rate * align), 4) + le(static_cast<std::uint32_t>(align), 2) +
                           le(static_cast<std::uint32_t>(bits), 2) + before + "data" + le(claimed ? claimed : data, 4) +
                           std::string(data, '\0');
        return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool fromHeader;  // answered without decoding
    };
    // The LIST chunk says 5 bytes but is followed by a padding byte, since chunks start at even
    // offsets; a reader that skips just 5 misses the data chunk. The float case has 3 bytes too
    // few to fill another 8-byte frame. The last case claims 8000 bytes with 4000 present, so its
    // length must come from decoding.
    const Case cases[] = {
        {"16-bit mono", file(1, 1, 8000, 16, 4000), true},
        {"16-bit stereo, a LIST chunk first",
         file(1, 2, 44100, 16, 44100 * 4, "LIST" + le(5, 4) + std::string("abcde\0", 6)), true},
        {"8-bit", file(1, 1, 11025, 8, 5513), true},
        {"32-bit float", file(3, 2, 22050, 32, 22050 * 8 + 3), true},
        {"data chunk longer than the file", file(1, 1, 8000, 16, 4000, "", 8000), false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "tone" + std::to_string(++n);
        write(name + ".wav", c.bytes);
        auto clip = Resources::loadAudioClip("Sounds/" + name);
        ASSERT_NE(clip, nullptr);
        // The length has to be read and `decoded()` checked before `pcmSpec()` is called, because
        // that call decodes the clip. The two lengths are then compared exactly, without a
        // tolerance.
        const double early = clip->length();
        EXPECT_EQ(clip->decoded(), !c.fromHeader);
        EXPECT_EQ(early, eng::AudioClip::lengthOf(clip->pcmSpec(), clip->pcm().size()));
    }
}

TEST_F(DeferredAudioTest, GoneBadByFirstUsePlaysAsSilenceWithAReason) {
    struct Case {
        const char* what;
        std::string later;  // the file by the time it is decoded; empty: removed
        const char* says;
    };
    const Case cases[] = {
        {"body damaged", "RIFF\x10\0\0\0WAVEjunkjunk", "could not be decoded"},
        {"file removed", "", "could not be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("song.wav", wav(8000, 800));
        // Loading succeeds because the file is still good here; it is damaged or removed
        // afterwards, while the clip is not yet decoded.
        auto clip = Resources::loadAudioClip("Sounds/song");
        ASSERT_NE(clip, nullptr);
        if (c.later.empty()) {
            fs::remove(root_ / "Sounds/song.wav");
        } else {
            write("song.wav", c.later);
        }
        eng::LogCapture log;
        // This first access tries to decode and fails; the length after it must settle for 0
        // without trying again.
        EXPECT_TRUE(clip->pcm().empty());
        EXPECT_EQ(clip->length(), 0);
        EXPECT_TRUE(log.contains(LogLevel::Warning, c.says)) << c.what;
        EXPECT_EQ(log.count(LogLevel::Warning), 1u);  // tried once, not on every access
        Resources::unloadUnused();
        // The next row uses the same name, so the clip is let go and then unloaded; otherwise a
        // kept clip could be handed back instead of the new file.
        clip.reset();
        Resources::unloadUnused();
    }
}

TEST_F(DeferredAudioTest, NotAWavIsRefusedAtLoad) {
    // It begins like a WAV but has no WAVE mark after the size, which is enough to refuse it
    // without waiting for first use.
    write("noise.wav", "RIFFjunk");
    eng::LogCapture log;
    EXPECT_EQ(Resources::loadAudioClip("Sounds/noise"), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "could not be decoded"));
}

TEST(DeferredAudioClipTest, DecoderRunsOnceAndMayFail) {
    for (bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds);
        int calls = 0;
        // 500 bytes of 16-bit mono are 250 samples, which last 0.25 s at 1000 a second. The same
        // values are filled in when it reports failure, to show that they are then thrown away: no
        // samples and a rate of 0.
        auto clip = eng::AudioClip::deferred("tone", [&](SDL_AudioSpec& pcmSpec, std::vector<Uint8>& pcm) {
            ++calls;
            pcmSpec.freq = 1000;
            pcmSpec.format = AUDIO_S16SYS;
            pcmSpec.channels = 1;
            pcm.assign(500, 0);
            return succeeds;
        });
        EXPECT_EQ(calls, 0);
        // With no header to read, the length itself sets off the decoder. The accesses after it
        // must not call it again, even when it has failed.
        EXPECT_DOUBLE_EQ(clip->length(), succeeds ? 0.25 : 0.0);
        EXPECT_EQ(clip->pcm().size(), succeeds ? 500u : 0u);
        EXPECT_EQ(clip->pcmSpec().freq, succeeds ? 1000 : 0);
        EXPECT_EQ(calls, 1);
    }
}

}  // namespace
