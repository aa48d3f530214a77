#pragma once
// Which SDL renderer a window draws with. On a machine whose OpenGL is a software rasteriser
// (Mesa's llvmpipe, softpipe, swrast) SDL's OpenGL renderer shades every pixel on the processor
// at several times the cost of SDL's own software renderer drawing on the window's surface, and
// only the latter can show a part of a frame. A real GPU keeps the accelerated renderer.
#include <SDL.h>

#include <string>
#include <string_view>

namespace eng {

struct RendererChoice {
    SDL_Renderer* renderer = nullptr;
    bool software = false;  // SDL's software renderer on the window's own surface
    std::string reason;     // why, for the log
};

// `wanted` is "auto", "software" or "accelerated" (the "render.renderer" setting); the
// environment variable WS_RENDERER, when set, takes its place. Logs the choice once. The renderer
// is null (and `reason` says why) when none could be made.
RendererChoice createWindowRenderer(SDL_Window* window, const std::string& wanted);

// Whether an OpenGL renderer string (GL_RENDERER) names a software rasteriser.
bool isSoftwareGl(std::string_view glRenderer);

}  // namespace eng
