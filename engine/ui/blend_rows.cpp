/*
 * Blends rows of 32-bit ARGB pixels over a destination, either one to one or scaled to the nearest
 * pixel with a tint, using the arithmetic of SDL's software blitters. A row passes through an AVX2
 * loop if the processor has it, then an SSE2 loop, then single pixels, each starting where the
 * last stopped, so all of them must compute identical values. Whether SDL really gives the same
 * pixels is tested by drawing a fixed set of them both ways and comparing, with the answers kept
 * per format. The blending functions do not ask this themselves; a caller that needs SDL's exact
 * pixels queries first.
 */
#include "engine/ui/blend_rows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
// Says only that the compiler can build the AVX2 functions, through their target attribute and
// without a flag for the whole file. Whether they run is decided by cpuFeatures() at run time.
#define WS_BLEND_AVX2 1
#include <immintrin.h>
#endif

#include "engine/core/cpu_features.h"

namespace eng::ui {

namespace {

// Each product is shifted down on its own before adding, and summing first would give other
// results. Source 200 at alpha 128 over 100: 25600 >> 8 = 100 and 12700 >> 8 = 49, so 149.
inline std::uint32_t blendPixel(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = s >> 24;
    // These two cases are needed for the result, not just for speed: shifting by 8 divides by 256,
    // so the formula would turn 255 into 254.
    if (a == 0) return d;
    if (a == 255) return s;
    // The source term is 255 * a, not a * a, as alpha is not itself weighted by alpha. The vector
    // loops get the same by putting 255 into the alpha lane.
    std::uint32_t out = ((255 * a) >> 8) + (((d >> 24) * (255 - a)) >> 8);
    out <<= 24;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((((s >> shift) & 255) * a >> 8) + (((d >> shift) & 255) * (255 - a) >> 8)) << shift;
    return out;
}

#ifdef WS_BLEND_AVX2
// (A lambda would not take the function's target.)
__attribute__((target("avx2"))) inline __m256i blendHalfAvx2(__m256i s16, __m256i d16, __m256i alphaLane,
                                                             __m256i c255) {
    // Copies lane 3 of each pixel, its alpha, into all four of its lanes.
    const __m256i a16 = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, 0xFF), 0xFF);
    // The low 16 bits hold the whole product, as 255 * 255 = 65025 fits unsigned; the shift must
    // therefore be the logical one.
    const __m256i over = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_or_si256(s16, alphaLane), a16), 8);
    const __m256i under = _mm256_srli_epi16(_mm256_mullo_epi16(d16, _mm256_sub_epi16(c255, a16)), 8);
    // The two parts add up to at most 254, so packing back to bytes never saturates.
    return _mm256_add_epi16(over, under);
}

// blendRow's vector loop eight pixels at a time (unpacking and packing stay within each 128-bit
// half, so the order comes out as it went in). Returns where it stopped.
__attribute__((target("avx2"))) int blendRowAvx2(const std::uint32_t* s, std::uint32_t* d, int n) {
    const __m256i zero = _mm256_setzero_si256(), c255 = _mm256_set1_epi16(255);
    const __m256i amask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    // The arguments run from the highest lane down, so each 255 lands in lane 3 of a pixel, where
    // its alpha is.
    const __m256i alphaLane = _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i sa = _mm256_and_si256(sv, amask);
        const __m256i full = _mm256_cmpeq_epi32(sa, amask), none = _mm256_cmpeq_epi32(sa, zero);
        // Eight transparent pixels leave the destination neither read nor written.
        if (_mm256_movemask_epi8(none) == -1) continue;
        if (_mm256_movemask_epi8(full) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), sv);
            continue;
        }
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        __m256i r = _mm256_packus_epi16(
            blendHalfAvx2(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero), alphaLane, c255),
            blendHalfAvx2(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero), alphaLane, c255));
        // In a mixed group, pixels with alpha 255 or 0 take the source or destination unchanged,
        // as blendPixel's early returns do.
        r = _mm256_blendv_epi8(r, sv, full);
        r = _mm256_blendv_epi8(r, dv, none);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), r);
    }
    return i;
}
#endif

