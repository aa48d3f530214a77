#include "engine/assets/texture_scale.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/assets/texture.h"
#include "engine/core/cpu_features.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace eng::texscale {

namespace {

// Everything one scaling needs, built by the caller and only read by its workers.
struct Job {
    const std::uint32_t* src = nullptr;
    int sw = 0, sh = 0, sstride = 0;
    std::uint32_t* dst = nullptr;
    int dw = 0, dh = 0, dstride = 0;
    Filter filter = Filter::Nearest;
    // Per destination column: source columns and the weight between them.
    std::vector<int> col0, col1;
    std::vector<float> fx;
    std::vector<float> fx4;  // fx repeated for the 4 channels (the wide kernels load it as it lies)
    bool wide = false;       // the AVX2 kernels run (the processor has them)
    // Shrinking with byte shuffles (AVX-512 VBMI): per group of 8 leading columns, the first
    // source column and the byte indices of its pairs' channels in the 32 pixels from there.
    std::vector<int> groupBase;
    std::vector<std::uint8_t> groupIdx;
    // Groups with a column half way between its two samples: where the rows above and below match
    // (flat or vertically smooth pictures) their blends land on halves, so they go the exact way at
    // once rather than fail the fast one.
    std::vector<std::uint8_t> groupHalf;
    std::vector<std::uint32_t> groupMask;  // which of the 32 pixels from the first lie inside the row
    int pairs = 0;  // leading columns whose second sample is the next column (all but clamped ones)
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

// Bilinear, fast and exact. The blends run in byte units (a + (b - a) * fx on the bytes themselves,
// no division by 255), which differs from the fractions' arithmetic by far less than 1/1000 of a
// byte; so both round to the same byte unless the value lies within kTieMargin of a half. Those few
// pixels (exact halves are common when enlarging by whole factors) are worked out again with the
// fractions, exactly as the rule has it.
constexpr float kTieMargin = 1.f / 2048;

// The rule's own arithmetic for one pixel: fractions 0..1, blended along x, then between the rows.
std::uint32_t exactPixel(const Job& j, const std::uint32_t* row0, const std::uint32_t* row1, int x, float fy) {
    const auto* a = reinterpret_cast<const std::uint8_t*>(&row0[j.col0[x]]);
    const auto* b = reinterpret_cast<const std::uint8_t*>(&row0[j.col1[x]]);
    const auto* c = reinterpret_cast<const std::uint8_t*>(&row1[j.col0[x]]);
    const auto* d = reinterpret_cast<const std::uint8_t*>(&row1[j.col1[x]]);
    const float fx = j.fx[x];
#if defined(__SSE2__)
    // The same float operations four channels at a time (IEEE division and rounding to nearest
    // even, as nearbyint in the default mode; the pack saturates as the clamp does).
    auto frac = [](const std::uint8_t* p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        const __m128i zero = _mm_setzero_si128();
        __m128i w = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(v)), zero);
        return _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(w, zero)), _mm_set1_ps(255.f));
    };
    auto lerp = [](__m128 p, __m128 q, __m128 t) { return _mm_add_ps(p, _mm_mul_ps(_mm_sub_ps(q, p), t)); };
    const __m128 tx = _mm_set1_ps(fx);
    __m128 top = lerp(frac(a), frac(b), tx), bottom = lerp(frac(c), frac(d), tx);
    __m128i r = _mm_cvtps_epi32(_mm_mul_ps(lerp(top, bottom, _mm_set1_ps(fy)), _mm_set1_ps(255.f)));
    r = _mm_packs_epi32(r, r);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(r, r)));
#else
    std::uint8_t px[4];
    for (int k = 0; k < 4; ++k) {
        float fa = a[k] / 255.f, fb = b[k] / 255.f, fc = c[k] / 255.f, fd = d[k] / 255.f;
        float top = fa + (fb - fa) * fx, bottom = fc + (fd - fc) * fx;
        float v = std::nearbyint((top + (bottom - top) * fy) * 255.f);
        px[k] = static_cast<std::uint8_t>(std::clamp(v, 0.f, 255.f));
    }
    std::uint32_t out;
    std::memcpy(&out, px, 4);
    return out;
#endif
}

#if defined(__SSE2__)
inline __m128 bytesToFloats(std::uint32_t p) {
    const __m128i zero = _mm_setzero_si128();
    __m128i v = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), zero);
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, zero));
}
#endif

