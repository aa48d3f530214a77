#pragma once
// The desktop window: a resizable, high-DPI aware SDL2 window with a hardware renderer (software
// when there is none), SDL_mixer sound (the recording null device when there is no sound card),
// and the event loop that feeds engine.input(). Idle screens sleep in SDL_WaitEventTimeout until
// the next input or timer.
#include <memory>

#include "engine/backend/backend.h"

namespace eng {

class SdlBackend : public Backend {
public:
    // Nullptr with `error` set when no window can be opened. SDL video (and audio, when asked for)
    // must be initialised.
    static std::unique_ptr<SdlBackend> create(Engine& e, const BackendConfig& config, std::string* error);
    ~SdlBackend() override;

    bool headless() const override { return false; }
    SDL_Renderer* renderer() const override { return renderer_; }
    Vec2 outputSize() const override;
    AudioDevice& audio() override { return *audio_; }
    SDL_Window* window() const { return window_; }
    // SDL's software renderer on the window's surface: it keeps its pixels, so a frame may show
    // only what changed. The accelerated renderers' back buffers are undefined after a present.
    bool software() const { return software_; }
    bool retainsFrame() const override { return software_; }

    void step(double dt) override;
    bool frame() override;
    SDL_Surface* capture() override;

    // Handles one SDL event (public so tests can feed synthetic events).
    void handleEvent(const SDL_Event& ev);
    bool closed() const { return closed_; }
    bool minimised() const { return minimised_; }
    // Minimised or without the focus: the game has been told it is paused.
    bool background() const { return minimised_ || unfocused_; }

private:
    explicit SdlBackend(Engine& e) : Backend(e) {}
    void refreshSize();
    Vec2 toPixels(float windowX, float windowY) const;
    void present(bool drew);
    void takeScreenshot();
    void waitForWork();
    void placeWindow();
    void notePlace();

    BackendConfig config_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<AudioDevice> audio_;
    AudioDevice* previousAudio_ = nullptr;
    std::function<void()> previousMoveToBack_;
    bool hookedMoveToBack_ = false;
    Vec2 pixelScale_{1, 1};  // output pixels per window unit
    Uint64 lastTick_ = 0;
    Uint64 frameStart_ = 0;
    bool closed_ = false;
    bool minimised_ = false;
    bool unfocused_ = false;
    bool screenshotAsked_ = false;
    bool busy_ = true;  // the last frame had work: pace the next one instead of sleeping
    SDL_FingerID finger_ = 0;
    bool fingerDown_ = false;
    bool software_ = false;
    bool exposed_ = true;  // the window shows none of the surface yet: the next present is whole
    // The window's last place while neither maximised, minimised nor full screen: what is kept.
    int placeX_ = 0, placeY_ = 0, placeW_ = 0, placeH_ = 0;
};

}  // namespace eng