// The index i carries over from loop to loop. With n = 15, AVX2 takes 8 pixels, SSE2 takes 4 and
// the last loop 3; without either, the last loop does the whole row.
void blendRow(const std::uint32_t* s, std::uint32_t* d, int n) {
    int i = 0;
#ifdef WS_BLEND_AVX2
    if (cpuFeatures().avx2Fma) i = blendRowAvx2(s, d, n);
#endif
#if defined(__SSE2__)
    // Four pixels at a time in 16-bit lanes: the products are at most 255 * 255, and each part is
    // shifted down on its own, as above.
    const __m128i zero = _mm_setzero_si128(), c255 = _mm_set1_epi16(255);
    const __m128i amask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i sa = _mm_and_si128(sv, amask);
        const __m128i full = _mm_cmpeq_epi32(sa, amask), none = _mm_cmpeq_epi32(sa, zero);
        if (_mm_movemask_epi8(none) == 0xFFFF) continue;
        if (_mm_movemask_epi8(full) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
            continue;
        }
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        auto half = [&](__m128i s16, __m128i d16) {
            const __m128i a16 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
            const __m128i over = _mm_srli_epi16(_mm_mullo_epi16(_mm_or_si128(s16, alphaLane), a16), 8);
            const __m128i under = _mm_srli_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(c255, a16)), 8);
            return _mm_add_epi16(over, under);
        };
        __m128i r = _mm_packus_epi16(half(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero)),
                                     half(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero)));
        // SSE2 has no blend instruction, so the masks choose with and/andnot: source where alpha
        // is 255, then destination where it is 0.
        r = _mm_or_si128(_mm_and_si128(full, sv), _mm_andnot_si128(full, r));
        r = _mm_or_si128(_mm_and_si128(none, dv), _mm_andnot_si128(none, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), r);
    }
#endif
    for (; i < n; ++i) d[i] = blendPixel(s[i], d[i]);
}

// The scaling blitter's blend: the tint first (each channel c * m / 255, the alpha too), then the
// premultiplied source added whole; every division by 255 exact and rounded down.
inline std::uint32_t div255(std::uint32_t v) { return v / 255; }
// Tint and mask use the same byte order as the pixels. Channel 200 with tint 128, source alpha 255
// with tint alpha 128, over 100: c = 100 and a = 128, then 50 + 49 = 99. No special cases for
// alpha 0 or 255 are needed, because dividing by exactly 255 returns the destination or the tinted
// source unchanged.
inline std::uint32_t blendScaledPixel(std::uint32_t s, std::uint32_t d, std::uint32_t tint, std::uint32_t alphaMask) {
    const std::uint32_t a = div255((s >> 24) * (tint >> 24)), na = 255 - a;
    // Cannot carry out of the byte: the second part is at most na, and a + na is 255.
    std::uint32_t out = (a + div255((d >> 24) * na)) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t c = div255(((s >> shift) & 255) * ((tint >> shift) & 255));
        out |= (div255(c * a) + div255(((d >> shift) & 255) * na)) << shift;
    }
    return out & alphaMask;
}

#ifdef WS_BLEND_AVX2
__attribute__((target("avx2"))) inline __m256i div255Avx2(__m256i v) {
    // The high half of the product is already a shift by 16, and 7 more make 23. The multiply must
    // be unsigned, since both factors can exceed 0x7FFF. 254 gives 0 and 255 gives 1.
    return _mm256_srli_epi16(_mm256_mulhi_epu16(v, _mm256_set1_epi16(-32639)), 7);  // 0x8081
}
__attribute__((target("avx2"))) inline __m256i scaledHalfAvx2(__m256i s16, __m256i d16, __m256i tint16,
                                                              __m256i alphaLane, __m256i c255) {
    const __m256i t16 = div255Avx2(_mm256_mullo_epi16(s16, tint16));
    // The alpha is spread after tinting, because blending uses the tinted alpha and not the
    // source's own.
    const __m256i a16 = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(t16, 0xFF), 0xFF);
    return _mm256_add_epi16(div255Avx2(_mm256_mullo_epi16(_mm256_or_si256(t16, alphaLane), a16)),
                            div255Avx2(_mm256_mullo_epi16(d16, _mm256_sub_epi16(c255, a16))));
}