// One source row blended along x for every destination column, in byte units: 4 floats per column.
void horizontal(const Job& j, int sy, float* out) {
    const std::uint32_t* row = j.src + static_cast<size_t>(sy) * j.sstride;
    const int* col0 = j.col0.data();
    const int* col1 = j.col1.data();
    const float* fx = j.fx.data();
#if defined(__SSE2__)
    // Enlarging, neighbouring columns sample the same pair: it is converted once.
    int last = -1;
    __m128 a = _mm_setzero_ps(), d = _mm_setzero_ps();
    for (int x = 0; x < j.dw; ++x) {
        if (col0[x] != last) {
            last = col0[x];
            a = bytesToFloats(row[last]);
            d = _mm_sub_ps(bytesToFloats(row[col1[x]]), a);
        }
        _mm_storeu_ps(out + 4 * x, _mm_add_ps(a, _mm_mul_ps(d, _mm_set1_ps(fx[x]))));
    }
#else
    for (int x = 0; x < j.dw; ++x) {
        const auto* a = reinterpret_cast<const std::uint8_t*>(&row[col0[x]]);
        const auto* b = reinterpret_cast<const std::uint8_t*>(&row[col1[x]]);
        for (int c = 0; c < 4; ++c) {
            float fa = a[c], fb = b[c];
            out[4 * x + c] = fa + (fb - fa) * fx[x];
        }
    }
#endif
}

// Blends two horizontal rows by fy into destination pixels; pixels near a half are redone exactly.
void vertical(const Job& j, const float* top, const float* bottom, int sy0, int sy1, float fy, std::uint32_t* out) {
    const std::uint32_t* row0 = j.src + static_cast<size_t>(sy0) * j.sstride;
    const std::uint32_t* row1 = j.src + static_cast<size_t>(sy1) * j.sstride;
#if defined(__SSE2__)
    const __m128 f = _mm_set1_ps(fy);
    const __m128 nearHalf = _mm_set1_ps(0.5f - kTieMargin);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    int x = 0;
    // Two pixels a round: one 8-byte store, one test for both.
    for (; x + 2 <= j.dw; x += 2) {
        __m128 t0 = _mm_loadu_ps(top + 4 * x), t1 = _mm_loadu_ps(top + 4 * x + 4);
        __m128 v0 = _mm_add_ps(t0, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(bottom + 4 * x), t0), f));
        __m128 v1 = _mm_add_ps(t1, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(bottom + 4 * x + 4), t1), f));
        __m128i r0 = _mm_cvtps_epi32(v0), r1 = _mm_cvtps_epi32(v1);
        __m128 e0 = _mm_and_ps(_mm_sub_ps(v0, _mm_cvtepi32_ps(r0)), absMask);
        __m128 e1 = _mm_and_ps(_mm_sub_ps(v1, _mm_cvtepi32_ps(r1)), absMask);
        __m128i p = _mm_packs_epi32(r0, r1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(p, p));
        int ties = _mm_movemask_ps(_mm_cmpgt_ps(_mm_max_ps(e0, e1), nearHalf));
        if (ties) {
            out[x] = exactPixel(j, row0, row1, x, fy);
            out[x + 1] = exactPixel(j, row0, row1, x + 1, fy);
        }
    }
    for (; x < j.dw; ++x) out[x] = exactPixel(j, row0, row1, x, fy);
#else
    for (int x = 0; x < j.dw; ++x) {
        std::uint8_t px[4];
        bool tie = false;
        for (int c = 0; c < 4; ++c) {
            float t = top[4 * x + c], b = bottom[4 * x + c];
            float v = t + (b - t) * fy;
            float r = std::nearbyint(v);
            if (std::fabs(v - r) > 0.5f - kTieMargin) tie = true;
            px[c] = static_cast<std::uint8_t>(std::clamp(r, 0.f, 255.f));
        }
        std::memcpy(&out[x], px, 4);
        if (tie) out[x] = exactPixel(j, row0, row1, x, fy);
    }
#endif
}

#if defined(__x86_64__) && defined(__GNUC__)
#define WS_TEXSCALE_AVX2 1

// The wide kernels (AVX2 with FMA; AVX-512 for shrinking where the processor has it). Enlarging,
// they blend the fractions themselves in the rule's own order of operations, so every pixel comes
// out exact at once, with no test for a half and nothing redone. A byte's fraction b / 255 is the
// correctly rounded quotient, got from the reciprocal and one correction step with fused
// multiply-adds (exact for all 256 bytes; a test checks it). Nowhere else may a multiply fuse with
// an add (that rounds once where the rule rounds twice), hence no contraction in this part.
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off")

// Columns x and x + 1, each with its right neighbour (col1 = col0 + 1): one 8-byte load per column,
// shuffled to [a0 a1 b0 b1].
__attribute__((target("avx2"))) inline __m128i twoPairs(const std::uint32_t* row, const int* cols) {
    __m128i p = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + cols[0])),
                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + cols[1])));
    return _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 1, 2, 0));
}

