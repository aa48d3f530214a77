// Audio sources on the headless backend's recording device, timed on the engine's exact clock.
#include <gtest/gtest.h>

#include "engine/assets/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/backend/headless_backend.h"

namespace {

// A mono clip of `seconds` at 1 kHz, 16-bit.
std::shared_ptr<eng::AudioClip> makeClip(const std::string& name, double seconds) {
    SDL_AudioSpec pcmSpec{};
    pcmSpec.freq = 1000;
    pcmSpec.format = AUDIO_S16SYS;
    pcmSpec.channels = 1;
    // Two bytes per sample: 0.1 s gives 100 samples and 200 bytes. The cast comes before the
    // doubling, so the byte count is even and no sample is cut in half.
    std::vector<Uint8> pcm(static_cast<size_t>(seconds * 1000) * 2, 0);
    return eng::AudioClip::fromPcm(name, pcmSpec, std::move(pcm));
}

// Runs an engine under an offscreen app and moves time only through frames(), so the moment a clip
// ends can be checked to the frame.
class HeadlessAudio : public ::testing::Test {
protected:
    HeadlessAudio() : app(e, eng::BackendConfig::offscreen(32, 32)) {}
    // Checked here and not in the constructor, because a fatal gtest assertion cannot be used in a
    // constructor.
    void SetUp() override { ASSERT_TRUE(app.ok()) << app.error(); }

    // The cast is unchecked and relies on the offscreen config giving a HeadlessBackend.
    eng::NullAudioDevice& rec() { return static_cast<eng::HeadlessBackend&>(app.backend()).recorder(); }
    // With playOnAwake set, the clip is already sounding when this returns, because activating the
    // object is what starts it.
    eng::AudioSource* source(std::shared_ptr<eng::AudioClip> clip = nullptr, bool playOnAwake = false) {
        eng::Object* o = e.createObject("Speaker");
        o->setActive(false);  // settings before onEnable
        auto* s = o->addComponent<eng::AudioSource>(std::move(clip));
        s->playOnAwake = playOnAwake;
        o->setActive(true);
        return s;
    }
    // A frame is 1/60 s, so 30 frames make 0.5 s and 6 make 0.1 s.
    void frames(int n) {
        for (int i = 0; i < n; ++i) app.backend().step(1.0 / 60);
    }

