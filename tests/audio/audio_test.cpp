// Effects gated by the sound switch and background music following the music switch, heard
// through the recording audio device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/audio_controller.h"
#include "audio/bg_music.h"
#include "audio/sound_components.h"
#include "engine/audio/audio_device.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/button.h"
#include "levels/profile_manager.h"

namespace {

// Plays sound effects and background music on a recording device and checks by clip name what was
// started, with the two switches kept in the preferences. The fixture makes its own device the
// current one and clears the preferences before and after a test; buildScene then puts profile,
// effects and music on one engine. A stored switch has to be written before buildScene, and music
// is heard only after the first frame is stepped. In the store a missing entry means on and 1
// means off. The clips are silent PCM, so only their names and lengths matter.
std::shared_ptr<eng::AudioClip> clip(const std::string& name, double seconds = 1.0) {
    SDL_AudioSpec pcmSpec{};
    pcmSpec.freq = 8000;
    pcmSpec.format = AUDIO_S16LSB;
    pcmSpec.channels = 1;
    return eng::AudioClip::fromPcm(name, pcmSpec, std::vector<Uint8>(static_cast<size_t>(seconds * 8000 * 2), 0));
}

// buildScene is left out of SetUp so that a test can first store a switch or start a log capture.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::setEcho(false);
        eng::KeyValueStore::prefs().deleteAll();
        eng::AudioDevice::setCurrent(&device_);
    }
    void TearDown() override {
        // The device is a member of the fixture, so the global pointer has to be cleared before
        // the fixture is destroyed.
        eng::AudioDevice::setCurrent(nullptr);
        eng::KeyValueStore::prefs().deleteAll();
    }

    // Profile, effects and music as the scene sets them up; the switches come from the store.
    void buildScene() {
        profile_ = e_.createObject("Profile")->addComponent<ProfileManager>();
        auto* audioObj = e_.createObject("Audio");
        auto* fx = audioObj->addComponent<eng::AudioSource>();
        // The effects source has no clip of its own; clips reach it as one-shots.
        fx->playOnAwake = false;
        audio_ = audioObj->addComponent<AudioController>();
        audio_->source = fx;
        audio_->btnPress = clip("click");
        audio_->levelupSound = clip("levelup");
        audio_->wrongSound = clip("wrong");
        audio_->inputSound = clip("letter_in");
        audio_->inputRevertSound = clip("letter_back");
        audio_->levelCompleteSound = clip("level_complete");
        audio_->coinRewardSound = clip("coin");
        audio_->revealLetterSound = clip("reveal");
        audio_->removeLetterSound = clip("remove");

        auto* musicObj = e_.createObject("Music");
        musicSource_ = musicObj->addComponent<eng::AudioSource>();
        // Off, so that the music service and its switch decide when the tune starts, not the
        // source itself.
        musicSource_->playOnAwake = false;
        musicSource_->loop = true;
        music1_ = clip("music_1", 30);
        music2_ = clip("music_2", 30);
        // The tune already set on the source is the one that plays at start if no screen chooses
        // another.
        musicSource_->clip = music1_;
        music_ = musicObj->addComponent<BGMusic>();
        music_->music1 = music1_;
        music_->music2 = music2_;
        music_->bgAudio = musicSource_;
    }

    // Counts the recorded history, so a one-shot that has already ended still counts, while music
    // started with play() does not.
    size_t oneShots() const {
        size_t n = 0;
        for (auto& p : device_.played()) n += p.oneShot;
        return n;
    }

    // Declared before the engine, so it is destroyed after it and outlives the engine's audio
    // sources.
    eng::NullAudioDevice device_;
    eng::Engine e_;
    ProfileManager* profile_ = nullptr;
    AudioController* audio_ = nullptr;
    BGMusic* music_ = nullptr;
    eng::AudioSource* musicSource_ = nullptr;
    std::shared_ptr<eng::AudioClip> music1_, music2_;
};

// A plain function pointer is enough because the lambdas in the table capture nothing.
struct Effect {
    void (*play)(AudioController&);
    const char* clipName;
};

// The names must match those given to the clips in buildScene, since the device is asked for plays
// by name.
const Effect kEffects[] = {
    {[](AudioController& a) { a.PlayButtonClickSound(); }, "click"},
    {[](AudioController& a) { a.PlayLevelUpSound(); }, "levelup"},
    {[](AudioController& a) { a.PlayWrongAnswerSound(); }, "wrong"},
    {[](AudioController& a) { a.PlayInputSound(); }, "letter_in"},
    {[](AudioController& a) { a.PlayInputRevertSound(); }, "letter_back"},
    {[](AudioController& a) { a.PlayLevelCompleteSound(); }, "level_complete"},
    {[](AudioController& a) { a.PlayCoinRewardSound(); }, "coin"},
    {[](AudioController& a) { a.PlayReveaLetterSound(); }, "reveal"},
    {[](AudioController& a) { a.PlayRemoveLetterSound(); }, "remove"},
};