// blendScaledRow's vector loop eight pixels at a time. Returns where it stopped.
__attribute__((target("avx2"))) int blendScaledRowAvx2(const std::uint32_t* s, std::uint32_t* d, int n,
                                                       std::uint32_t tint, std::uint32_t alphaMask) {
    const __m256i zero = _mm256_setzero_si256(), c255 = _mm256_set1_epi16(255);
    const __m256i alphaLane = _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
    const __m256i keep = _mm256_set1_epi32(static_cast<int>(alphaMask));
    // All pixels of the tint are alike, so its widened low half serves for both halves of the
    // source.
    const __m256i tint16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(tint)), zero);
    int i = 0;
    // No shortcut for transparent groups here: the mask may have to clear the top byte even where
    // the colour stays.
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i r = _mm256_packus_epi16(
            scaledHalfAvx2(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero), tint16, alphaLane, c255),
            scaledHalfAvx2(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero), tint16, alphaLane, c255));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_and_si256(r, keep));
    }
    return i;
}
#endif

void blendScaledRow(const std::uint32_t* s, std::uint32_t* d, int n, std::uint32_t tint, std::uint32_t alphaMask) {
    int i = 0;
#ifdef WS_BLEND_AVX2
    // Leaves at most seven pixels for the loops below.
    if (cpuFeatures().avx2Fma) i = blendScaledRowAvx2(s, d, n, tint, alphaMask);
#endif
#if defined(__SSE2__)
    // Four pixels at a time in 16-bit lanes; v / 255 is (v * 0x8081) >> 23 for every 16-bit v. The
    // tinted source's alpha lane takes 255 for the premultiplying, so that it comes out as a.
    const __m128i zero = _mm_setzero_si128(), c255 = _mm_set1_epi16(255), magic = _mm_set1_epi16(-32639);  // 0x8081
    const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i keep = _mm_set1_epi32(static_cast<int>(alphaMask));
    const __m128i tint16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(tint)), zero);
    auto div = [&](__m128i v) { return _mm_srli_epi16(_mm_mulhi_epu16(v, magic), 7); };
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        auto half = [&](__m128i s16, __m128i d16) {
            const __m128i t16 = div(_mm_mullo_epi16(s16, tint16));
            // Taken from t16, not s16, so that the tint's alpha counts.
            const __m128i a16 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(t16, 0xFF), 0xFF);
            return _mm_add_epi16(div(_mm_mullo_epi16(_mm_or_si128(t16, alphaLane), a16)),
                                 div(_mm_mullo_epi16(d16, _mm_sub_epi16(c255, a16))));
        };
        const __m128i r = _mm_packus_epi16(half(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero)),
                                           half(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_and_si128(r, keep));
    }
#endif
    // The remainder must match the vector loops exactly, or the end of a row would differ in shade
    // from the rest.
    for (; i < n; ++i) d[i] = blendScaledPixel(s[i], d[i], tint, alphaMask);
}

// A few pixels, drawn by SDL and here: every alpha class and values spread over the bytes.
struct Probe {
    static constexpr int kPixels = 64;
    std::array<std::uint32_t, kPixels> src{}, dst{};
    Probe() {
        // A fixed start gives the same pixels in each run. It must not be zero, as this generator
        // would then return nothing but zeros.
        std::uint32_t x = 2463534242u;
        auto next = [&x] {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            return x;
        };
        for (int i = 0; i < kPixels; ++i) {
            src[i] = next();
            dst[i] = next();
        }
        // The two ends of the alpha range take their own paths in the blend, so they are forced
        // here rather than left to chance.
        src[0] &= 0x00FFFFFFu;  // alpha 0
        src[1] |= 0xFF000000u;  // alpha 255
    }
};

