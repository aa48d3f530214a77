#include "engine/assets/texture_scale.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <latch>
#include <system_error>
#include <thread>

#include "engine/assets/texture.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng::texscale {

namespace {

// Everything one scaling needs, built by the caller and only read by its workers.
struct Job {
    const std::uint32_t* src;
    int sw, sh, sstride;
    std::uint32_t* dst;
    int dw, dh, dstride;
    Filter filter;
    // Per destination column: source columns and the weight between them.
    std::vector<int> col0, col1;
    std::vector<float> fx;
};

void nearestRows(const Job& j, int start, int end) {
    // ratio = source / new, in float as the sampling rule has it.
    const float ratioY = static_cast<float>(j.sh) / static_cast<float>(j.dh);
    for (int y = start; y < end; ++y) {
        int sy = std::min(static_cast<int>(ratioY * static_cast<float>(y)), j.sh - 1);
        const std::uint32_t* row = j.src + static_cast<size_t>(sy) * j.sstride;
        std::uint32_t* out = j.dst + static_cast<size_t>(y) * j.dstride;
        const int* cols = j.col0.data();
        for (int x = 0; x < j.dw; ++x) out[x] = row[cols[x]];
    }
}

#if defined(__SSE2__)
// byte / 255 as a float, exactly: the product in double rounds to the same float as the float
// division for every byte (c / 255 is never near a float rounding midpoint), at a fraction of the
// cost of dividing.
inline __m128 unpack(std::uint32_t p) {
    const __m128i zero = _mm_setzero_si128();
    __m128i v = _mm_cvtsi32_si128(static_cast<int>(p));
    v = _mm_unpacklo_epi8(v, zero);
    v = _mm_unpacklo_epi16(v, zero);
    const __m128d k = _mm_set1_pd(1.0 / 255.0);
    __m128 lo = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(v), k));
    __m128 hi = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(v, 0xEE)), k));
    return _mm_movelh_ps(lo, hi);
}
inline std::uint32_t pack(__m128 v) {
    __m128i i = _mm_cvtps_epi32(_mm_mul_ps(v, _mm_set1_ps(255.f)));  // nearest, ties to even
    i = _mm_packs_epi32(i, i);
    i = _mm_packus_epi16(i, i);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(i));
}
#endif

// One source row blended along x for every destination column: 4 floats per column.
void horizontal(const Job& j, int sy, float* out) {
    const std::uint32_t* row = j.src + static_cast<size_t>(sy) * j.sstride;
#if defined(__SSE2__)
    // Enlarging, neighbouring columns sample the same pair: it is converted once.
    int last = -1;
    __m128 a = _mm_setzero_ps(), d = _mm_setzero_ps();
    for (int x = 0; x < j.dw; ++x) {
        if (j.col0[x] != last) {
            last = j.col0[x];
            a = unpack(row[last]);
            d = _mm_sub_ps(unpack(row[j.col1[x]]), a);
        }
        _mm_storeu_ps(out + 4 * x, _mm_add_ps(a, _mm_mul_ps(d, _mm_set1_ps(j.fx[x]))));
    }
#else
    for (int x = 0; x < j.dw; ++x) {
        const auto* a = reinterpret_cast<const std::uint8_t*>(&row[j.col0[x]]);
        const auto* b = reinterpret_cast<const std::uint8_t*>(&row[j.col1[x]]);
        for (int c = 0; c < 4; ++c) {
            float fa = a[c] / 255.f, fb = b[c] / 255.f;
            out[4 * x + c] = fa + (fb - fa) * j.fx[x];
        }
    }
#endif
}