TEST_F(AudioTest, EveryEffectPlaysItsClipAsAnOverlappingOneShotWhileSoundIsOn) {
    buildScene();
    e_.stepFrames(1);
    for (const auto& fx : kEffects) fx.play(*audio_);
    for (const auto& fx : kEffects) {
        EXPECT_EQ(device_.countOf(fx.clipName), 1u) << fx.clipName;
    }
    EXPECT_EQ(oneShots(), std::size(kEffects));
    // At least, not exactly: the music is on by default and sounds too, so nine effects make ten
    // voices.
    EXPECT_GE(device_.playingCount(), std::size(kEffects)) << "effects do not cut each other off";
}

TEST_F(AudioTest, SoundSwitchOffSilencesEveryEffectButNotTheMusic) {
    // 1 is the stored value for off. The music switch has no entry and so stays on.
    eng::KeyValueStore::prefs().setInt("isSoundEnabled", 1);
    buildScene();
    auto* buttonObj = e_.createObject("Button");
    auto* button = buttonObj->addComponent<eng::ui::Button>();
    buttonObj->addComponent<ButtonCustomSound>()->customClip = clip("custom_button");
    auto* ps = e_.createObject("PlaySound")->addComponent<PlaySound>();
    ps->clip = clip("custom");
    e_.stepFrames(1);
    ASSERT_TRUE(musicSource_->isPlaying());

    for (const auto& fx : kEffects) fx.play(*audio_);
    audio_->PlayCustomSound(clip("intro"));
    ps->Play();
    button->click();
    auto* shown = e_.createObject("Shown");
    // Inactive while the component is added, so that the clip is in place before the first enable;
    // enabled without a clip, it would be silent whatever the switch said.
    shown->setActive(false);
    shown->addComponent<PlaySoundOnEnable>()->clip = clip("on_enable");
    shown->setActive(true);
    // One total covers the controller, the custom clip, PlaySound, the button and the enable sound
    // together.
    EXPECT_EQ(oneShots(), 0u);
    EXPECT_TRUE(musicSource_->isPlaying());

    // Read at every call: switching on makes the next effect heard.
    profile_->ToggleSoundStatus();
    button->click();
    ps->Play();
    // Hidden and shown again, because this sound is triggered by enabling and the object is
    // already active.
    shown->setActive(false);
    shown->setActive(true);
    EXPECT_EQ(device_.countOf("custom_button"), 1u);
    EXPECT_EQ(device_.countOf("custom"), 1u);
    EXPECT_EQ(device_.countOf("on_enable"), 1u);
}

TEST_F(AudioTest, MissingClipOrSourcePlaysNothing) {
    buildScene();
    audio_->wrongSound = nullptr;
    audio_->PlayWrongAnswerSound();
    audio_->PlayCustomSound(nullptr);
    // The source is removed last, so the two calls before it fail for want of a clip alone.
    audio_->source = nullptr;
    audio_->PlayButtonClickSound();
    EXPECT_EQ(oneShots(), 0u);
}

TEST_F(AudioTest, MusicOnAtStartPlaysTheAuthoredTuneAndLogsTrue) {
    // Capturing starts before the scene exists, so that the line logged when the service starts is
    // not missed.
    eng::LogCapture log;
    buildScene();
    EXPECT_FALSE(musicSource_->isPlaying()) << "music starts when the service first runs";
    e_.stepFrames(1);
    EXPECT_TRUE(musicSource_->isPlaying());
    EXPECT_EQ(device_.countOf("music_1"), 1u);
    EXPECT_TRUE(log.contains(eng::LogLevel::Info, "True"));
    EXPECT_TRUE(music_->isInitialized);
}

