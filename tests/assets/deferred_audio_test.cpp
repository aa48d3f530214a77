// Sounds are decoded when first needed, once; a file that goes bad by then plays as silence and
// says why, and one that is plainly not a WAV is still refused at load.
#include <gtest/gtest.h>
#include <stdlib.h>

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

class DeferredAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::setEcho(false);
        oldRoot_ = Resources::root();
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
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(root_ / "Sounds" / name, std::ios::binary) << bytes;
    }
    std::string oldRoot_;
    fs::path root_;
};

TEST_F(DeferredAudioTest, DecodedOnFirstNeedOnly) {
    write("beep.wav", wav(22050, 11025));
    auto clip = Resources::loadAudioClip("Sounds/beep");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "beep");
    EXPECT_FALSE(clip->decoded());
    EXPECT_DOUBLE_EQ(clip->length(), 0.5);
    EXPECT_TRUE(clip->decoded());
    EXPECT_EQ(clip->pcmSpec().freq, 22050);
    EXPECT_EQ(clip->pcm().size(), 22050u);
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
        auto clip = Resources::loadAudioClip("Sounds/song");
        ASSERT_NE(clip, nullptr);
        if (c.later.empty()) {
            fs::remove(root_ / "Sounds/song.wav");
        } else {
            write("song.wav", c.later);
        }
        eng::LogCapture log;
        EXPECT_TRUE(clip->pcm().empty());
        EXPECT_EQ(clip->length(), 0);
        EXPECT_TRUE(log.contains(LogLevel::Warning, c.says)) << c.what;
        EXPECT_EQ(log.count(LogLevel::Warning), 1u);  // tried once, not on every access
        Resources::unloadUnused();
        clip.reset();
        Resources::unloadUnused();
    }
}

TEST_F(DeferredAudioTest, NotAWavIsRefusedAtLoad) {
    write("noise.wav", "RIFFjunk");
    eng::LogCapture log;
    EXPECT_EQ(Resources::loadAudioClip("Sounds/noise"), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "could not be decoded"));
}

TEST(DeferredAudioClipTest, DecoderRunsOnceAndMayFail) {
    for (bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds);
        int calls = 0;
        auto clip = eng::AudioClip::deferred("tone", [&](SDL_AudioSpec& pcmSpec, std::vector<Uint8>& pcm) {
            ++calls;
            pcmSpec.freq = 1000;
            pcmSpec.format = AUDIO_S16SYS;
            pcmSpec.channels = 1;
            pcm.assign(500, 0);
            return succeeds;
        });
        EXPECT_EQ(calls, 0);
        EXPECT_DOUBLE_EQ(clip->length(), succeeds ? 0.25 : 0.0);
        EXPECT_EQ(clip->pcm().size(), succeeds ? 500u : 0u);
        EXPECT_EQ(clip->pcmSpec().freq, succeeds ? 1000 : 0);
        EXPECT_EQ(calls, 1);
    }
}

}  // namespace