void vertical(const Job& j, const float* top, const float* bottom, float fy, std::uint32_t* out) {
#if defined(__SSE2__)
    const __m128 f = _mm_set1_ps(fy);
    for (int x = 0; x < j.dw; ++x) {
        __m128 t = _mm_loadu_ps(top + 4 * x);
        __m128 b = _mm_loadu_ps(bottom + 4 * x);
        out[x] = pack(_mm_add_ps(t, _mm_mul_ps(_mm_sub_ps(b, t), f)));
    }
#else
    for (int x = 0; x < j.dw; ++x) {
        std::uint8_t px[4];
        for (int c = 0; c < 4; ++c) {
            float t = top[4 * x + c], b = bottom[4 * x + c];
            float v = std::nearbyint((t + (b - t) * fy) * 255.f);
            px[c] = static_cast<std::uint8_t>(std::clamp(v, 0.f, 255.f));
        }
        std::memcpy(&out[x], px, 4);
    }
#endif
}

void bilinearRows(const Job& j, int start, int end) {
    const float ratioY = 1.f / (static_cast<float>(j.dh) / static_cast<float>(j.sh - 1));
    // The two source rows last blended along x; consecutive destination rows often share them.
    std::vector<float> bufA(static_cast<size_t>(j.dw) * 4), bufB(bufA.size());
    float* rows[2] = {bufA.data(), bufB.data()};
    int rowOf[2] = {-1, -1};
    auto fetch = [&](int sy, int keep) -> const float* {
        for (int k = 0; k < 2; ++k)
            if (rowOf[k] == sy) return rows[k];
        int slot = (rowOf[0] == keep) ? 1 : 0;
        horizontal(j, sy, rows[slot]);
        rowOf[slot] = sy;
        return rows[slot];
    };
    for (int y = start; y < end; ++y) {
        float fyPos = static_cast<float>(y) * ratioY;
        int y0 = std::min(static_cast<int>(std::floor(fyPos)), j.sh - 1);
        int y1 = std::min(y0 + 1, j.sh - 1);
        float fy = fyPos - static_cast<float>(y0);
        const float* top = fetch(y0, y1);
        const float* bottom = fetch(y1, y0);
        vertical(j, top, bottom, fy, j.dst + static_cast<size_t>(y) * j.dstride);
    }
}

void runSlice(const Job& j, RowSlice s) {
    if (j.filter == Filter::Nearest)
        nearestRows(j, s.start, s.end);
    else
        bilinearRows(j, s.start, s.end);
}

bool fail(std::string* error, const char* what) {
    if (error) *error = what;
    return false;
}

}  // namespace

int defaultThreads() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

int autoThreads(int w, int h) {
    long long px = static_cast<long long>(std::max(w, 0)) * std::max(h, 0);
    return static_cast<int>(std::clamp<long long>(px / 65536, 1, defaultThreads()));
}

std::vector<RowSlice> rowSlices(int newHeight, int threads) {
    std::vector<RowSlice> out;
    if (newHeight <= 0) return out;
    int cores = std::clamp(threads, 1, newHeight);
    if (cores < 2) return {{0, newHeight}};
    int slice = newHeight / cores;
    for (int i = 0; i < cores - 1; ++i) out.push_back({i * slice, (i + 1) * slice});
    out.push_back({(cores - 1) * slice, newHeight});
    return out;
}

