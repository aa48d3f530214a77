#pragma once
// What runs the engine: a desktop window on SDL2 (renderer, fonts, images, SDL_mixer sound, input)
// or a headless off-screen surface with an exact clock and the recording null audio device.
//
//   eng::Engine engine;
//   eng::App app(engine, eng::BackendConfig::offscreen(540, 960));
//   app.backend().step(1.0 / 60);           // headless: exactly one frame of 1/60 s
//   eng::screenshot("shot.png", 0.5f);      // what the last frame showed, at half size
//
// One backend is current at a time (Backend::current()); the renderer, screenshots and the audio
// device go through it.
#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/audio/audio_device.h"
#include "engine/core/engine.h"

namespace eng {

struct BackendConfig {
    bool headless = false;
    int width = 540;  // window size in window units (off-screen: pixels)
    int height = 960;
    std::string title = "Wordsight";
    bool audio = true;          // open a sound device (window only; headless records)
    std::string screenshotDir;  // where F12 saves its pictures (empty: the working folder)
    // Window only: "auto", "software" or "accelerated" (engine/backend/renderer_choice.h).
    std::string renderer = "auto";
    // Window only: the file that keeps the window's place between runs (empty: none kept), and
    // whether width x height was asked for (otherwise it is only the size a first start wants).
    std::string windowPlaceFile;
    bool sizeGiven = false;

    static BackendConfig offscreen(int w, int h) {
        BackendConfig c;
        c.headless = true;
        c.width = w;
        c.height = h;
        return c;
    }
    static BackendConfig window(int w, int h) {
        BackendConfig c;
        c.width = w;
        c.height = h;
        return c;
    }
};

class Backend {
public:
    explicit Backend(Engine& e);
    virtual ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // The most recently made live backend, or nullptr.
    static Backend* current();

    Engine& engine() const { return engine_; }
    virtual bool headless() const = 0;
    // Where the UI draws; valid for the backend's lifetime.
    virtual SDL_Renderer* renderer() const = 0;
    // The surface a software renderer() draws into, when it is not a window's; else nullptr.
    virtual SDL_Surface* frameSurface() const { return nullptr; }
    // Drawing surface size in pixels (high-DPI windows: more than the window's size).
    virtual Vec2 outputSize() const = 0;
    virtual AudioDevice& audio() = 0;
    // Whether the drawing target keeps its pixels from one frame to the next, so that a frame may
    // redraw only what changed (ui::UiSystem::setPartialRedraw).
    virtual bool retainsFrame() const { return true; }

    // Runs one engine frame of exactly `dt` seconds and presents it if something was drawn. Reads
    // no window events: frame() is the real loop.
    virtual void step(double dt) = 0;
    // Headless: steps of 1/60 s (the last one shorter) until `seconds` have passed.
    void advance(double seconds);
    // One turn of the real loop: waits while idle, reads events, steps by the wall clock, presents
    // and paces to the engine's target frame rate. Headless: step(1/60). False once the loop should
    // end (window closed, engine.requestExit()).
    virtual bool frame() = 0;
    // Renders the current scene into the renderer now (used by screenshots).
    void renderNow();

    // The picture on screen as a new RGBA32 surface (caller frees), or nullptr.
    virtual SDL_Surface* capture() = 0;
    // Frames drawn and presented so far.
    std::uint64_t framesPresented() const { return presented_; }

protected:
    // Steps the engine once, noting whether its render hook drew anything.
    bool stepEngine(double dt);
    Engine& engine_;
    std::uint64_t presented_ = 0;

private:
    Backend* previous_ = nullptr;
};

// Makes a backend and initialises the SDL libraries it needs; one App per process at a time.
class App {
public:
    App(Engine& e, BackendConfig config);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // False when neither the window nor the fallback could be made; error() says why.
    bool ok() const { return backend_ != nullptr; }
    const std::string& error() const { return error_; }
    Backend& backend() { return *backend_; }
    const BackendConfig& config() const { return config_; }

    // Runs frames until the loop ends, `maxFrames` (if >= 0) have run, or beforeFrame returns false.
    // Returns the frames run.
    long run(long maxFrames = -1, const std::function<bool()>& beforeFrame = {});

private:
    BackendConfig config_;
    std::unique_ptr<Backend> backend_;
    std::string error_;
    bool sdlInit_ = false;
};

// Saves the last frame as a PNG, scaled by `scale` (0.5 = half size, area-averaged). False on error,
// with the reason in the log.
bool screenshot(const std::string& path, float scale = 1);
// Scales an RGBA32 surface; returns a new surface (caller frees).
SDL_Surface* scaleSurface(SDL_Surface* src, float scale);

}  // namespace eng
