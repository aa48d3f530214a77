// Texture scaling throughput, megapixels of output per second ("Mpx/s"): our processor scaler with
// one thread and with all, beside SDL's own stretchers (SDL_SoftStretchLinear for bilinear,
// SDL_SoftStretch for nearest) and stb's resize (triangle filter, the closest to bilinear) as
// baselines, for 256 -> 512 and 1024 -> 300. BM_Picture: the same on one of the game's pictures.
// BM_Threads: 512 -> 1024 by thread count, to see where more threads stop paying (memory
// bandwidth). Every rate is of wall-clock time, baselines too, so they compare like for like. On a
// busy machine compare medians of interleaved runs:
//   bench_texture_scale --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
//                       --benchmark_report_aggregates_only=true
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/image_codec.h"
#include "engine/assets/texture_scale.h"

#if __has_include(<stb/stb_image_resize.h>)
#define WS_HAVE_STB 1
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
#endif

namespace {

using eng::texscale::Filter;

std::vector<std::uint32_t> picture(int w, int h) {
    std::vector<std::uint32_t> px(static_cast<size_t>(w) * h);
    std::uint32_t s = 12345;
    for (auto& p : px) {
        s = s * 1664525u + 1013904223u;
        p = s;
    }
    return px;
}

void rate(benchmark::State& state, int dw, int dh) {
    state.counters["Mpx/s"] =
        benchmark::Counter(static_cast<double>(dw) * dh * 1e-6 * state.iterations(), benchmark::Counter::kIsRate);
}

// Args: source side, destination side, filter (0 nearest, 1 bilinear), threads (0 = all).
void BM_Ours(benchmark::State& state) {
    int sw = static_cast<int>(state.range(0)), dw = static_cast<int>(state.range(1));
    Filter f = state.range(2) ? Filter::Bilinear : Filter::Nearest;
    int threads = static_cast<int>(state.range(3));
    auto src = picture(sw, sw);
    std::vector<std::uint32_t> dst(static_cast<size_t>(dw) * dw);
    for (auto _ : state) {
        eng::texscale::scale({src.data(), sw, sw}, {dst.data(), dw, dw}, f, {.threads = threads});
        benchmark::DoNotOptimize(dst.data());
    }
    rate(state, dw, dw);
    int used = threads > 0 ? std::min(threads, dw) : eng::texscale::autoThreads(dw, dw);
    state.SetLabel(std::to_string(used) + (used == 1 ? " thread" : " threads") + (threads == 0 ? " (auto)" : ""));
}

void BM_SDL(benchmark::State& state) {
    int sw = static_cast<int>(state.range(0)), dw = static_cast<int>(state.range(1));
    bool linear = state.range(2) != 0;
    auto px = picture(sw, sw);
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), sw, sw, 32, sw * 4, SDL_PIXELFORMAT_RGBA32);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, dw, dw, 32, SDL_PIXELFORMAT_RGBA32);
    for (auto _ : state) {
        if (linear)
            SDL_SoftStretchLinear(src, nullptr, dst, nullptr);
        else
            SDL_SoftStretch(src, nullptr, dst, nullptr);
        benchmark::DoNotOptimize(dst->pixels);
    }
    rate(state, dw, dw);
    state.SetLabel(linear ? "SDL_SoftStretchLinear" : "SDL_SoftStretch");
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}

#ifdef WS_HAVE_STB
void BM_Stb(benchmark::State& state) {
    int sw = static_cast<int>(state.range(0)), dw = static_cast<int>(state.range(1));
    auto src = picture(sw, sw);
    std::vector<std::uint32_t> dst(static_cast<size_t>(dw) * dw);
    for (auto _ : state) {
        stbir_resize_uint8_generic(reinterpret_cast<const unsigned char*>(src.data()), sw, sw, 0,
                                   reinterpret_cast<unsigned char*>(dst.data()), dw, dw, 0, 4, STBIR_ALPHA_CHANNEL_NONE,
                                   0, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
        benchmark::DoNotOptimize(dst.data());
    }
    rate(state, dw, dw);
    state.SetLabel("stb_image_resize, triangle");
}
#endif

void sizes(benchmark::internal::Benchmark* b, bool withThreads) {
    for (auto [s, d] : {std::pair{256, 512}, std::pair{1024, 300}})
        for (int f : {0, 1}) {
            if (withThreads) {
                b->Args({s, d, f, 1});
                b->Args({s, d, f, 0});
                b->Args({s, d, f, eng::texscale::defaultThreads()});
            } else {
                b->Args({s, d, f});
            }
        }
}

BENCHMARK(BM_Ours)->Apply([](auto* b) { sizes(b, true); }) -> Unit(benchmark::kMicrosecond) -> UseRealTime();
BENCHMARK(BM_SDL)->Apply([](auto* b) { sizes(b, false); }) -> Unit(benchmark::kMicrosecond) -> UseRealTime();
#ifdef WS_HAVE_STB
BENCHMARK(BM_Stb)->Args({256, 512})->Args({1024, 300})->Unit(benchmark::kMicrosecond)->UseRealTime();
#endif

// One of the game's own pictures (512 x 512: flat areas and smooth gradients, where many blends land
// on halves, unlike noise), bilinear on one thread, ours beside SDL_SoftStretchLinear. Args:
// destination side (1024 enlarges, 150 shrinks by the 1024 -> 300 ratio), 0 ours / 1 SDL.
void BM_Picture(benchmark::State& state) {
    const int dw = static_cast<int>(state.range(0));
    std::string err;
    SDL_Surface* src = eng::image::load(std::string(WS_SOURCE_DIR) + "/content/Pictures/Levels/fire_2.png", &err);
    if (!src) {
        state.SkipWithError(err.c_str());
        return;
    }
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, dw, dw, 32, SDL_PIXELFORMAT_RGBA32);
    const eng::texscale::ConstPixelsRef in{static_cast<const std::uint32_t*>(src->pixels), src->w, src->h,
                                           src->pitch / 4};
    const eng::texscale::PixelsRef out{static_cast<std::uint32_t*>(dst->pixels), dw, dw, dst->pitch / 4};
    for (auto _ : state) {
        if (state.range(1))
            SDL_SoftStretchLinear(src, nullptr, dst, nullptr);
        else
            eng::texscale::scale(in, out, Filter::Bilinear, {.threads = 1});
        benchmark::DoNotOptimize(dst->pixels);
    }
    rate(state, dw, dw);
    state.SetLabel(state.range(1) ? "SDL_SoftStretchLinear" : "ours, 1 thread");
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}
BENCHMARK(BM_Picture)
    ->Args({1024, 0})
    ->Args({1024, 1})
    ->Args({150, 0})
    ->Args({150, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// 1024 x 1024 outputs by thread count, with the memory traffic it implies ("GB/s": the source read
// once and the destination written once per scaling), to see whether more threads stop paying for
// want of bandwidth or of work.
void BM_Threads(benchmark::State& state) {
    BM_Ours(state);
    const double sw = static_cast<double>(state.range(0)), dw = static_cast<double>(state.range(1));
    state.counters["GB/s"] =
        benchmark::Counter((sw * sw + dw * dw) * 4e-9 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Threads)
    ->Apply([](auto* b) {
        int all = eng::texscale::defaultThreads();
        for (int f : {0, 1}) {
            for (int t : {1, 2, 4, 6, 8, 12})
                if (t < all) b->Args({512, 1024, f, t});
            b->Args({512, 1024, f, all});
        }
    }) -> Unit(benchmark::kMicrosecond) -> UseRealTime();

}  // namespace
