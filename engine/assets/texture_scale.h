#pragma once
// Resizing RGBA pixel buffers and textures on the processor: nearest-pixel or bilinear sampling,
// destination rows split across worker threads (started on first need and kept until exit). Every
// call keeps its own working state, so any number of scalings may run at once on any threads; the
// caller works on its own rows too and blocks until all are done.
//
//   auto small = eng::texscale::scaled(*picture, 270, 270, eng::texscale::Filter::Bilinear);
//   eng::texscale::scaleInPlace(*picture, 512, 512, eng::texscale::Filter::Nearest);
//   eng::texscale::scale(src, {.w = 256, .h = 256}, dst, {.w = 512, .h = 512}, Filter::Bilinear, {.threads = 1});
//
// Sampling (4 channels of 8 bits, each channel on its own, so the byte order does not matter):
// - Nearest: ratio = source size / new size; destination (x, y) takes source column
//   floor(ratioX * x) of source row floor(ratioY * y).
// - Bilinear: ratio = 1 / (new size / (source size - 1)), so the first destination pixel sits on
//   the first source pixel and the last one just short of the last source pixel. X0 = floor(x *
//   ratioX), fx = x * ratioX - X0 (likewise Y0, fy); the four pixels at X0, X0 + 1 of rows Y0, Y0 + 1
//   are blended a + (b - a) * f, first along each row by fx, then between the rows by fy. A source
//   1 pixel wide (or high) repeats that pixel: the second sample never leaves the picture.
// The pixels are those of single-precision float arithmetic on channels as fractions 0..1 (byte /
// 255), scaled back by 255 and rounded to the nearest byte (ties to even). Enlarging with AVX2 the
// kernels do exactly that arithmetic; elsewhere they blend the bytes themselves (no division),
// which lands within 1/1000 of a byte of it, and work out again the exact way the few pixels within
// 1/2048 of a half.
// Textures in the engine are RGBA32.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {
class Texture;
}

namespace eng::texscale {

enum class Filter { Nearest, Bilinear };

// A block of 32-bit pixels; `stride` is in pixels (0: the width).
struct PixelsRef {
    std::uint32_t* pixels = nullptr;
    int w = 0, h = 0;
    int stride = 0;
};
struct ConstPixelsRef {
    const std::uint32_t* pixels = nullptr;
    int w = 0, h = 0;
    int stride = 0;
};

// The widest vector instructions the kernels may use (never wider than the processor has). All give
// the same pixels; tests and benchmarks compare them.
enum class Simd { Best, Avx2, Sse2 };

struct Options {
    // Threads including the caller, never more than the new height nor the processor count. 0: the
    // processor count, but one per 64 K destination pixels at most (handing rows over costs more
    // than it saves on less).
    int threads = 0;
    Simd simd = Simd::Best;
};
// The thread count `threads = 0` gives for a destination of w x h.
int autoThreads(int w, int h);

// Rows [start, end) of the destination that one thread scales.
struct RowSlice {
    int start = 0, end = 0;
    bool operator==(const RowSlice&) const = default;
};
// How `newHeight` rows are cut into `parts` slices (capped at newHeight): parts - 1 equal slices of
// newHeight / parts rows, the remainder last.
std::vector<RowSlice> rowSlices(int newHeight, int parts);
// The slices a scaling with `threads` threads hands out, in order: each thread, the caller among
// them, takes the next one left until none are. Each is half an equal share of the rows still left,
// so the first are long and the last short: a thread that starts late, or a core taken by another
// program, holds up the end by no more than a short slice. None is under ~8 K pixels unless the
// picture is, and the last takes any scrap left.
std::vector<RowSlice> workSlices(int newWidth, int newHeight, int threads);
// The processor count the default (threads = 0) uses.
int defaultThreads();

// Scales `src` into `dst` (their sizes give the ratios). False, with `error` set, for an empty or
// missing buffer; `src` and `dst` must not overlap.
bool scale(ConstPixelsRef src, PixelsRef dst, Filter filter, Options opt = {}, std::string* error = nullptr);
// Into a new tightly packed buffer (empty on error).
std::vector<std::uint32_t> scale(ConstPixelsRef src, int newWidth, int newHeight, Filter filter, Options opt = {},
                                 std::string* error = nullptr);

// A new RGBA32 texture of the given size with the same name; nullptr (and `error`) on a bad size or
// an empty source.
std::shared_ptr<Texture> scaled(const Texture& src, int newWidth, int newHeight, Filter filter, Options opt = {},
                                std::string* error = nullptr);
// Resizes the texture's pixels; its drawn copy is refreshed on the next draw. Sprites cut from it
// keep their pixel rectangles, which the caller adjusts. False (texture unchanged) on error.
bool scaleInPlace(Texture& tex, int newWidth, int newHeight, Filter filter, Options opt = {},
                  std::string* error = nullptr);

}  // namespace eng::texscale
