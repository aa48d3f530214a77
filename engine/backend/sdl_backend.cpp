#include "engine/backend/sdl_backend.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "engine/audio/mixer_audio_device.h"
#include "engine/backend/alsa_quiet.h"
#include "engine/backend/renderer_choice.h"
#include "engine/backend/startup_trace.h"
#include "engine/backend/window_place.h"
#include "engine/core/log.h"
#include "engine/ui/ui_system.h"

namespace eng {
namespace {

// A frame after a long stall (a debugger, a dragged window) counts at most this much game time.
constexpr double kMaxFrameSeconds = 1.0;
// An idle window wakes at least this often, whatever the timers say.
constexpr Uint32 kMaxIdleWaitMs = 1000;

Key keyOf(SDL_Keycode k, Uint16 mod) {
    switch (k) {
        case SDLK_TAB: return (mod & KMOD_SHIFT) ? Key::BackTab : Key::Tab;
        case SDLK_HOME: return Key::Home;
        case SDLK_END: return Key::End;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return Key::Escape;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Return;
        case SDLK_SPACE: return Key::Space;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_PAGEUP: return Key::PageUp;
        case SDLK_PAGEDOWN: return Key::PageDown;
        case SDLK_F12: return Key::F12;
        default: return Key::Other;
    }
}

// SDL left to itself falls back to its "offscreen" video driver when no display answers, and the
// game then runs invisibly for ever. Unless the user picked a driver (SDL_VIDEODRIVER, which SDL
// honours as it is), only drivers that show a window somewhere are tried.
bool startVideo(std::string* error) {
    if (const char* chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER); chosen && *chosen) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        if (error) *error = std::string("cannot start SDL video (SDL_VIDEODRIVER=") + chosen + "): " + SDL_GetError();
        return false;
    }
    std::vector<std::string> drivers = videoDriversFor(SDL_getenv("DISPLAY"), SDL_getenv("WAYLAND_DISPLAY"));
    std::string tried;
    for (const std::string& d : drivers) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, d.c_str());
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        tried += "\n  " + d + ": " + SDL_GetError();
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (error) {
        if (drivers.empty()) {
            *error = noDisplayMessage();
        } else {
            *error = "no display found: the display could not be opened" + tried +
                     "\n  To play or test without a window: wordsight --headless";
        }
    }
    return false;
}

// Room the window manager's frame is likely to take before the window exists to ask.
constexpr WindowFrame kFrameGuess{40, 4, 4, 4};

}  // namespace

std::unique_ptr<SdlBackend> SdlBackend::create(Engine& e, const BackendConfig& config, std::string* error) {
    std::unique_ptr<SdlBackend> b(new SdlBackend(e));
    b->config_ = config;
    if (!startVideo(error)) return nullptr;
    b->window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                                  config.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!b->window_) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // Smaller than this nothing of the game can be read (unless asked for: tests use tiny windows).
    SDL_SetWindowMinimumSize(b->window_, std::min(180, config.width), std::min(320, config.height));
    b->placeWindow();
    SDL_ShowWindow(b->window_);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    RendererChoice chosen = createWindowRenderer(b->window_, config.renderer);
    b->renderer_ = chosen.renderer;
    b->software_ = chosen.software;
    if (!b->renderer_) {
        if (error) *error = "cannot make a renderer: " + chosen.reason;
        return nullptr;  // the destructor closes the window and video
    }
    SDL_SetRenderDrawBlendMode(b->renderer_, SDL_BLENDMODE_BLEND);

    if (config.audio) {
        quietAlsa();
        std::string why;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = SDL_GetError();
        } else if (auto mixer = MixerAudioDevice::open(&why)) {
            b->audio_ = std::move(mixer);
        } else {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        if (!b->audio_) Log::warning("no sound device (" + why + "); playing silently");
    }
    if (!b->audio_) b->audio_ = std::make_unique<NullAudioDevice>();
    b->previousAudio_ = &AudioDevice::current();
    AudioDevice::setCurrent(b->audio_.get());

    SDL_StartTextInput();
    b->previousMoveToBack_ = e.onMoveToBack;
    b->hookedMoveToBack_ = true;
    SdlBackend* raw = b.get();
    e.onMoveToBack = [raw] { SDL_MinimizeWindow(raw->window_); };
    b->refreshSize();
    // Paint the first frame at once so the window never shows whatever memory it came with.
    SDL_SetRenderDrawColor(b->renderer_, 0, 0, 0, 255);
    SDL_RenderClear(b->renderer_);
    SDL_RenderPresent(b->renderer_);
    b->lastTick_ = SDL_GetPerformanceCounter();
    b->frameStart_ = b->lastTick_;
    return b;
}

