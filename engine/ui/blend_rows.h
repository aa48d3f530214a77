#pragma once
// Drawing a picture 1:1 straight into the software target's pixels, as SDL's blitter would. A
// label is a 1:1 blend of its texture; SDL spent two thirds of that draw on its way to the blitter,
// and the first frame draws a dozen of them.
#include <SDL.h>

#include <cstddef>
#include <cstdint>

namespace eng::ui {

// `src` (ARGB8888, straight alpha) over `dst` (ARGB8888 or RGB888), `w` x `h` pixels, with SDL's
// rounding: each colour channel s * a / 256 + d * (255 - a) / 256, each part rounded down, the
// alpha as a channel whose source is 255; a pixel of alpha 0 leaves the target as it is, one of 255
// replaces it. Pitches in bytes.
void blendRows(const std::uint8_t* src, size_t srcPitch, std::uint8_t* dst, size_t dstPitch, int w, int h);

// The `srcW` x `srcH` pixels at `src` (ARGB8888, straight alpha) scaled to `w` x `h`, tinted and
// blended over `dst` (ARGB8888, or RGB888 when `!dstAlpha`) as SDL's blitter does in its
// nearest-pixel mode: target column x takes source column (i / 2 + x * i) >> 16 with
// i = (srcW << 16) / w, rows alike; the tint multiplies each channel and the alpha (c * m / 255);
// then each colour channel is s * a / 255 + d * (255 - a) / 255, the alpha a + da * (255 - a) / 255
// (0 on RGB888), every division rounded down. Sides below 32768.
void blendScaledRows(const std::uint8_t* src, size_t srcPitch, int srcW, int srcH, std::uint8_t* dst, size_t dstPitch,
                     int w, int h, SDL_Color tint, bool dstAlpha);

// Whether this SDL blends a straight-alpha ARGB8888 surface onto one of `dstFormat` exactly as
// blendRows does, and copies one without blending byte for byte (SDL_PIXELFORMAT_ARGB8888 only):
// a few pixels are drawn both ways, once per format. Another SDL may round otherwise; then the
// caller leaves drawing to SDL.
bool blendsLikeSdl(Uint32 dstFormat);
bool copiesLikeSdl(Uint32 dstFormat);
// Likewise for blendScaledRows, on ARGB8888 and RGB888 targets.
bool blendsScaledLikeSdl(Uint32 dstFormat);
// All three asked now, on another thread, so that the first frame does not wait for SDL's answers.
void askAhead(Uint32 dstFormat);

}  // namespace eng::ui
