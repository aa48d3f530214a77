/*
 * Settles on one SDL renderer for a window by narrowing a wish down to something that can be
 * created. The wish is checked first, then the device nodes, and only then is an accelerated
 * renderer made and its OpenGL string read, because that string exists only once a context does. A
 * rejected or failed candidate gives way to the software renderer, and a last pass tries both
 * kinds again. The reason text is built along the way and ends up in the log or in the caller's
 * error.
 */
#include "engine/backend/renderer_choice.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engine/core/log.h"

namespace eng {
namespace {

bool exists(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0;
}

// Without a DRM device node (or NVIDIA's own), OpenGL on Linux can only rasterise on the
// processor: creating the GL renderer to read its name would cost 70-100 ms of loading llvmpipe.
bool mayHaveGpu() {
#ifdef __linux__
    return exists("/dev/dri") || exists("/dev/nvidiactl") || exists("/dev/nvidia0");
#else
    return true;
#endif
}

// GL_RENDERER of an OpenGL renderer just made (its context is current); empty for other renderers.
std::string glRendererOf(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    // Comparing six characters accepts "opengl" as well as "opengles2"; a name such as
    // "direct3d11" yields an empty string.
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name || std::string_view(info.name).substr(0, 6) != "opengl")
        return {};
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString || !SDL_GL_GetCurrentContext()) return {};
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* s = getString(kGlRenderer);
    // Copied into a std::string because the driver owns the text, and the caller still uses it
    // after destroying the renderer.
    return s ? reinterpret_cast<const char*>(s) : std::string();
}

SDL_Renderer* makeSoftware(SDL_Window* w) {
    // The window's surface must be its own memory (X11: shared memory), not a texture that SDL
    // would push through yet another renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
}

SDL_Renderer* makeAccelerated(SDL_Window* w) {
    return SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
}

std::string rendererName(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(r, &info) == 0 && info.name ? info.name : "unknown";
}

}  // namespace

// Matches substrings of a lower-cased copy, so "GDI Generic" is found as "gdi generic". An empty
// string matches nothing, which keeps accelerated renderers that are not OpenGL.
bool isSoftwareGl(std::string_view glRenderer) {
    std::string s(glRenderer);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader", "gdi generic"})
        if (s.find(soft) != std::string::npos) return true;
    return false;
}

RendererChoice createWindowRenderer(SDL_Window* window, const std::string& wanted) {
    std::string mode = wanted.empty() ? "auto" : wanted;
    std::string source = "the render.renderer setting";
    // A variable that is set but empty counts as unset. The source changes together with the mode
    // so that messages name the right origin.
    if (const char* env = std::getenv("WS_RENDERER"); env && *env) {
        mode = env;
        source = "WS_RENDERER";
    }
    if (mode != "auto" && mode != "software" && mode != "accelerated") {
        Log::warning("renderer: unknown choice '" + mode + "' from " + source +
                     " (auto, software or accelerated); choosing automatically");
        mode = "auto";
    }

    RendererChoice c;
    if (mode == "software") {
        c.renderer = makeSoftware(window);
        c.software = c.renderer != nullptr;
        c.reason = "asked for by " + source;
    } else if (mode == "auto" && !mayHaveGpu()) {
        c.renderer = makeSoftware(window);
        c.software = c.renderer != nullptr;
        c.reason = "no GPU device, so OpenGL would rasterise in software";
    } else {
        c.renderer = makeAccelerated(window);
        if (!c.renderer) {
            // The SDL error is read here, before the software attempt below can overwrite it.
            c.reason = std::string("no accelerated renderer: ") + SDL_GetError();
        } else if (std::string gl = glRendererOf(c.renderer); mode == "auto" && isSoftwareGl(gl)) {
            // Must come before makeSoftware: SDL refuses a second renderer for a window that still
            // has one.
            SDL_DestroyRenderer(c.renderer);
            c.renderer = nullptr;
            c.reason = "OpenGL here is " + gl + ", a software rasteriser";
        } else {
            c.reason = mode == "accelerated" ? "asked for by " + source
                                             : (gl.empty() ? std::string("a GPU is present") : "OpenGL renderer " + gl);
        }
        if (!c.renderer) {
            c.renderer = makeSoftware(window);
            c.software = c.renderer != nullptr;
        }
    }
    // Whatever was asked for, a window that can draw at all beats none.
    if (!c.renderer) {
        c.renderer = makeAccelerated(window);
        if (!c.renderer) c.renderer = makeSoftware(window);
        if (c.renderer) {
            // Either kind may have succeeded here, so the flag comes from the renderer's own name;
            // present code relies on it to choose how frames are shown.
            c.software = rendererName(c.renderer) == "software";
            c.reason += "; that failed, so the one that works";
        } else {
            // Replaces the earlier reason and returns before the log, so a later call that
            // succeeds is still logged.
            c.reason = std::string("no renderer: ") + SDL_GetError();
            return c;
        }
    }
    static bool logged = false;
    if (!logged) {
        logged = true;
        Log::info(std::string("renderer: ") +
                  (c.software ? "software, on the window's surface" : rendererName(c.renderer) + ", accelerated") +
                  " (" + c.reason + ")");
    }
    return c;
}

}  // namespace eng