SdlBackend::~SdlBackend() {
    if (hookedMoveToBack_) engine_.onMoveToBack = previousMoveToBack_;
    if (window_ && !config_.windowPlaceFile.empty() && placeW_ > 0 &&
        !writeWindowPlace(config_.windowPlaceFile, {placeX_, placeY_, placeW_, placeH_}))
        Log::info("cannot keep the window's place in " + config_.windowPlaceFile);
    if (audio_) {
        if (&AudioDevice::current() == audio_.get()) AudioDevice::setCurrent(previousAudio_);
        bool mixer = dynamic_cast<MixerAudioDevice*>(audio_.get()) != nullptr;
        audio_.reset();
        if (mixer) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Opens on the display the pointer is on, sized to fit its usable area (the default size is portrait
// 9:16), or where the last run left it if that is still on a display.
void SdlBackend::placeWindow() {
    PlaceRequest req;
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayUsableBounds(i, &r) == 0 && r.w > 0 && r.h > 0) req.usable.push_back({r.x, r.y, r.w, r.h});
    }
    if (req.usable.empty()) return;
    int mx = 0, my = 0;
    SDL_GetGlobalMouseState(&mx, &my);
    SDL_Point pointer{mx, my};
    req.display = std::max(0, SDL_GetPointDisplayIndex(&pointer));
    req.width = config_.width;
    req.height = config_.height;
    req.sizeGiven = config_.sizeGiven;
    if (!config_.windowPlaceFile.empty()) req.remembered = readWindowPlace(config_.windowPlaceFile);
    req.frame = kFrameGuess;
    WindowRect w = eng::placeWindow(req);
    SDL_SetWindowSize(window_, w.w, w.h);
    SDL_SetWindowPosition(window_, w.x, w.y);
    placeX_ = w.x;
    placeY_ = w.y;
    placeW_ = w.w;
    placeH_ = w.h;
}

void SdlBackend::notePlace() {
    Uint32 flags = SDL_GetWindowFlags(window_);
    if (flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_HIDDEN)) return;
    SDL_GetWindowPosition(window_, &placeX_, &placeY_);
    SDL_GetWindowSize(window_, &placeW_, &placeH_);
}

Vec2 SdlBackend::outputSize() const {
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void SdlBackend::refreshSize() {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    Vec2 px = outputSize();
    if (px.x <= 0 || px.y <= 0) px = {static_cast<float>(ww), static_cast<float>(wh)};
    pixelScale_ = {px.x / std::max(1, ww), px.y / std::max(1, wh)};
    engine_.setScreenSize(px);
    engine_.markDirty();
}

Vec2 SdlBackend::toPixels(float x, float y) const { return {x * pixelScale_.x, y * pixelScale_.y}; }

void SdlBackend::handleEvent(const SDL_Event& ev) {
    Input& in = engine_.input();
    switch (ev.type) {
        case SDL_QUIT:
            engine_.quit();
            closed_ = true;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            engine_.pause(true);
            audio_->suspend(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            engine_.pause(false);
            audio_->suspend(false);
            engine_.markDirty();
            break;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    refreshSize();
                    notePlace();
                    break;
                case SDL_WINDOWEVENT_MOVED: notePlace(); break;
                case SDL_WINDOWEVENT_EXPOSED:
                    exposed_ = true;
                    engine_.markDirty();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    if (!minimised_) {
                        bool wasBackground = background();
                        minimised_ = true;
                        if (!wasBackground) engine_.pause(true);
                        audio_->suspend(true);
                    }
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN:
                    if (minimised_) {
                        minimised_ = false;
                        if (!background()) engine_.pause(false);
                        audio_->suspend(false);
                    }
                    engine_.markDirty();
                    break;
                // A desktop window that loses the focus is in the background as a phone app is
                // (the game hears a pause), but it stays in sight, so its sound goes on.
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    if (!unfocused_) {
                        bool wasBackground = background();
                        unfocused_ = true;
                        if (!wasBackground) engine_.pause(true);
                    }
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    if (unfocused_) {
                        unfocused_ = false;
                        if (!background()) engine_.pause(false);
                    }
                    break;
                default: break;
            }
            break;
        case SDL_KEYDOWN: {
            Key k = keyOf(ev.key.keysym.sym, ev.key.keysym.mod);
            // Held keys repeat for editing (backspace) and moving the focus, never for going back,
            // pressing a button or screenshots.
            if (ev.key.repeat && (k == Key::Escape || k == Key::F12 || k == Key::Return || k == Key::Space)) break;
            in.pressKey(k);
            if (k == Key::F12) screenshotAsked_ = true;
            break;
        }
        case SDL_TEXTINPUT: in.typeText(ev.text.text); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches come as finger events; SDL's mouse copies of them would double every tap.
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
            in.pointer({ev.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Type::Down : PointerEvent::Type::Up,
                        toPixels(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y))});
            break;
        case SDL_MOUSEMOTION:
            if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
            in.pointer(
                {PointerEvent::Type::Move, toPixels(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y))});
            break;
        case SDL_MOUSEWHEEL: {
            if (ev.wheel.which == SDL_TOUCH_MOUSEID) break;
            float dy = ev.wheel.preciseY;
            if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
            PointerEvent pe{PointerEvent::Type::Wheel, in.pointerPosition()};
            pe.wheel = dy;
            in.pointer(pe);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            // With multi-touch off only the first finger down counts until it lifts.
            if (!engine_.multiTouch()) {
                if (ev.type == SDL_FINGERDOWN) {
                    if (fingerDown_) break;
                    fingerDown_ = true;
                    finger_ = ev.tfinger.fingerId;
                } else if (!fingerDown_ || ev.tfinger.fingerId != finger_) {
                    break;
                }
                if (ev.type == SDL_FINGERUP) fingerDown_ = false;
            }
            Vec2 out = outputSize();
            auto type = ev.type == SDL_FINGERDOWN ? PointerEvent::Type::Down
                        : ev.type == SDL_FINGERUP ? PointerEvent::Type::Up
                                                  : PointerEvent::Type::Move;
            in.pointer({type, {ev.tfinger.x * out.x, ev.tfinger.y * out.y}});
            break;
        }
        default: break;
    }
}

