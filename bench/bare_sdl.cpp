// Baseline for start-up: the least an SDL program does to show one frame. With --headless it draws
// on an off-screen surface through the software renderer, as wordsight --headless does; otherwise
// it opens a window with the same flags as the game. --print-present writes the CLOCK_REALTIME
// nanoseconds just after the first present to stdout, for timing start-up to that frame, and the
// main thread's processor time until then.
// --quads N --seconds S keeps a window redrawing N alpha-blended 128 x 128 quads at 60 frames a
// second for S seconds: what an animated screen costs a plain SDL program (bench/window_cpu.py).
#include <SDL.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    bool headless = false, printPresent = false;
    int w = 540, h = 960, quads = 0;
    double seconds = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) {
            headless = true;
        } else if (std::strcmp(argv[i], "--print-present") == 0) {
            printPresent = true;
        } else if (std::strcmp(argv[i], "--quads") == 0 && i + 1 < argc) {
            quads = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2) return 2;
        } else {
            std::fprintf(stderr,
                         "usage: bare_sdl [--headless] [--size WxH] [--print-present] [--quads N --seconds S]\n");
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
        timespec ts{}, cpu{};
        clock_gettime(CLOCK_REALTIME, &ts);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        std::printf("presented %lld %lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec,
                    static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec);
    }
    if (quads > 0 && seconds > 0) {
        SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormat(0, 128, 128, 32, SDL_PIXELFORMAT_RGBA32);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                static_cast<Uint32*>(pic->pixels)[y * 128 + x] =
                    SDL_MapRGBA(pic->format, static_cast<Uint8>(x * 2), static_cast<Uint8>(y * 2), 200,
                                static_cast<Uint8>((x + y) % 256));
        SDL_Texture* t = SDL_CreateTextureFromSurface(r, pic);
        SDL_FreeSurface(pic);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        Uint64 freq = SDL_GetPerformanceFrequency(), start = SDL_GetPerformanceCounter();
        for (long frame = 0;; ++frame) {
            double now = static_cast<double>(SDL_GetPerformanceCounter() - start) / static_cast<double>(freq);
            if (now >= seconds) break;
            SDL_Event ev;
            while (SDL_PollEvent(&ev)) {
            }
            SDL_SetRenderDrawColor(r, 32, 44, 78, 255);
            SDL_RenderClear(r);
            for (int q = 0; q < quads; ++q) {
                SDL_Rect d{(q * 97 + static_cast<int>(frame)) % (w - 128), (q * 53) % (h - 128), 128, 128};
                SDL_RenderCopy(r, t, nullptr, &d);
            }
            SDL_RenderPresent(r);
            double next = static_cast<double>(frame + 1) / 60.0;
            double after = static_cast<double>(SDL_GetPerformanceCounter() - start) / static_cast<double>(freq);
            if (next > after) SDL_Delay(static_cast<Uint32>((next - after) * 1000));
        }
        SDL_DestroyTexture(t);
    }
    SDL_DestroyRenderer(r);
    if (surface) SDL_FreeSurface(surface);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