bool scale(ConstPixelsRef src, PixelsRef dst, Filter filter, Options opt, std::string* error) {
    if (!src.pixels || src.w <= 0 || src.h <= 0) return fail(error, "the source has no pixels");
    if (!dst.pixels || dst.w <= 0 || dst.h <= 0) return fail(error, "the new size must be at least 1 x 1");
    Job j{src.pixels, src.w, src.h, src.stride > 0 ? src.stride : src.w,
          dst.pixels, dst.w, dst.h, dst.stride > 0 ? dst.stride : dst.w,
          filter,     {},    {},    {}};
    if (j.sstride < j.sw || j.dstride < j.dw) return fail(error, "a row stride is shorter than the row");

    j.col0.resize(j.dw);
    if (filter == Filter::Nearest) {
        const float ratioX = static_cast<float>(j.sw) / static_cast<float>(j.dw);
        for (int x = 0; x < j.dw; ++x) j.col0[x] = std::min(static_cast<int>(ratioX * static_cast<float>(x)), j.sw - 1);
    } else {
        // With one source column the ratio is 1 / infinity = 0: every column samples column 0.
        const float ratioX = 1.f / (static_cast<float>(j.dw) / static_cast<float>(j.sw - 1));
        j.col1.resize(j.dw);
        j.fx.resize(j.dw);
        for (int x = 0; x < j.dw; ++x) {
            float pos = static_cast<float>(x) * ratioX;
            int x0 = std::min(static_cast<int>(std::floor(pos)), j.sw - 1);
            j.col0[x] = x0;
            j.col1[x] = std::min(x0 + 1, j.sw - 1);
            j.fx[x] = pos - static_cast<float>(x0);
        }
    }

    int threads = opt.threads > 0 ? opt.threads : autoThreads(j.dw, j.dh);
    auto slices = rowSlices(j.dh, threads);
    if (slices.size() < 2) {
        runSlice(j, slices.front());
        return true;
    }
    // Workers take the first slices, the caller the last; the caller then waits for the latch.
    std::latch done(static_cast<std::ptrdiff_t>(slices.size() - 1));
    std::vector<std::thread> workers;
    workers.reserve(slices.size() - 1);
    for (size_t i = 0; i + 1 < slices.size(); ++i) {
        try {
            workers.emplace_back([&j, &done, s = slices[i]] {
                runSlice(j, s);
                done.count_down();
            });
        } catch (const std::system_error&) {
            // No thread to be had: this slice runs here.
            runSlice(j, slices[i]);
            done.count_down();
        }
    }
    runSlice(j, slices.back());
    done.wait();
    for (auto& t : workers) t.join();
    return true;
}

std::vector<std::uint32_t> scale(ConstPixelsRef src, int newWidth, int newHeight, Filter filter, Options opt,
                                 std::string* error) {
    if (newWidth <= 0 || newHeight <= 0) {
        fail(error, "the new size must be at least 1 x 1");
        return {};
    }
    std::vector<std::uint32_t> out(static_cast<size_t>(newWidth) * newHeight);
    if (!scale(src, PixelsRef{out.data(), newWidth, newHeight, newWidth}, filter, opt, error)) return {};
    return out;
}

namespace {

// The texture's pixels scaled into a new RGBA32 surface (nullptr on error).
SDL_Surface* scaledSurface(const Texture& tex, int newWidth, int newHeight, Filter filter, Options opt,
                           std::string* error) {
    if (newWidth <= 0 || newHeight <= 0) {
        fail(error, "the new size must be at least 1 x 1");
        return nullptr;
    }
    SDL_Surface* s = tex.surface();
    if (!s || !s->pixels || s->format->BytesPerPixel != 4) {
        fail(error, "the texture has no readable pixels");
        return nullptr;
    }
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, newWidth, newHeight, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out) {
        if (error) *error = std::string("out of memory: ") + SDL_GetError();
        return nullptr;
    }
    bool ok = scale(ConstPixelsRef{static_cast<const std::uint32_t*>(s->pixels), s->w, s->h, s->pitch / 4},
                    PixelsRef{static_cast<std::uint32_t*>(out->pixels), newWidth, newHeight, out->pitch / 4}, filter,
                    opt, error);
    if (!ok) {
        SDL_FreeSurface(out);
        return nullptr;
    }
    return out;
}

}  // namespace

std::shared_ptr<Texture> scaled(const Texture& src, int newWidth, int newHeight, Filter filter, Options opt,
                                std::string* error) {
    SDL_Surface* s = scaledSurface(src, newWidth, newHeight, filter, opt, error);
    return s ? std::make_shared<Texture>(s, src.name()) : nullptr;
}

bool scaleInPlace(Texture& tex, int newWidth, int newHeight, Filter filter, Options opt, std::string* error) {
    SDL_Surface* s = scaledSurface(tex, newWidth, newHeight, filter, opt, error);
    if (!s) return false;
    tex.replaceSurface(s);
    return true;
}

}  // namespace eng::texscale