// b / 255 for 8 byte values (as 32-bit integers), rounded as the division rounds.
__attribute__((target("avx2,fma"))) inline __m256 fractions8(__m256i b32) {
    const __m256 b = _mm256_cvtepi32_ps(b32);
    const __m256 r = _mm256_set1_ps(1.f / 255.f);
    const __m256 q = _mm256_mul_ps(b, r);
    return _mm256_fmadd_ps(_mm256_fnmadd_ps(q, _mm256_set1_ps(255.f), b), r, q);
}
// Pixels 0-1 (lo) or 2-3 (hi) of four as 8 fractions.
__attribute__((target("avx2,fma"))) inline __m256 lowTwo(__m128i p) { return fractions8(_mm256_cvtepu8_epi32(p)); }
__attribute__((target("avx2,fma"))) inline __m256 highTwo(__m128i p) {
    return fractions8(_mm256_cvtepu8_epi32(_mm_unpackhi_epi64(p, p)));
}
__attribute__((target("avx2,fma"))) inline __m256 lerp8(__m256 a, __m256 b, __m256 t) {
    return _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), t));
}
// One pixel's four fractions, by division (the columns the wide loop leaves).
inline __m128 fractions4(std::uint32_t p) { return _mm_div_ps(bytesToFloats(p), _mm_set1_ps(255.f)); }

__attribute__((target("avx2,fma"))) void horizontalWide(const Job& j, int sy, float* out) {
    const std::uint32_t* row = j.src + static_cast<size_t>(sy) * j.sstride;
    const int* col0 = j.col0.data();
    const int* col1 = j.col1.data();
    const float* fx4 = j.fx4.data();
    int x = 0;
    for (; x + 4 <= j.pairs; x += 4) {
        __m128i p0 = twoPairs(row, col0 + x), p1 = twoPairs(row, col0 + x + 2);
        __m256 f0 = _mm256_loadu_ps(fx4 + 4 * x), f1 = _mm256_loadu_ps(fx4 + 4 * x + 8);
        _mm256_storeu_ps(out + 4 * x, lerp8(lowTwo(p0), highTwo(p0), f0));
        _mm256_storeu_ps(out + 4 * x + 8, lerp8(lowTwo(p1), highTwo(p1), f1));
    }
    for (; x < j.dw; ++x) {
        __m128 a = fractions4(row[col0[x]]);
        __m128 d = _mm_sub_ps(fractions4(row[col1[x]]), a);
        _mm_storeu_ps(out + 4 * x, _mm_add_ps(a, _mm_mul_ps(d, _mm_set1_ps(j.fx[x]))));
    }
}

// Four blended pixels (v0: pixels 0 and 1, v1: 2 and 3, four fractions each) to bytes: times 255,
// rounded to nearest even, saturated as the clamp does.
__attribute__((target("avx2,fma"), always_inline)) inline void storeFour(__m256 v0, __m256 v1, std::uint32_t* out) {
    const __m256 k = _mm256_set1_ps(255.f);
    __m256i r0 = _mm256_cvtps_epi32(_mm256_mul_ps(v0, k)), r1 = _mm256_cvtps_epi32(_mm256_mul_ps(v1, k));
    // Per 128-bit lane: pixels 0 and 2, then 1 and 3; put back in order.
    __m256i p = _mm256_packs_epi32(r0, r1);
    p = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(p, p), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(p));
}

__attribute__((target("avx2,fma"))) void verticalWide(const Job& j, const float* top, const float* bottom, int sy0,
                                                      int sy1, float fy, std::uint32_t* out) {
    const std::uint32_t* row0 = j.src + static_cast<size_t>(sy0) * j.sstride;
    const std::uint32_t* row1 = j.src + static_cast<size_t>(sy1) * j.sstride;
    const __m256 f = _mm256_set1_ps(fy);
    int x = 0;
    for (; x + 4 <= j.dw; x += 4) {
        __m256 t0 = _mm256_loadu_ps(top + 4 * x), t1 = _mm256_loadu_ps(top + 4 * x + 8);
        __m256 v0 = _mm256_add_ps(t0, _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(bottom + 4 * x), t0), f));
        __m256 v1 = _mm256_add_ps(t1, _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(bottom + 4 * x + 8), t1), f));
        storeFour(v0, v1, out + x);
    }
    for (; x < j.dw; ++x) out[x] = exactPixel(j, row0, row1, x, fy);
}

// Four pixels of the rule's blend between rows (fractions) into `out`: the shrinking kernel's exact
// way, for the groups its fast way cannot settle.
__attribute__((target("avx2,fma"), noinline)) void exactFour(const std::uint32_t* row0, const std::uint32_t* row1,
                                                             const int* col0, const float* fx4, __m256 f,
                                                             std::uint32_t* out) {
    __m128i p0 = twoPairs(row0, col0), p1 = twoPairs(row0, col0 + 2);
    __m128i q0 = twoPairs(row1, col0), q1 = twoPairs(row1, col0 + 2);
    __m256 f0 = _mm256_loadu_ps(fx4), f1 = _mm256_loadu_ps(fx4 + 8);
    __m256 t0 = lerp8(lowTwo(p0), highTwo(p0), f0), t1 = lerp8(lowTwo(p1), highTwo(p1), f1);
    storeFour(lerp8(t0, lerp8(lowTwo(q0), highTwo(q0), f0), f), lerp8(t1, lerp8(lowTwo(q1), highTwo(q1), f1), f), out);
}

