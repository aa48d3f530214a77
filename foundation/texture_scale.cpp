/*
 * Resizes textures along two separate paths and logs a failure with the texture's name. Point and
 * Bilinear go through ThreadedScale to the engine's processor scaler. The graphics path, gpuScale,
 * draws the pixels into a render target of the new size and reads them back into a surface, which
 * scaled wraps in a new texture and scale puts into the existing one.
 */
#include "foundation/texture_scale.h"

#include "engine/assets/texture_scale.h"
#include "engine/core/log.h"
#include "engine/ui/ui_system.h"

namespace com::Tarvix::Common {

namespace {

void logFailure(const eng::Texture& tex, const std::string& why) {
    eng::Log::error("[TextureScale] '" + tex.name() + "' not scaled: " + why);
}

}  // namespace

bool TextureScale::Point(eng::Texture& tex, int newWidth, int newHeight) {
    return ThreadedScale(tex, newWidth, newHeight, false);
}

bool TextureScale::Bilinear(eng::Texture& tex, int newWidth, int newHeight) {
    return ThreadedScale(tex, newWidth, newHeight, true);
}

bool TextureScale::ThreadedScale(eng::Texture& tex, int newWidth, int newHeight, bool useBilinear) {
    std::string error;
    bool ok = eng::texscale::scaleInPlace(
        tex, newWidth, newHeight, useBilinear ? eng::texscale::Filter::Bilinear : eng::texscale::Filter::Nearest,
        {.threads = eng::texscale::defaultThreads()}, &error);
    if (!ok) logFailure(tex, error);
    return ok;
}

// Returns a new surface that the caller takes over, or nullptr with the reason in `error`; logging
// is left to the callers, which know the texture's role.
SDL_Surface* TextureScale::gpuScale(const eng::Texture& src, int width, int height, FilterMode mode,
                                    SDL_Renderer* renderer, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "the new size must be at least 1 x 1";
        return nullptr;
    }
    SDL_Surface* pixels = src.surface();
    if (!pixels) {
        error = "the texture has no pixels";
        return nullptr;
    }
    // Without a renderer of our own a software one draws into a surface made for the call.
    SDL_Surface* canvas = nullptr;
    // Set only when the renderer is made here, so cleanup never destroys one that belongs to the
    // caller or the UI.
    SDL_Renderer* own = nullptr;
    if (!renderer) {
        if (auto* ui = eng::ui::UiSystem::current(); ui && ui->renderer()) renderer = ui->renderer()->sdl();
    }
    if (!renderer) {
        canvas = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
        own = canvas ? SDL_CreateSoftwareRenderer(canvas) : nullptr;
        renderer = own;
    }
    SDL_Surface* out = nullptr;
    SDL_Texture* target = nullptr;
    SDL_Texture* source = nullptr;
    // Remembered because a borrowed renderer may be in the middle of drawing to another target,
    // which must be put back afterwards.
    SDL_Texture* previous = renderer ? SDL_GetRenderTarget(renderer) : nullptr;
    // Single exit for success and failure once resources may exist; a null `what` means success
    // and keeps `out`.
    auto done = [&](const char* what) {
        // The SDL error text is read before the cleanup calls below, since they could replace it.
        if (what) error = std::string(what) + ": " + SDL_GetError();
        if (renderer) SDL_SetRenderTarget(renderer, previous);
        // Textures go before their renderer, because destroying a renderer also frees its
        // textures, and the software renderer goes before the canvas it draws into.
        if (source) SDL_DestroyTexture(source);
        if (target) SDL_DestroyTexture(target);
        if (own) SDL_DestroyRenderer(own);
        if (canvas) SDL_FreeSurface(canvas);
        if (what && out) {
            SDL_FreeSurface(out);
            out = nullptr;
        }
        return out;
    };
    if (!renderer) return done("no renderer");
    target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!target) return done("no render target");
    source = SDL_CreateTextureFromSurface(renderer, pixels);
    if (!source) return done("upload failed");
    // Trilinear is sampled the same as Bilinear here: only Point picks nearest-pixel.
    SDL_SetTextureScaleMode(source, mode == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    // Copied as it is: blending over the transparent clear would darken half-transparent pixels.
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    if (SDL_SetRenderTarget(renderer, target) != 0) return done("render target refused");
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, source, nullptr, nullptr);
    out = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out) return done("out of memory");
    // Reads from the current render target, so this must come before `done` restores the previous
    // one.
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out->pixels, out->pitch) != 0)
        return done("read-back failed");
    return done(nullptr);
}

std::shared_ptr<eng::Texture> TextureScale::scaled(const eng::Texture& src, int width, int height, FilterMode mode,
                                                   SDL_Renderer* renderer) {
    std::string error;
    SDL_Surface* s = gpuScale(src, width, height, mode, renderer, error);
    if (!s) {
        logFailure(src, error);
        return nullptr;
    }
    return std::make_shared<eng::Texture>(s, src.name());
}

bool TextureScale::scale(eng::Texture& tex, int width, int height, FilterMode mode, SDL_Renderer* renderer) {
    std::string error;
    SDL_Surface* s = gpuScale(tex, width, height, mode, renderer, error);
    if (!s) {
        logFailure(tex, error);
        return false;
    }
    // Reached only with a finished surface, so a failed scaling leaves the texture as it was.
    tex.replaceSurface(s);
    return true;
}

}  // namespace com::Tarvix::Common
