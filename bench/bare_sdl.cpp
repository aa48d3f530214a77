// Baseline for start-up: the least an SDL program does to show one frame. With --headless it draws
// on an off-screen surface through the software renderer, as wordsight --headless does; otherwise
// it opens a window with the same flags as the game. --print-present writes the CLOCK_REALTIME
// nanoseconds just after the first present to stdout, for timing start-up to that frame.
#include <SDL.h>
#include <time.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    bool headless = false, printPresent = false;
    int w = 540, h = 960;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) {
            headless = true;
        } else if (std::strcmp(argv[i], "--print-present") == 0) {
            printPresent = true;
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2) return 2;
        } else {
            std::fprintf(stderr, "usage: bare_sdl [--headless] [--size WxH] [--print-present]\n");
            return 2;
        }
    }
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* r = nullptr;
    if (headless) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        r = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    } else {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
        window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (window) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (window && !r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!r) {
        std::fprintf(stderr, "bare_sdl: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetRenderDrawColor(r, 32, 44, 78, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
    if (printPresent) {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        std::printf("presented %lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
    }
    SDL_DestroyRenderer(r);
    if (surface) SDL_FreeSurface(surface);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