void SdlBackend::waitForWork() {
    double interval = engine_.targetFrameRate() > 0 ? 1.0 / engine_.targetFrameRate() : 0;
    double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    double sinceStart = static_cast<double>(SDL_GetPerformanceCounter() - frameStart_) / freq;
    bool pending = engine_.dirty() || engine_.input().hasPending();
    double next = pending ? 0 : engine_.secondsUntilNextWork();
    if (minimised_ && next == 0) next = 0.1;  // nothing is seen: no need for full frame rate
    if (next == 0) {
        // Work to do at once: keep to the target frame rate (vsync usually has already).
        double rest = interval - sinceStart;
        if (rest > 0.0005) SDL_Delay(static_cast<Uint32>(rest * 1000));
        return;
    }
    // Idle: sleep until an event arrives or the next timer is due.
    double wait = next < 0 ? kMaxIdleWaitMs / 1000.0 : std::min(next, kMaxIdleWaitMs / 1000.0);
    wait = std::max(wait, interval - sinceStart);
    SDL_Event ev;
    if (SDL_WaitEventTimeout(&ev, static_cast<int>(std::ceil(wait * 1000)))) handleEvent(ev);
}

bool SdlBackend::frame() {
    if (closed_ || engine_.exitRequested()) return false;
    waitForWork();
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) handleEvent(ev);
    if (closed_) return false;

    Uint64 now = SDL_GetPerformanceCounter();
    double dt = static_cast<double>(now - lastTick_) / static_cast<double>(SDL_GetPerformanceFrequency());
    lastTick_ = now;
    frameStart_ = now;
    step(std::min(dt, kMaxFrameSeconds));
    if (screenshotAsked_) {
        screenshotAsked_ = false;
        takeScreenshot();
    }
    return !closed_ && !engine_.exitRequested();
}

void SdlBackend::step(double dt) { present(!minimised_ && stepEngine(dt)); }

void SdlBackend::present(bool drew) {
    if (!drew) return;
    auto* ui = ui::UiSystem::current();
    if (software_ && ui && !ui->lastFrameFull() && !exposed_) {
        // Only the changed rectangles go to the window (none: the frame changed nothing seen).
        const auto& rects = ui->lastFrameRects();
        if (rects.empty()) return;
        SDL_RenderFlush(renderer_);
        SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    } else {
        SDL_RenderPresent(renderer_);
    }
    exposed_ = false;
    if (presented_++ == 0) startup::mark("first frame presented");
}

SDL_Surface* SdlBackend::capture() {
    // A presented back buffer is undefined on most drivers: draw the scene again, read it, show it.
    renderNow();
    Vec2 size = outputSize();
    int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (out && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out->pixels, out->pitch) != 0) {
        SDL_FreeSurface(out);
        out = nullptr;
    }
    present(true);
    return out;
}

void SdlBackend::takeScreenshot() {
    std::time_t t = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&t));
    std::string dir = config_.screenshotDir.empty() ? "." : config_.screenshotDir;
    std::string path = dir + "/screenshot-" + stamp + ".png";
    if (screenshot(path, 1)) Log::info("screenshot saved to " + path);
}

}  // namespace eng