// Pixels 0-1 (lo) or 2-3 (hi) of four as 8 floats in byte units.
__attribute__((target("avx2"))) inline __m256 lowTwoBytes(__m128i p) {
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(p));
}
__attribute__((target("avx2"))) inline __m256 highTwoBytes(__m128i p) {
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_unpackhi_epi64(p, p)));
}

// Both rows' blends and the one between them at once, for shrinking, where no destination row
// shares a source row with the next, so every pixel needs four source pixels of its own and their
// exact fractions would cost more than the blends. The blends run on the bytes instead (no
// division), which lands within 1/1000 of a byte of the rule; a group of four with a channel within
// kTieMargin of a half is worked out again the exact way.
// The source rows of the next destination row (`nextSy0` and the one below), or nulls when there
// is none or it is one of this row's. Asked for a row ahead at the same columns: each destination
// row starts two new streams through the source, which the hardware prefetcher picks up late.
struct RowsAhead {
    const std::uint32_t *top = nullptr, *bottom = nullptr;
    RowsAhead(const Job& j, int nextSy0) {
        if (nextSy0 < 0) return;
        top = j.src + static_cast<size_t>(nextSy0) * j.sstride;
        bottom = nextSy0 + 1 < j.sh ? top + j.sstride : top;
    }
    void fetch(int column) const {
        if (!top) return;
        _mm_prefetch(reinterpret_cast<const char*>(top + column), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(bottom + column), _MM_HINT_T0);
    }
};

__attribute__((target("avx2,fma"))) void fusedWide(const Job& j, int sy0, int sy1, float fy, std::uint32_t* out,
                                                   int x = 0, int nextSy0 = -1) {
    const std::uint32_t* row0 = j.src + static_cast<size_t>(sy0) * j.sstride;
    const std::uint32_t* row1 = j.src + static_cast<size_t>(sy1) * j.sstride;
    const RowsAhead ahead(j, nextSy0);
    const int* col0 = j.col0.data();
    const float* fx4 = j.fx4.data();
    const __m256 f = _mm256_set1_ps(fy);
    const __m256 nearHalf = _mm256_set1_ps(0.5f - kTieMargin);
    const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    for (; x + 4 <= j.pairs; x += 4) {
        ahead.fetch(col0[x]);
        __m128i p0 = twoPairs(row0, col0 + x), p1 = twoPairs(row0, col0 + x + 2);
        __m128i q0 = twoPairs(row1, col0 + x), q1 = twoPairs(row1, col0 + x + 2);
        __m256 f0 = _mm256_loadu_ps(fx4 + 4 * x), f1 = _mm256_loadu_ps(fx4 + 4 * x + 8);
        __m256 t0 = lerp8(lowTwoBytes(p0), highTwoBytes(p0), f0), t1 = lerp8(lowTwoBytes(p1), highTwoBytes(p1), f1);
        __m256 v0 = lerp8(t0, lerp8(lowTwoBytes(q0), highTwoBytes(q0), f0), f);
        __m256 v1 = lerp8(t1, lerp8(lowTwoBytes(q1), highTwoBytes(q1), f1), f);
        __m256i r0 = _mm256_cvtps_epi32(v0), r1 = _mm256_cvtps_epi32(v1);
        __m256 e = _mm256_max_ps(_mm256_and_ps(_mm256_sub_ps(v0, _mm256_cvtepi32_ps(r0)), absMask),
                                 _mm256_and_ps(_mm256_sub_ps(v1, _mm256_cvtepi32_ps(r1)), absMask));
        if (__builtin_expect(_mm256_movemask_ps(_mm256_cmp_ps(e, nearHalf, _CMP_GT_OQ)) != 0, 0)) {
            exactFour(row0, row1, col0 + x, fx4 + 4 * x, f, out + x);
            continue;
        }
        __m256i p = _mm256_packs_epi32(r0, r1);
        p = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(p, p), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(p));
    }
    for (; x < j.dw; ++x) out[x] = exactPixel(j, row0, row1, x, fy);
}

// The shrinking kernel again, eight pixels a round in 512-bit registers (AVX-512 with VBMI's byte
// shuffles). Shrinking by no more than about four, a row's eight column pairs lie within 32 pixels
// of the first: two loads fetch them all and one byte shuffle per four pixels spreads their channels
// into the floats' places (indices worked out per group of eight columns when the scaling starts).
// The columns it leaves, and wider shrinking, go to the 256-bit kernel.
#define WS_AVX512VBMI "avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi"
// GCC 12 takes the headers' deliberately undefined registers for uninitialized ones.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