// What the probe asks of SDL.
enum class Way { Blend, Copy, BlendScaled };

// Draws a single row of probe pixels with SDL and compares it with blendRow() or, for Copy, with
// the untouched source. BlendScaled does not belong here; askedOnce() sends it to
// sdlScalesLikeThis().
bool sdlDrawsLikeThis(Uint32 dstFormat, Way way) {
    const SDL_BlendMode mode = way == Way::Blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
    Probe p;
    // Copied before SDL draws, since the destination surface below writes straight into p.dst.
    std::array<std::uint32_t, Probe::kPixels> ours = p.dst;
    if (mode == SDL_BLENDMODE_BLEND)
        blendRow(p.src.data(), ours.data(), Probe::kPixels);
    else
        ours = p.src;
    // The surfaces only borrow the arrays, so p must outlive them and freeing them leaves the
    // pixels in place.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(p.src.data(), Probe::kPixels, 1, 32, Probe::kPixels * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* d =
        SDL_CreateRGBSurfaceWithFormatFrom(p.dst.data(), Probe::kPixels, 1, 32, Probe::kPixels * 4, dstFormat);
    // Any SDL call that fails counts as a difference. The comparison covers all 32 bits, including
    // the unused byte of an RGB888 destination.
    bool same = s && d && SDL_SetSurfaceBlendMode(s, mode) == 0 && SDL_BlitSurface(s, nullptr, d, nullptr) == 0 &&
                p.dst == ours;
    SDL_FreeSurface(s);
    SDL_FreeSurface(d);
    return same;
}

// The probe's pixels scaled up across and down along, by SDL and here, untinted (SDL has a
// blitter of its own for that) and tinted.
bool sdlScalesLikeThis(Uint32 dstFormat) {
    // 8 x 8 pixels become 12 x 5, which is 60 and so fits the probe's array of 64, as the
    // assertion checks. The four left over are touched by neither side.
    constexpr int kSrcW = 8, kSrcH = Probe::kPixels / kSrcW, kW = 12, kH = 5;
    static_assert(kW * kH <= Probe::kPixels);
    for (SDL_Color tint : {SDL_Color{255, 255, 255, 255}, SDL_Color{40, 152, 201, 177}}) {
        // A new probe for each tint, because SDL has drawn over the previous destination.
        Probe p;
        std::array<std::uint32_t, Probe::kPixels> ours = p.dst;
        blendScaledRows(reinterpret_cast<const std::uint8_t*>(p.src.data()), kSrcW * 4, kSrcW, kSrcH,
                        reinterpret_cast<std::uint8_t*>(ours.data()), kW * 4, kW, kH, tint,
                        dstFormat == SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormatFrom(p.src.data(), kSrcW, kSrcH, 32, kSrcW * 4, SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* d = SDL_CreateRGBSurfaceWithFormatFrom(p.dst.data(), kW, kH, 32, kW * 4, dstFormat);
        bool same = s && d && SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND) == 0 &&
                    SDL_SetSurfaceColorMod(s, tint.r, tint.g, tint.b) == 0 && SDL_SetSurfaceAlphaMod(s, tint.a) == 0 &&
                    SDL_BlitScaled(s, nullptr, d, nullptr) == 0 && p.dst == ours;
        SDL_FreeSurface(s);
        SDL_FreeSurface(d);
        if (!same) return false;
    }
    return true;
}

// Asked once per format; the answers do not change while the process runs.
bool askedOnce(Uint32 dstFormat, Way way) {
    static std::mutex mutex;
    struct Answer {
        Uint32 format;
        Way way;
        bool same;
    };
    // The public queries let through five pairs of format and way, so six places are enough.
    static std::array<Answer, 6> answers;
    static size_t count = 0;
    // Held during the drawing too, so a second thread with the same question waits for the answer
    // instead of probing again.
    std::lock_guard lock(mutex);
    for (size_t i = 0; i < count; ++i)
        if (answers[i].format == dstFormat && answers[i].way == way) return answers[i].same;
    const bool same = way == Way::BlendScaled ? sdlScalesLikeThis(dstFormat) : sdlDrawsLikeThis(dstFormat, way);
    // With the table full the answer is still right, but it would be worked out anew each time.
    if (count < answers.size()) answers[count++] = {dstFormat, way, same};
    return same;
}

}  // namespace

