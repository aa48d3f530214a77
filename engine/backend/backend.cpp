/*
 * Tracks the current backend, drives engine frames through it and turns captured frames into PNG
 * files. App picks the headless or the window backend and loops over its frames, while stepEngine
 * reports whether a step produced anything to present. Screenshots go from the current backend's
 * capture through optional scaling to the encoder, with each surface freed by the function that
 * obtained it.
 */
#include "engine/backend/backend.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/assets/image_codec.h"
#include "engine/backend/headless_backend.h"
#include "engine/backend/sdl_backend.h"
#include "engine/backend/startup_trace.h"
#include "engine/core/log.h"
#include "engine/ui/ui_system.h"

namespace eng {
namespace {

Backend* g_current = nullptr;

}  // namespace

// Remembers the backend it displaces, so that destroying backends in reverse order of creation
// makes the earlier one current again.
Backend::Backend(Engine& e) : engine_(e), previous_(g_current) { g_current = this; }

Backend::~Backend() {
    if (g_current == this) g_current = previous_;
}

Backend* Backend::current() { return g_current; }

void Backend::advance(double seconds) {
    constexpr double kFrame = 1.0 / 60.0;
    double done = 0;
    // The tolerance stops rounding in the sum from causing an extra, nearly empty step. Advancing
    // 0.02 s takes one step of 1/60 and one of about 0.0033.
    while (done + 1e-9 < seconds) {
        double dt = std::min(kFrame, seconds - done);
        step(dt);
        done += dt;
    }
}

bool Backend::stepEngine(double dt) {
    auto* ui = ui::UiSystem::current();
    std::uint64_t before = ui ? ui->framesRendered() : 0;
    bool wasDirty = engine_.dirty();
    engine_.step(dt);
    // A UI system created or replaced during the step counts as drawn, because the old frame
    // counter says nothing about the new one.
    if (auto* after = ui::UiSystem::current()) return after != ui || after->framesRendered() != before;
    // No UI drawing: paint the empty frame once so a window never shows stale memory.
    if (wasDirty || engine_.dirty()) {
        SDL_Renderer* r = renderer();
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        // Without this the next idle step would clear and present the same black frame again.
        engine_.clearDirty();
        return true;
    }
    return false;
}

void Backend::renderNow() {
    if (auto* ui = ui::UiSystem::current()) {
        ui->render();
        return;
    }
    SDL_Renderer* r = renderer();
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
}

// --- App ---

App::App(Engine& e, BackendConfig config) : config_(std::move(config)) {
    if (config_.headless) {
        backend_ = HeadlessBackend::create(e, config_.width, config_.height, &error_);
    } else {
        backend_ = SdlBackend::create(e, config_, &error_);
    }
    startup::mark("SDL and backend ready");
}

App::~App() { backend_.reset(); }

// Requires a backend, so check ok() first. Progress is measured by the engine's frame counter and
// not by loop turns; a negative maxFrames means no limit.
long App::run(long maxFrames, const std::function<bool()>& beforeFrame) {
    auto start = backend_->engine().time().frameCount;
    auto ran = [&] { return static_cast<long>(backend_->engine().time().frameCount - start); };
    while (maxFrames < 0 || ran() < maxFrames) {
        if (beforeFrame && !beforeFrame()) break;
        if (!backend_->frame()) break;
    }
    return ran();
}

// --- screenshots ---

SDL_Surface* scaleSurface(SDL_Surface* src, float scale) {
    // Written as a negated comparison so that NaN is refused along with zero and negative scales.
    if (!src || !(scale > 0)) return nullptr;
    SDL_Surface* in =
        src->format->format == SDL_PIXELFORMAT_RGBA32 ? src : SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGBA32, 0);
    if (!in) return nullptr;
    int w = std::max(1, static_cast<int>(std::lround(in->w * static_cast<double>(scale))));
    int h = std::max(1, static_cast<int>(std::lround(in->h * static_cast<double>(scale))));
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (out) {
        // Rows are addressed by pitch, since a surface may pad its rows beyond width * 4 bytes.
        auto srcRow = [&](int y) { return static_cast<const Uint8*>(in->pixels) + static_cast<size_t>(y) * in->pitch; };
        auto dstRow = [&](int y) { return static_cast<Uint8*>(out->pixels) + static_cast<size_t>(y) * out->pitch; };
        if (w < in->w || h < in->h) {
            // Shrinking: each output pixel is the mean of the source pixels it covers, so thin
            // lines and text do not vanish the way they do with nearest-pixel sampling.
            for (int y = 0; y < h; ++y) {
                // Integer bounds divide the source without gaps. Shrinking 10 rows to 4, output
                // row 1 covers source rows 2 to 4 (10/4 = 2, 20/4 = 5 exclusive). The max
                // guarantees at least one row, so the divisor below is not zero.
                int y0 = static_cast<int>(static_cast<long long>(y) * in->h / h);
                int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * in->h / h));
                for (int x = 0; x < w; ++x) {
                    int x0 = static_cast<int>(static_cast<long long>(x) * in->w / w);
                    int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * in->w / w));
                    unsigned sum[4] = {0, 0, 0, 0};
                    for (int sy = y0; sy < y1; ++sy) {
                        const Uint8* p = srcRow(sy) + x0 * 4;
                        for (int sx = x0; sx < x1; ++sx, p += 4)
                            for (int k = 0; k < 4; ++k) sum[k] += p[k];
                    }
                    unsigned n = static_cast<unsigned>((y1 - y0) * (x1 - x0));
                    Uint8* d = dstRow(y) + x * 4;
                    // Adding n / 2 rounds to nearest: a sum of 11 over 4 pixels gives 3, where
                    // plain division would give 2.
                    for (int k = 0; k < 4; ++k) d[k] = static_cast<Uint8>((sum[k] + n / 2) / n);
                }
            }
        } else {
            for (int y = 0; y < h; ++y) {
                const Uint8* s = srcRow(static_cast<int>(static_cast<long long>(y) * in->h / h));
                Uint8* d = dstRow(y);
                // The division must come before the * 4 so that the offset lands on a whole pixel.
                // Enlarging 4 pixels to 8, output x = 5 reads source pixel 5 * 4 / 8 = 2, at byte
                // 8.
                for (int x = 0; x < w; ++x) std::copy_n(s + static_cast<long long>(x) * in->w / w * 4, 4, d + x * 4);
            }
        }
    }
    // Only the converted copy is freed; the caller keeps ownership of src.
    if (in != src) SDL_FreeSurface(in);
    return out;
}

bool screenshot(const std::string& path, float scale) {
    Backend* b = Backend::current();
    if (!b) {
        Log::error("screenshot: nothing is being drawn");
        return false;
    }
    if (!(scale > 0) || scale > 16) {
        Log::error("screenshot: scale must be above 0 and at most 16");
        return false;
    }
    SDL_Surface* shot = b->capture();
    if (!shot) {
        Log::error(std::string("screenshot: cannot read the frame: ") + SDL_GetError());
        return false;
    }
    SDL_Surface* scaled = scale == 1 ? shot : scaleSurface(shot, scale);
    // This text stands when scaling fails, because savePng is then not called.
    std::string why = "cannot scale the picture";
    bool ok = scaled && image::savePng(scaled, path, &why);
    if (!ok) Log::error("screenshot: cannot write " + path + ": " + why);
    // At scale 1 both pointers name the same surface, which must be freed only once.
    if (scaled && scaled != shot) SDL_FreeSurface(scaled);
    SDL_FreeSurface(shot);
    return ok;
}

}  // namespace eng