    // The app is built on the engine, so the engine must be declared first and destroyed last.
    eng::Engine e;
    eng::App app;
};

TEST_F(HeadlessAudio, OneShotsAreRecordedWithKindVolumeAndTime) {
    auto click = makeClip("Sounds/click", 0.1);
    auto* s = source();
    s->volume = 0.5f;
    frames(30);  // 0.5 s
    s->playOneShot(click, 0.8f);
    s->playOneShot(click);  // overlaps the first
    ASSERT_EQ(rec().played().size(), 2u);
    const auto& p = rec().played()[0];
    EXPECT_EQ(p.clip, "Sounds/click");
    EXPECT_TRUE(p.oneShot);
    EXPECT_FALSE(p.loop);
    // The source's volume times the one-shot's own scale: 0.5 * 0.8 = 0.4. The second call gives
    // no scale and is heard at 0.5.
    EXPECT_FLOAT_EQ(p.volume, 0.4f);
    EXPECT_NEAR(p.time, 0.5, 1e-9);
    EXPECT_FLOAT_EQ(rec().played()[1].volume, 0.5f);
    EXPECT_EQ(rec().playingCount(), 2u);
    EXPECT_FALSE(s->isPlaying()) << "one-shots are not the source's main voice";
    frames(6);  // 0.1 s: both over
    EXPECT_EQ(rec().playingCount(), 0u);
}

TEST_F(HeadlessAudio, NonLoopingPlayEndsAfterClipLength) {
    auto* s = source(makeClip("tune", 0.5));
    s->play();
    EXPECT_TRUE(s->isPlaying());
    frames(29);
    EXPECT_TRUE(s->isPlaying()) << "29 of 30 frames";
    // Frame 30 reaches 0.5 s, the clip's length, and a voice counts as over at its exact end.
    frames(1);
    EXPECT_FALSE(s->isPlaying());
    ASSERT_EQ(rec().played().size(), 1u);
    EXPECT_FALSE(rec().played()[0].oneShot);
}

TEST_F(HeadlessAudio, LoopingPlaysUntilStopped) {
    auto* s = source(makeClip("music", 0.5));
    s->loop = true;
    s->play();
    // 600 frames are 10 s, twenty times the clip's length.
    frames(600);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_TRUE(rec().played()[0].loop);
    s->stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(rec().playingCount(), 0u);
}

TEST_F(HeadlessAudio, PausedTimeDoesNotCountAndPlayStartsOver) {
    auto* s = source(makeClip("tune", 0.5));
    s->play();
    frames(15);
    s->pause();
    EXPECT_FALSE(s->isPlaying());
    // These 2 s pass while paused. If they counted, the 0.5 s clip would be over before unPause.
    frames(120);
    s->unPause();
    EXPECT_TRUE(s->isPlaying());
    frames(14);
    EXPECT_TRUE(s->isPlaying()) << "0.25 + 0.233 s heard";
    // 15 frames before the pause and 15 after it make the full 0.5 s.
    frames(1);
    EXPECT_FALSE(s->isPlaying());
    // play() after a pause starts from the beginning with a new voice.
    s->play();
    s->pause();
    s->play();
    EXPECT_TRUE(s->isPlaying());
    // One record for each of the three play() calls; unPause continues the old voice and adds
    // none.
    EXPECT_EQ(rec().played().size(), 3u);
}

TEST_F(HeadlessAudio, PlayOnAwakeAndDisableStops) {
    auto* s = source(makeClip("intro", 1.0), /*playOnAwake=*/true);
    EXPECT_TRUE(s->isPlaying());
    s->playOneShot(makeClip("fx", 1.0));
    // The main voice and the one-shot sound together, so the disable below has both kinds to
    // silence.
    EXPECT_EQ(rec().playingCount(), 2u);
    s->obj().setActive(false);
    EXPECT_EQ(rec().playingCount(), 0u) << "disabling a source silences its voices";
    s->obj().setActive(true);
    EXPECT_TRUE(s->isPlaying()) << "shown again: plays on awake again";
    EXPECT_EQ(rec().countOf("intro"), 2u);
}

TEST_F(HeadlessAudio, VolumeAndMuteReachSoundingVoicesNextFrame) {
    auto* s = source(makeClip("music", 1.0));
    s->loop = true;
    s->play();
    s->mute = true;
    // The source passes its volume on to a sounding voice during a frame, so one has to run
    // between the change and the check.
    frames(1);
    EXPECT_FLOAT_EQ(rec().volumeOf(s->voice()), 0.f);
    s->mute = false;
    s->volume = 0.25f;
    frames(1);
    EXPECT_FLOAT_EQ(rec().volumeOf(s->voice()), 0.25f);
}

TEST_F(HeadlessAudio, MissingClipPlaysNothing) {
    auto* s = source();
    s->play();
    s->playOneShot(nullptr);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(rec().played().empty());
}

TEST_F(HeadlessAudio, CopiedSourceHasItsOwnVoice) {
    auto* s = source(makeClip("music", 1.0));
    s->loop = true;
    s->play();
    eng::Object* copy = e.instantiate(s->obj());
    auto* c = copy->getComponent<eng::AudioSource>();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->loop);
    // The copy takes over settings such as loop but not the voice. With a shared voice, stopping
    // the copy would silence the original.
    EXPECT_NE(c->voice(), s->voice());
    c->stop();
    EXPECT_TRUE(s->isPlaying()) << "stopping the copy leaves the original sounding";
}

TEST(NullAudioDevice, SuspendHoldsTime) {
    double now = 0;
    // The device reads time through this callback, so setting now moves its clock without an
    // engine.
    eng::NullAudioDevice dev([&] { return now; });
    auto v = dev.play({makeClip("tune", 1.0), 1, false, false});
    now = 0.5;
    dev.suspend(true);
    now = 5;
    // 4.5 s pass while suspended and do not count. The 1 s clip has played 0.5 s, so after
    // resuming at 5 it ends at 5.5.
    EXPECT_TRUE(dev.isPlaying(v)) << "held, not finished";
    dev.suspend(false);
    now = 5.4;
    EXPECT_TRUE(dev.isPlaying(v));
    now = 5.5;
    EXPECT_FALSE(dev.isPlaying(v));
}

}  // namespace