// Pitches are in bytes and may include padding after the w pixels. A width or height of zero or
// less draws nothing.
void blendRows(const std::uint8_t* src, size_t srcPitch, std::uint8_t* dst, size_t dstPitch, int w, int h) {
    for (int y = 0; y < h; ++y, src += srcPitch, dst += dstPitch)
        blendRow(reinterpret_cast<const std::uint32_t*>(src), reinterpret_cast<std::uint32_t*>(dst), w);
}

void blendScaledRows(const std::uint8_t* src, size_t srcPitch, int srcW, int srcH, std::uint8_t* dst, size_t dstPitch,
                     int w, int h, SDL_Color tint, bool dstAlpha) {
    // Also keeps the divisions below from dividing by zero.
    if (w <= 0 || h <= 0 || srcW <= 0 || srcH <= 0) return;
    // Source pixels per destination pixel in 16.16 fixed point, rounded down. Source sides must
    // stay below 65536 to survive the shift.
    const std::uint32_t incX = (static_cast<std::uint32_t>(srcW) << 16) / static_cast<std::uint32_t>(w);
    const std::uint32_t incY = (static_cast<std::uint32_t>(srcH) << 16) / static_cast<std::uint32_t>(h);
    const std::uint32_t packed =
        std::uint32_t{tint.a} << 24 | std::uint32_t{tint.r} << 16 | std::uint32_t{tint.g} << 8 | tint.b;
    std::vector<std::uint32_t> row(static_cast<size_t>(w));
    std::vector<int> column(static_cast<size_t>(w));
    // Sampling starts half a step in, at the middle of each destination pixel: 8 pixels drawn
    // across 12 use columns 0, 0, 1, 2, 2, 3 and so on. As the step is rounded down, the last
    // column stays inside the source.
    for (int x = 0; x < w; ++x) column[static_cast<size_t>(x)] = static_cast<int>((incX / 2 + incX * x) >> 16);
    for (int y = 0; y < h; ++y, dst += dstPitch) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(src + ((incY / 2 + incY * y) >> 16) * srcPitch);
        // Gathers the chosen pixels side by side, since the vector loops load neighbouring ones.
        for (int x = 0; x < w; ++x) row[static_cast<size_t>(x)] = from[column[static_cast<size_t>(x)]];
        // Without destination alpha the mask writes the unused top byte as 0.
        blendScaledRow(row.data(), reinterpret_cast<std::uint32_t*>(dst), w, packed,
                       dstAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu);
    }
}

bool blendsLikeSdl(Uint32 dstFormat) {
    // Other formats are refused without a probe, as the blend assumes blue, green and red in the
    // low three bytes.
    if (dstFormat != SDL_PIXELFORMAT_ARGB8888 && dstFormat != SDL_PIXELFORMAT_RGB888) return false;
    return askedOnce(dstFormat, Way::Blend);
}

bool copiesLikeSdl(Uint32 dstFormat) {
    // RGB888 is refused here, though the blending queries accept it.
    if (dstFormat != SDL_PIXELFORMAT_ARGB8888) return false;
    return askedOnce(dstFormat, Way::Copy);
}

bool blendsScaledLikeSdl(Uint32 dstFormat) {
    if (dstFormat != SDL_PIXELFORMAT_ARGB8888 && dstFormat != SDL_PIXELFORMAT_RGB888) return false;
    return askedOnce(dstFormat, Way::BlendScaled);
}

// Only the stored answers matter, so the results are dropped. Later queries for this format then
// cost a table lookup instead of a drawing.
void askAhead(Uint32 dstFormat) {
    (void)blendsLikeSdl(dstFormat);
    (void)copiesLikeSdl(dstFormat);
    (void)blendsScaledLikeSdl(dstFormat);
}

}  // namespace eng::ui