__attribute__((target(WS_AVX512VBMI))) inline __m512 lerp16(__m512 a, __m512 b, __m512 t) {
    return _mm512_add_ps(a, _mm512_mul_ps(_mm512_sub_ps(b, a), t));
}
__attribute__((target(WS_AVX512VBMI))) inline void storeEight(__m512i r0, __m512i r1, std::uint32_t* out) {
    const __m512i zero = _mm512_setzero_si512();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm512_cvtusepi32_epi8(_mm512_max_epi32(r0, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm512_cvtusepi32_epi8(_mm512_max_epi32(r1, zero)));
}

// `mask`: the window's pixels inside the row (masked loads touch nothing past the row's end).
__attribute__((target(WS_AVX512VBMI))) inline void window(const std::uint32_t* row, int base, std::uint32_t mask,
                                                          __m512i& lo, __m512i& hi) {
    lo = _mm512_maskz_loadu_epi32(static_cast<__mmask16>(mask), row + base);
    hi = _mm512_maskz_loadu_epi32(static_cast<__mmask16>(mask >> 16), row + base + 16);
}
// Four pixels' 16 channels, picked from the window by `idx`, as 32-bit integers.
__attribute__((target(WS_AVX512VBMI))) inline __m512i pick(__m512i lo, __m512i hi, const std::uint8_t* idx) {
    return _mm512_maskz_permutex2var_epi8(0x1111111111111111ull, lo, _mm512_loadu_si512(idx), hi);
}
__attribute__((target(WS_AVX512VBMI))) inline __m512 fractions16(__m512i b32) {
    const __m512 b = _mm512_cvtepi32_ps(b32);
    const __m512 r = _mm512_set1_ps(1.f / 255.f);
    const __m512 q = _mm512_mul_ps(b, r);
    return _mm512_fmadd_ps(_mm512_fnmadd_ps(q, _mm512_set1_ps(255.f), b), r, q);
}

__attribute__((target(WS_AVX512VBMI), noinline)) void exactEightPicked(const std::uint32_t* row0,
                                                                       const std::uint32_t* row1, int base,
                                                                       std::uint32_t mask, const std::uint8_t* idx,
                                                                       const float* fx4, __m512 f, std::uint32_t* out) {
    __m512i l0, h0, l1, h1;
    window(row0, base, mask, l0, h0);
    window(row1, base, mask, l1, h1);
    const __m512 f0 = _mm512_loadu_ps(fx4), f1 = _mm512_loadu_ps(fx4 + 16);
    __m512 t0 = lerp16(fractions16(pick(l0, h0, idx)), fractions16(pick(l0, h0, idx + 128)), f0);
    __m512 t1 = lerp16(fractions16(pick(l0, h0, idx + 64)), fractions16(pick(l0, h0, idx + 192)), f1);
    __m512 u0 = lerp16(fractions16(pick(l1, h1, idx)), fractions16(pick(l1, h1, idx + 128)), f0);
    __m512 u1 = lerp16(fractions16(pick(l1, h1, idx + 64)), fractions16(pick(l1, h1, idx + 192)), f1);
    const __m512 k = _mm512_set1_ps(255.f);
    storeEight(_mm512_cvtps_epi32(_mm512_mul_ps(lerp16(t0, u0, f), k)),
               _mm512_cvtps_epi32(_mm512_mul_ps(lerp16(t1, u1, f), k)), out);
}

__attribute__((target(WS_AVX512VBMI))) void fusedPicked(const Job& j, int sy0, int sy1, float fy, std::uint32_t* out,
                                                        int nextSy0) {
    const std::uint32_t* row0 = j.src + static_cast<size_t>(sy0) * j.sstride;
    const std::uint32_t* row1 = j.src + static_cast<size_t>(sy1) * j.sstride;
    const RowsAhead ahead(j, nextSy0);
    const float* fx4 = j.fx4.data();
    const __m512 f = _mm512_set1_ps(fy);
    const __m512 nearHalf = _mm512_set1_ps(0.5f - kTieMargin);
    const int groups = static_cast<int>(j.groupBase.size());
    for (int g = 0; g < groups; ++g) {
        const int x = 8 * g, base = j.groupBase[g];
        const std::uint32_t mask = j.groupMask[g];
        const std::uint8_t* idx = j.groupIdx.data() + 256 * static_cast<size_t>(g);
        ahead.fetch(base);  // the group's 32 pixels: two cache lines of each row
        ahead.fetch(base + 16);
        if (j.groupHalf[g]) {
            exactEightPicked(row0, row1, base, mask, idx, fx4 + 4 * x, f, out + x);
            continue;
        }
        __m512i l0, h0, l1, h1;
        window(row0, base, mask, l0, h0);
        window(row1, base, mask, l1, h1);
        const __m512 f0 = _mm512_loadu_ps(fx4 + 4 * x), f1 = _mm512_loadu_ps(fx4 + 4 * x + 16);
        __m512 t0 = lerp16(_mm512_cvtepi32_ps(pick(l0, h0, idx)), _mm512_cvtepi32_ps(pick(l0, h0, idx + 128)), f0);
        __m512 t1 = lerp16(_mm512_cvtepi32_ps(pick(l0, h0, idx + 64)), _mm512_cvtepi32_ps(pick(l0, h0, idx + 192)), f1);
        __m512 u0 = lerp16(_mm512_cvtepi32_ps(pick(l1, h1, idx)), _mm512_cvtepi32_ps(pick(l1, h1, idx + 128)), f0);
        __m512 u1 = lerp16(_mm512_cvtepi32_ps(pick(l1, h1, idx + 64)), _mm512_cvtepi32_ps(pick(l1, h1, idx + 192)), f1);
        __m512 v0 = lerp16(t0, u0, f), v1 = lerp16(t1, u1, f);
        __m512i r0 = _mm512_cvtps_epi32(v0), r1 = _mm512_cvtps_epi32(v1);
        __m512 e = _mm512_max_ps(_mm512_abs_ps(_mm512_sub_ps(v0, _mm512_cvtepi32_ps(r0))),
                                 _mm512_abs_ps(_mm512_sub_ps(v1, _mm512_cvtepi32_ps(r1))));
        if (__builtin_expect(_mm512_cmp_ps_mask(e, nearHalf, _CMP_GT_OQ) != 0, 0)) {
            exactEightPicked(row0, row1, base, mask, idx, fx4 + 4 * x, f, out + x);
            continue;
        }
        storeEight(r0, r1, out + x);
    }
    fusedWide(j, sy0, sy1, fy, out, 8 * groups, nextSy0);
}
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

void bilinearRows(const Job& j, int start, int end) {
    const float ratioY = 1.f / (static_cast<float>(j.dh) / static_cast<float>(j.sh - 1));
    // The two source rows last blended along x; consecutive destination rows often share them.
    // Kept per thread: zeroing two fresh rows a slice cost more than the last short slices take.
    thread_local std::vector<float> scratch;
    const size_t rowFloats = static_cast<size_t>(j.dw) * 4;
    if (scratch.size() < 2 * rowFloats) scratch.resize(2 * rowFloats);
    float* rows[2] = {scratch.data(), scratch.data() + rowFloats};
    int rowOf[2] = {-1, -1};
    auto fetch = [&](int sy, int keep) -> const float* {
        for (int k = 0; k < 2; ++k)
            if (rowOf[k] == sy) return rows[k];
        int slot = (rowOf[0] == keep) ? 1 : 0;
#ifdef WS_TEXSCALE_AVX2
        if (j.wide)
            horizontalWide(j, sy, rows[slot]);
        else
#endif
            horizontal(j, sy, rows[slot]);
        rowOf[slot] = sy;
        return rows[slot];
    };
#ifdef WS_TEXSCALE_AVX2
    const bool shrinking = j.wide && ratioY >= 1.f;
#endif
    for (int y = start; y < end; ++y) {
        float fyPos = static_cast<float>(y) * ratioY;
        int y0 = std::min(static_cast<int>(std::floor(fyPos)), j.sh - 1);
        int y1 = std::min(y0 + 1, j.sh - 1);
        float fy = fyPos - static_cast<float>(y0);
#ifdef WS_TEXSCALE_AVX2
        if (shrinking) {
            std::uint32_t* out = j.dst + static_cast<size_t>(y) * j.dstride;
            int next = y + 1 < end ? std::min(static_cast<int>(std::floor(fyPos + ratioY)), j.sh - 1) : -1;
            if (next == y0 || next == y1) next = -1;  // in the cache already
            if (!j.groupBase.empty())
                fusedPicked(j, y0, y1, fy, out, next);
            else
                fusedWide(j, y0, y1, fy, out, 0, next);
            continue;
        }
#endif
        const float* top = fetch(y0, y1);
        const float* bottom = fetch(y1, y0);
        std::uint32_t* out = j.dst + static_cast<size_t>(y) * j.dstride;
#ifdef WS_TEXSCALE_AVX2
        if (j.wide) {
            verticalWide(j, top, bottom, y0, y1, fy, out);
            continue;
        }
#endif
        vertical(j, top, bottom, y0, y1, fy, out);
    }
}

void runSlice(const Job& j, RowSlice s) {
    if (j.filter == Filter::Nearest)
        nearestRows(j, s.start, s.end);
    else
        bilinearRows(j, s.start, s.end);
}

// Workers that find nothing to do watch for the next batch this long before they sleep: scalings
// come in runs (a screen's pictures, one after another) and a sleeping thread takes tens of
// microseconds to run again.
constexpr auto kWatch = std::chrono::microseconds(200);

inline void cpuRelax() {
#if defined(__SSE2__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}
// A watch's n-th look: the first few tens of microseconds spin in place; after that each look gives
// the core away to any thread waiting for one (on a loaded machine, perhaps one of our own workers).
inline void watchStep(int n) {
    if (n < 1024)
        cpuRelax();
    else
        std::this_thread::yield();
}

// The slices of one scaling. The caller and the workers that join take slices by number until none
// are left. Workers hold it by shared_ptr: one may still look for a slice after the caller has
// returned, so only `next` is touched then, never the job.
struct Batch {
    const Job* job;
    std::vector<RowSlice> slices;
    std::atomic<int> next{0};
    std::atomic<int> left;  // slices not finished yet
    int helpers = 0;        // workers that joined; the pool's lock guards it
    int maxHelpers;
    Batch(const Job* j, std::vector<RowSlice> s, int threads)
        : job(j), slices(std::move(s)), left(static_cast<int>(slices.size())), maxHelpers(threads - 1) {}
    void work() {
        const int n = static_cast<int>(slices.size());
        for (int i; (i = next.fetch_add(1, std::memory_order_relaxed)) < n;) {
            runSlice(*job, slices[i]);
            // The last one out wakes the caller if it went to sleep.
            if (left.fetch_sub(1, std::memory_order_acq_rel) == 1) left.notify_all();
        }
    }
    // The caller, its own share done: the last slices are short, so it watches for them to end
    // rather than sleep (waking again would cost more than they take).
    void wait() {
        const auto until = std::chrono::steady_clock::now() + kWatch;
        for (int spins = 0;; ++spins) {
            int l = left.load(std::memory_order_acquire);
            if (l == 0) return;
            if ((spins & 63) == 63 && std::chrono::steady_clock::now() > until) {
                for (; l != 0; l = left.load(std::memory_order_acquire)) left.wait(l, std::memory_order_acquire);
                return;
            }
            watchStep(spins);
        }
    }
};

// A lock for a few instructions' worth of queue work: workers that take it all at once when a batch
// arrives spin briefly instead of sleeping in the kernel.
class SpinLock {
public:
    void lock() {
        while (flag_.exchange(true, std::memory_order_acquire))
            while (flag_.load(std::memory_order_relaxed)) cpuRelax();
    }
    void unlock() { flag_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> flag_{false};
};

// Workers kept across scalings: starting threads on every call cost as much as a 1024 x 1024 scaling
// itself. At most one per processor besides the caller, started as calls first need them; joined at
// exit. As the caller works through its own batch too, a scaling finishes even when every worker is
// busy with another. Handing a batch over makes no system call while the workers are watching.
class Pool {
public:
    static Pool& instance() {
        static Pool pool;
        return pool;
    }
    ~Pool() {
        {
            std::lock_guard lock(lock_);
            stop_ = true;
        }
        generation_.fetch_add(1);
        generation_.notify_all();
        for (auto& t : workers_) t.join();
    }
    void run(const Job& j, std::vector<RowSlice> slices, int threads) {
        auto batch = std::make_shared<Batch>(&j, std::move(slices), threads);
        {
            std::lock_guard guard(growing_);
            grow(batch->maxHelpers);
        }
        {
            std::lock_guard lock(lock_);
            queue_.push_back(batch);
        }
        // Sequentially consistent with the sleepers' count: a worker about to sleep either sees
        // the new generation or is counted here and woken.
        generation_.fetch_add(1);
        // Wake no more than the batch can use: a worker woken for nothing would watch, and keep a
        // core busy, for a while.
        for (int k = std::min(sleepers_.load(), batch->maxHelpers); k > 0; --k) generation_.notify_one();
        batch->work();
        {
            std::lock_guard lock(lock_);
            if (auto it = std::find(queue_.begin(), queue_.end(), batch); it != queue_.end()) queue_.erase(it);
        }
        batch->wait();
    }

private:
    void grow(int wanted) {
        const int cap = defaultThreads() - 1;
        while (started_.load(std::memory_order_relaxed) < std::min(wanted, cap)) {
            try {
                workers_.emplace_back([this] { loop(); });
                started_.fetch_add(1, std::memory_order_relaxed);
            } catch (const std::system_error&) {
                return;  // no more threads to be had: the callers do the rest
            }
        }
    }
    std::shared_ptr<Batch> take() {
        std::lock_guard lock(lock_);
        if (queue_.empty()) return nullptr;
        auto b = queue_.front();
        if (++b->helpers >= b->maxHelpers) queue_.pop_front();
        return b;
    }
    void loop() {
        for (;;) {
            unsigned seen = generation_.load();
            if (auto b = take()) {
                b->work();
                continue;
            }
            {
                std::lock_guard lock(lock_);
                if (stop_) return;
            }
            const auto until = std::chrono::steady_clock::now() + kWatch;
            for (int spins = 0; generation_.load(std::memory_order_relaxed) == seen; ++spins) {
                if ((spins & 63) == 63 && std::chrono::steady_clock::now() > until) {
                    sleepers_.fetch_add(1);
                    generation_.wait(seen);
                    sleepers_.fetch_sub(1);
                    break;
                }
                watchStep(spins);
            }
        }
    }

    SpinLock lock_;  // guards queue_ and stop_
    std::deque<std::shared_ptr<Batch>> queue_;
    bool stop_ = false;
    std::atomic<unsigned> generation_{0};  // moves on with every batch queued, and at exit
    std::atomic<int> sleepers_{0};
    std::mutex growing_;  // guards workers_
    std::atomic<int> started_{0};
    std::vector<std::thread> workers_;
};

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

std::vector<RowSlice> rowSlices(int newHeight, int parts) {
    std::vector<RowSlice> out;
    if (newHeight <= 0) return out;
    int n = std::clamp(parts, 1, newHeight);
    if (n < 2) return {{0, newHeight}};
    int slice = newHeight / n;
    for (int i = 0; i < n - 1; ++i) out.push_back({i * slice, (i + 1) * slice});
    out.push_back({(n - 1) * slice, newHeight});
    return out;
}

std::vector<RowSlice> workSlices(int newWidth, int newHeight, int threads) {
    std::vector<RowSlice> out;
    if (newHeight <= 0) return out;
    const int n = std::max(threads, 1);
    // Small slices cost a little each (a slice blends its first source rows afresh), so none is
    // under ~8 K pixels unless the picture is.
    const int minRows = std::max(1, 8192 / std::max(newWidth, 1));
    for (int y = 0; y < newHeight;) {
        int rows = std::max(minRows, (newHeight - y + 2 * n - 1) / (2 * n));
        if (newHeight - y - rows < minRows) rows = newHeight - y;  // no scrap after the last
        out.push_back({y, y + rows});
        y += rows;
    }
    return out;
}

bool scale(ConstPixelsRef src, PixelsRef dst, Filter filter, Options opt, std::string* error) {
    if (!src.pixels || src.w <= 0 || src.h <= 0) return fail(error, "the source has no pixels");
    if (!dst.pixels || dst.w <= 0 || dst.h <= 0) return fail(error, "the new size must be at least 1 x 1");
    Job j;
    j.src = src.pixels;
    j.sw = src.w;
    j.sh = src.h;
    j.sstride = src.stride > 0 ? src.stride : src.w;
    j.dst = dst.pixels;
    j.dw = dst.w;
    j.dh = dst.h;
    j.dstride = dst.stride > 0 ? dst.stride : dst.w;
    j.filter = filter;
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
#ifdef WS_TEXSCALE_AVX2
        j.wide = opt.simd != Simd::Sse2 && cpuFeatures().avx2Fma;
        while (j.pairs < j.dw && j.col1[j.pairs] == j.col0[j.pairs] + 1) ++j.pairs;
        if (j.wide && opt.simd == Simd::Best && cpuFeatures().avx512) {
            int groups = 0;
            while (8 * groups + 8 <= j.pairs && j.col0[8 * groups + 7] + 1 - j.col0[8 * groups] < 32) ++groups;
            j.groupBase.resize(groups);
            j.groupHalf.assign(groups, 0);
            j.groupMask.resize(groups);
            j.groupIdx.assign(static_cast<size_t>(groups) * 256, 0);
            for (int g = 0; g < groups; ++g) {
                const int base = j.col0[8 * g];
                j.groupBase[g] = base;
                const int avail = j.sw - base;
                j.groupMask[g] = avail >= 32 ? 0xFFFFFFFFu : (1u << avail) - 1;
                for (int k = 0; k < 8; ++k) j.groupHalf[g] |= j.fx[8 * g + k] == 0.5f;
                // [pixels 0-3 left][4-7 left][0-3 right][4-7 right], 64 bytes each: channel c of the
                // quarter's pixel k lands in the low byte of 32-bit slot 4k + c.
                std::uint8_t* idx = j.groupIdx.data() + 256 * static_cast<size_t>(g);
                for (int part = 0; part < 4; ++part)
                    for (int k = 0; k < 4; ++k) {
                        const int px = j.col0[8 * g + (part & 1) * 4 + k] - base + (part >> 1);
                        for (int c = 0; c < 4; ++c)
                            idx[64 * part + 16 * k + 4 * c] = static_cast<std::uint8_t>(4 * px + c);
                    }
            }
        }
        if (j.wide) {
            j.fx4.resize(static_cast<size_t>(j.dw) * 4);
            for (int x = 0; x < j.dw; ++x)
                for (int c = 0; c < 4; ++c) j.fx4[4 * x + c] = j.fx[x];
        }
#endif
    }

    int threads = opt.threads > 0 ? opt.threads : autoThreads(j.dw, j.dh);
    threads = std::clamp(threads, 1, j.dh);
    if (threads < 2) {
        runSlice(j, {0, j.dh});
        return true;
    }
    Pool::instance().run(j, workSlices(j.dw, j.dh, threads), threads);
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
