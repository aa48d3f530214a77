// The window backend on SDL's dummy video and audio drivers: event translation, lifetime events,
// and SDL_mixer voices.
#include <gtest/gtest.h>

#include <SDL_image.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/assets/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/mixer_audio_device.h"
#include "engine/backend/sdl_backend.h"
#include "engine/ui/ui.h"

namespace {

using eng::Key;
using eng::PointerEvent;

// Keeps every pause call in order instead of only the latest state, so a repeated or missing
// notification shows up in the comparison.
struct PauseProbe : eng::ComponentT<PauseProbe> {
    std::vector<bool> pauses;
    int quits = 0;
    void onApplicationPause(bool p) override { pauses.push_back(p); }
    void onApplicationQuit() override { ++quits; }
};

class Window : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // No display or sound card needed (ctest sets these too).
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    Window() : app(e, eng::BackendConfig::window(200, 300)) {}
    void SetUp() override { ASSERT_TRUE(app.ok()) << app.error(); }
    // The cast relies on the window config of the constructor, which yields an SdlBackend;
    // OpensWithTheOutputSizeAsScreenSize checks that it is not the headless one.
    eng::SdlBackend& sdl() { return static_cast<eng::SdlBackend&>(app.backend()); }

    // Fills only the button part of the event union, so it suits button down and up but not
    // motion. The id says which device sent the event; 0 stands for a real mouse here.
    SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event ev{};
        ev.type = type;
        ev.button.which = which;
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.x = x;
        ev.button.y = y;
        return ev;
    }
    // SDL gives finger positions as fractions of the window from 0 to 1, not as pixels.
    SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event ev{};
        ev.type = type;
        ev.tfinger.fingerId = id;
        ev.tfinger.x = x;
        ev.tfinger.y = y;
        return ev;
    }
    // Builds key presses only. The modifiers stay 0; tests that need Shift set them on the
    // returned event.
    SDL_Event key(SDL_Keycode k, bool repeat = false) {
        SDL_Event ev{};
        ev.type = SDL_KEYDOWN;
        ev.key.keysym.sym = k;
        ev.key.repeat = repeat;
        return ev;
    }
    SDL_Event window(Uint8 what) {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = what;
        return ev;
    }

    // The app refers to the engine, so the engine is declared first and outlives it.
    eng::Engine e;
    eng::App app;
};

TEST_F(Window, OpensWithTheOutputSizeAsScreenSize) {
    EXPECT_FALSE(sdl().headless());
    eng::Vec2 out = sdl().outputSize();
    EXPECT_GT(out.x, 0);
    // The engine's screen size is in output pixels, which can differ from the window size on a
    // high density display.
    EXPECT_EQ(e.screenSize(), out);
    EXPECT_TRUE(e.onMoveToBack) << "moving to the back minimises the window";
}

TEST_F(Window, MouseBecomesPointerEventsAndTouchCopiesAreDropped) {
    sdl().handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 10, 20));
    sdl().handleEvent(mouse(SDL_MOUSEBUTTONUP, 12, 22));
    // SDL also sends touches as mouse events under this id. The finger events arrive on their own,
    // so keeping the copies would count each tap twice.
    sdl().handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 50, 50, SDL_TOUCH_MOUSEID));
    SDL_Event right = mouse(SDL_MOUSEBUTTONDOWN, 5, 5);
    right.button.button = SDL_BUTTON_RIGHT;
    sdl().handleEvent(right);
    // Events pile up until the frame ends, so all four are judged together: the touch copy and the
    // right button leave no trace, and the left button's down and up remain.
    const auto& ev = e.input().pointerEvents();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].type, PointerEvent::Type::Down);
    EXPECT_EQ(ev[0].position, (eng::Vec2{10, 20}));
    EXPECT_EQ(ev[1].type, PointerEvent::Type::Up);
}

TEST_F(Window, FingersMapToPixelsAndOnlyTheFirstCountsWithoutMultiTouch) {
    e.setMultiTouch(false);
    eng::Vec2 out = sdl().outputSize();
    // Finger 1 is down first and owns the pointer until it is lifted; both events of finger 2 in
    // between are dropped.
    sdl().handleEvent(finger(SDL_FINGERDOWN, 1, 0.5f, 0.25f));
    sdl().handleEvent(finger(SDL_FINGERDOWN, 2, 0.1f, 0.1f));  // ignored
    sdl().handleEvent(finger(SDL_FINGERUP, 2, 0.1f, 0.1f));    // ignored
    sdl().handleEvent(finger(SDL_FINGERUP, 1, 0.5f, 0.25f));
    // The pointer is free again after finger 1's up, so the same finger that was ignored before
    // now counts.
    sdl().handleEvent(finger(SDL_FINGERDOWN, 2, 0.1f, 0.1f));  // now it is the first
    const auto& ev = e.input().pointerEvents();
    ASSERT_EQ(ev.size(), 3u);
    // The fractions are scaled by the output size: x at 0.5 lands in the middle, y at 0.25 a
    // quarter of the way down.
    EXPECT_EQ(ev[0].position, (eng::Vec2{out.x * 0.5f, out.y * 0.25f}));
    EXPECT_EQ(ev[1].type, PointerEvent::Type::Up);
    EXPECT_EQ(ev[2].type, PointerEvent::Type::Down);
}