TEST_F(AudioTest, MusicOffAtStartStaysSilentAndATuneChangeWaitsForTheSwitch) {
    // 1 stores the music switch as off, which the service finds when it first runs.
    eng::KeyValueStore::prefs().setInt("isMusicEnabled", 1);
    eng::LogCapture log;
    buildScene();
    e_.stepFrames(2);
    EXPECT_FALSE(musicSource_->isPlaying());
    auto infos = log.texts(eng::LogLevel::Info);
    EXPECT_EQ(std::count(infos.begin(), infos.end(), "True"), 0);

    // Choosing a tune while music is off changes the clip on the source but starts nothing. The
    // later toggle then starts that clip, so music_2 is recorded once and music_1 not at all.
    music_->SetMusic2();
    EXPECT_EQ(musicSource_->clip, music2_);
    EXPECT_FALSE(musicSource_->isPlaying());

    music_->ResumeBgMusic();
    EXPECT_FALSE(musicSource_->isPlaying()) << "resume does nothing while music is off";

    profile_->ToggleMusicStatus();
    EXPECT_TRUE(musicSource_->isPlaying());
    EXPECT_EQ(device_.countOf("music_2"), 1u);
    EXPECT_EQ(device_.countOf("music_1"), 0u);
}

TEST_F(AudioTest, TogglingMusicOffAndOnRestartsTheTuneFromTheStart) {
    buildScene();
    e_.stepFrames(1);
    e_.advance(5);
    profile_->ToggleMusicStatus();
    EXPECT_FALSE(musicSource_->isPlaying());
    e_.advance(1);
    profile_->ToggleMusicStatus();
    EXPECT_TRUE(musicSource_->isPlaying());
    ASSERT_EQ(device_.countOf("music_1"), 2u);
    // Only play() adds a record, so a second entry stamped with the current time shows a new
    // start. A resumed voice would have left one entry from the first frame.
    EXPECT_NEAR(device_.played().back().time, e_.time().unscaledTime, 1e-9) << "a fresh start, not a resume";
}

TEST_F(AudioTest, SameTuneAgainDoesNotRestartIt) {
    buildScene();
    e_.stepFrames(1);
    music_->SetMusic2();
    ASSERT_EQ(device_.countOf("music_2"), 1u);
    // The tune is already playing, so a second choice of it must leave the count at 1; a restart
    // would make it 2.
    music_->SetMusic2();
    EXPECT_EQ(device_.countOf("music_2"), 1u);
    EXPECT_TRUE(musicSource_->isPlaying());
}

TEST_F(AudioTest, PauseAndResumeAroundTheLevelComplete) {
    buildScene();
    e_.stepFrames(1);
    music_->PauseBgMusic();
    EXPECT_FALSE(musicSource_->isPlaying());
    // Paused is told apart from stopped here: a stopped source would also report that it is not
    // playing.
    EXPECT_TRUE(musicSource_->isPaused());
    music_->ResumeBgMusic();
    EXPECT_TRUE(musicSource_->isPlaying());
    // Resuming while it plays changes nothing.
    size_t starts = device_.played().size();
    music_->ResumeBgMusic();
    // The number of recorded starts is compared as well, because a restart would also leave
    // isPlaying true.
    EXPECT_EQ(device_.played().size(), starts);
}

TEST_F(AudioTest, ScreenWithNoMusicSilencesUntilAnotherChoosesATune) {
    buildScene();
    e_.stepFrames(1);
    auto makeScreen = [&](const char* name, SetMusicOnEnable::Music m) {
        auto* o = e_.createObject(name);
        // The object is inactive until the tune is set, since the component acts on it when
        // enabled.
        o->setActive(false);
        o->addComponent<SetMusicOnEnable>()->_music = m;
        return o;
    };
    auto* quiet = makeScreen("Quiet", SetMusicOnEnable::Music::NONE);
    auto* game = makeScreen("Game", SetMusicOnEnable::Music::MUSIC2);
    quiet->setActive(true);
    EXPECT_FALSE(musicSource_->isPlaying());
    // Choosing no music clears the clip as well as stopping the source, so showing the quiet
    // screen a second time finds nothing to play.
    EXPECT_EQ(musicSource_->clip, nullptr);
    quiet->setActive(false);
    quiet->setActive(true);
    EXPECT_FALSE(musicSource_->isPlaying());
    game->setActive(true);
    EXPECT_TRUE(musicSource_->isPlaying());
    EXPECT_EQ(musicSource_->clip, music2_);
}

TEST_F(AudioTest, DisabledMusicServiceIgnoresTheSwitchUntilShownAgain) {
    buildScene();
    e_.stepFrames(1);
    music_->object()->setActive(false);  // the source stops with its object
    profile_->ToggleMusicStatus();
    // The second toggle turns music back on. Had the service still been listening, it would have
    // started music_1 again and the count would be 2.
    profile_->ToggleMusicStatus();
    EXPECT_EQ(device_.countOf("music_1"), 1u);
    // The event is static and outlives the scene, so the service must drop its handler when
    // disabled; a handler left behind could be called after its object is gone.
    EXPECT_EQ(ProfileManager::OnMusicStatusChangedEvent.count(), 0u);
}

}  // namespace