TEST_F(Window, KeysAndText) {
    // Several SDL keys may lead to one engine key: the back key of Android counts as Escape, and
    // the keypad's Enter as Return. A key without a meaning of its own becomes Other.
    struct Case {
        SDL_Keycode sym;
        Key key;
    } cases[] = {{SDLK_ESCAPE, Key::Escape}, {SDLK_AC_BACK, Key::Escape},  {SDLK_BACKSPACE, Key::Backspace},
                 {SDLK_RETURN, Key::Return}, {SDLK_KP_ENTER, Key::Return}, {SDLK_a, Key::Other}};
    for (const auto& c : cases) {
        sdl().handleEvent(key(c.sym));
        EXPECT_TRUE(e.input().keyDown(c.key)) << SDL_GetKeyName(c.sym);
        // Ends the input frame so that a key from one case cannot satisfy the next.
        e.input().endFrame();
    }
    // Focus keys: Shift turns Tab around; Enter does not repeat (a held key would press again).
    struct ModCase {
        // Either Shift key must work, so the left and the right one are listed separately.
        SDL_Keycode sym;
        Uint16 mod;
        Key key;
    } mods[] = {{SDLK_TAB, KMOD_NONE, Key::Tab},
                {SDLK_TAB, KMOD_LSHIFT, Key::BackTab},
                {SDLK_TAB, KMOD_RSHIFT, Key::BackTab},
                {SDLK_HOME, KMOD_NONE, Key::Home},
                {SDLK_END, KMOD_NONE, Key::End}};
    for (const auto& c : mods) {
        SDL_Event ev = key(c.sym);
        // The helper leaves the modifiers empty, so they are put in before the event is sent.
        ev.key.keysym.mod = c.mod;
        sdl().handleEvent(ev);
        EXPECT_TRUE(e.input().keyDown(c.key)) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
        e.input().endFrame();
    }
    // From here on the events are repeats of a held key. Whether a repeat counts depends on the
    // key: Tab and Backspace go on, Return and the back key do not.
    sdl().handleEvent(key(SDLK_RETURN, true));
    EXPECT_FALSE(e.input().keyDown(Key::Return)) << "a held Enter does not press again";
    sdl().handleEvent(key(SDLK_TAB, true));
    EXPECT_TRUE(e.input().keyDown(Key::Tab)) << "a held Tab keeps moving";
    // Clears the Tab press before the remaining keys are checked.
    e.input().endFrame();
    sdl().handleEvent(key(SDLK_ESCAPE, /*repeat=*/true));
    EXPECT_FALSE(e.input().backKeyDown()) << "a held back key does not repeat";
    sdl().handleEvent(key(SDLK_BACKSPACE, true));
    EXPECT_TRUE(e.input().keyDown(Key::Backspace)) << "a held backspace does";
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    // The text is UTF-8, so one letter can be several bytes; both must come through unchanged. The
    // copy is bounded by SDL's fixed text buffer and ends in a zero.
    SDL_strlcpy(t.text.text, "\xC3\x96", sizeof t.text.text);  // Ö
    sdl().handleEvent(t);
    EXPECT_EQ(e.input().text(), "\xC3\x96");
}

TEST_F(Window, MinimiseAndRestorePauseTheGameOnce) {
    auto* probe = e.createObject("Probe")->addComponent<PauseProbe>();
    sdl().handleEvent(window(SDL_WINDOWEVENT_MINIMIZED));
    // The second event repeats a state already reached and must not tell the game again; the same
    // goes for the second restore below.
    sdl().handleEvent(window(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_TRUE(sdl().minimised());
    sdl().handleEvent(window(SDL_WINDOWEVENT_RESTORED));
    sdl().handleEvent(window(SDL_WINDOWEVENT_RESTORED));
    EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
}

TEST_F(Window, LosingTheFocusIsTheBackgroundTooAndOverlapsWithMinimisingAsOnePause) {
    auto* probe = e.createObject("Probe")->addComponent<PauseProbe>();
    sdl().handleEvent(window(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_TRUE(sdl().background());
    sdl().handleEvent(window(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_FALSE(sdl().background());
    // Minimising takes the focus too; both must be over before the game hears the resume.
    sdl().handleEvent(window(SDL_WINDOWEVENT_FOCUS_LOST));
    sdl().handleEvent(window(SDL_WINDOWEVENT_MINIMIZED));
    sdl().handleEvent(window(SDL_WINDOWEVENT_RESTORED));
    EXPECT_TRUE(sdl().background());
    sdl().handleEvent(window(SDL_WINDOWEVENT_FOCUS_GAINED));
    sdl().handleEvent(window(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false, true, false}));
}

TEST_F(Window, ResizeAndExposeAskForARedraw) {
    // The flag is cleared before each event, so a set flag can only come from that event.
    e.clearDirty();
    sdl().handleEvent(window(SDL_WINDOWEVENT_EXPOSED));
    EXPECT_TRUE(e.dirty());
    e.clearDirty();
    sdl().handleEvent(window(SDL_WINDOWEVENT_SIZE_CHANGED));
    EXPECT_TRUE(e.dirty());
    EXPECT_EQ(e.screenSize(), sdl().outputSize());
}

// On the software path opaque fills are written straight into the window's surface, which a
// resize replaces: each frame fills the surface of the moment, to its edges and not beyond.
TEST_F(Window, SoftwareFillsFollowTheSurfaceThroughResizes) {
    // Other renderers do not draw into the window surface, so there would be nothing to read back.
    if (!sdl().software()) GTEST_SKIP() << "SDL's software renderer is not the one in use here";
    // The fixture has no UI system; this one lives only as long as the test.
    eng::ui::UiSystem ui(e, app.backend().renderer());
    eng::Object* canvas = e.createObject("Canvas");
    canvas->addComponent<eng::ui::Canvas>();
    eng::Object* bg = e.createObject("Background", canvas);
    bg->rect.stretch();
    bg->addComponent<eng::ui::Image>()->setColor(eng::Color::rgba8(10, 200, 30));
    // The window grows, shrinks and grows again, so drawing to the surface of the previous round
    // would leave an edge unfilled or miss the new surface.
    for (auto [w, h] : {std::pair{320, 420}, {200, 300}, {260, 380}}) {
        SDL_SetWindowSize(sdl().window(), w, h);
        // One frame takes in the new size and draws the background at it.
        app.run(1);
        // Fetched anew after the frame, since a resize makes the earlier surface pointer invalid.
        SDL_Surface* s = SDL_GetWindowSurface(sdl().window());
        ASSERT_TRUE(s);
        ASSERT_EQ(s->w, w);
        ASSERT_EQ(s->h, h);
        // The first and the last pixel catch a fill that is one short at an edge; the middle
        // catches one that missed altogether.
        for (auto [x, y] : {std::pair{0, 0}, {w - 1, h - 1}, {w / 2, h / 2}}) {
            // The pitch is in bytes and the pointer in 32-bit pixels, hence the division by 4.
            // SDL_GetRGB then sorts out the channel order of the window's format.
            Uint32 v = static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
            Uint8 r, g, b;
            SDL_GetRGB(v, s->format, &r, &g, &b);
            EXPECT_EQ(r, 10) << w << "x" << h << " at " << x << "," << y;
            EXPECT_EQ(g, 200);
            EXPECT_EQ(b, 30);
        }
    }
}

TEST_F(Window, QuitEndsTheLoopAfterTellingTheGame) {
    auto* probe = e.createObject("Probe")->addComponent<PauseProbe>();
    SDL_Event q{};
    q.type = SDL_QUIT;
    sdl().handleEvent(q);
    // The game hears of the quit while the event is being handled, before the loop is asked for
    // another frame.
    EXPECT_EQ(probe->quits, 1);
    EXPECT_TRUE(e.quitting());
    // A false result is what tells the loop to stop.
    EXPECT_FALSE(sdl().frame());
}

TEST_F(Window, RequestExitEndsTheLoop) {
    e.requestExit();
    // run returns the number of frames it ran. The exit was requested beforehand, so it is 0 of
    // the 100 allowed.
    EXPECT_EQ(app.run(100), 0);
}

TEST_F(Window, AnimatingFramesRunAndPresent) {
    // Asks in every update for another frame and for a redraw, so the scene never comes to rest
    // while the loop runs.
    struct Animating : eng::ComponentT<Animating> {
        void update() override {
            eng::engine().requestFrame();
            eng::engine().markDirty();
        }
    };
    e.createObject("Spinner")->addComponent<Animating>();
    auto before = sdl().framesPresented();
    EXPECT_EQ(app.run(3), 3);
    // Counted as a difference, so frames presented earlier do not matter; each of the three frames
    // must have reached the window.
    EXPECT_EQ(sdl().framesPresented() - before, 3u);
}

// Makes a mono clip of 16-bit samples in memory, so the tests need no sound file.
std::shared_ptr<eng::AudioClip> tone(double seconds) {
    SDL_AudioSpec pcmSpec{};
    pcmSpec.freq = 22050;
    pcmSpec.format = AUDIO_S16SYS;
    pcmSpec.channels = 1;
    // Two bytes a sample: 5 s at 22050 Hz is 110250 samples, or 220500 bytes.
    std::vector<Uint8> pcm(static_cast<size_t>(seconds * pcmSpec.freq) * 2, 0);
    // Only the second byte of each sample is set, the high one on a little-endian machine: 0x20
    // gives 8192 and 0xE0 gives -8192. i counts bytes, so the level flips every 100 bytes or 50
    // samples, a tone of about 220 Hz.
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) pcm[i + 1] = (i / 100) % 2 ? 0x20 : 0xE0;  // square wave
    return eng::AudioClip::fromPcm("tone", pcmSpec, std::move(pcm));
}

TEST_F(Window, MixerVoicesPlayPauseAndStop) {
    // Without a usable audio driver the backend has some other audio device; the cast is then null
    // and the test is skipped.
    auto* mixer = dynamic_cast<eng::MixerAudioDevice*>(&sdl().audio());
    if (!mixer) GTEST_SKIP() << "no SDL audio driver here";
    auto clip = tone(5);
    auto* s = e.createObject("Music")->addComponent<eng::AudioSource>(clip);
    // Together with the clip's length of 5 s, looping makes sure that the voice does not end by
    // itself between the checks.
    s->loop = true;
    s->play();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NE(clip->backend.handle, nullptr) << "the clip keeps its converted chunk";
    s->pause();
    EXPECT_FALSE(s->isPlaying());
    // Suspending and releasing the whole device happens on top of the source's pause, and the two
    // must be kept apart: a release that resumed every voice would restart this one.
    mixer->suspend(true);
    mixer->suspend(false);
    EXPECT_FALSE(s->isPlaying()) << "releasing the device keeps the source's own pause";
    s->unPause();
    EXPECT_TRUE(s->isPlaying());
    s->stop();
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(Window, MixerGrowsChannelsForManyOneShots) {
    auto* mixer = dynamic_cast<eng::MixerAudioDevice*>(&sdl().audio());
    if (!mixer) GTEST_SKIP() << "no SDL audio driver here";
    auto clip = tone(5);
    std::vector<eng::VoiceId> voices;
    // All voices start before any is checked, so they overlap. SDL_mixer opens with 8 channels by
    // default, so 40 at once need more to be allocated, and growing must not cut off those already
    // playing.
    for (int i = 0; i < 40; ++i) voices.push_back(mixer->play({clip, 0.5f, false, true}));
    for (auto v : voices) EXPECT_TRUE(mixer->isPlaying(v));
    EXPECT_GE(mixer->channels(), 40);
    // Every voice is stopped before the checks, and the old ids must still be answered, with
    // false.
    for (auto v : voices) mixer->stop(v);
    for (auto v : voices) EXPECT_FALSE(mixer->isPlaying(v));
}

}  // namespace

namespace {

TEST(WindowScreenshot, F12SavesIntoTheScreenshotFolder) {
    // Set here again because this test does not use the Window fixture, whose suite setup may not
    // have run.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto dir = std::filesystem::temp_directory_path() / ("ws_f12_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The inner scope shuts down the app and the engine before the folder is read.
        eng::Engine e;
        auto config = eng::BackendConfig::window(120, 80);
        // Sound plays no part here, so the test does not depend on an audio driver.
        config.audio = false;
        config.screenshotDir = dir.string();
        eng::App app(e, config);
        ASSERT_TRUE(app.ok()) << app.error();
        auto& sdl = static_cast<eng::SdlBackend&>(app.backend());
        SDL_Event ev{};
        ev.type = SDL_KEYDOWN;
        ev.key.keysym.sym = SDLK_F12;
        sdl.handleEvent(ev);
        EXPECT_TRUE(e.input().keyDown(Key::F12)) << "the game sees the key too";
        // The key event comes first and a whole frame follows, so the picture has been taken by
        // the end of the scope.
        ASSERT_TRUE(sdl.frame());
    }
    int pngs = 0;
    // Only the start and the extension of the name are checked, since the part between them is
    // chosen by the backend.
    for (auto& f : std::filesystem::directory_iterator(dir))
        if (f.path().extension() == ".png" && f.path().filename().string().rfind("screenshot-", 0) == 0) {
            SDL_Surface* s = IMG_Load(f.path().c_str());
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->w, 120);
            SDL_FreeSurface(s);
            ++pngs;
        }
    // One key press, one picture.
    EXPECT_EQ(pngs, 1);
    std::filesystem::remove_all(dir);
}

}  // namespace
