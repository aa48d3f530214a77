#pragma once
// Picture files to and from SDL surfaces. PNG, which is what the game ships and writes, goes through
// libpng directly; any other format (JPEG, BMP, GIF, WebP, ...) through SDL_image, opened with
// dlopen on the first such picture: SDL_image and its codec libraries cost the start-up a few
// milliseconds of loading and nothing before the first frame needs them. Safe on any thread.
#include <SDL.h>

#include <string>

namespace eng::image {

// A new RGBA32 surface (caller frees) from an encoded picture, or nullptr with `error` set.
SDL_Surface* decode(const void* data, size_t size, std::string* error = nullptr);
SDL_Surface* load(const std::string& path, std::string* error = nullptr);
// Decodes a PNG file into `target`, an RGBA32 surface of the picture's size, touching nothing of
// SDL's but its pixels (safe on a worker thread); false with `error` set.
bool loadPngInto(const std::string& path, SDL_Surface* target, std::string* error = nullptr);

// The size a PNG file announces in its header (read without decoding); false when the file is
// not a PNG or too short to say. The size is what the header claims, however large.
bool pngSize(const std::string& path, int& w, int& h);

// Pictures wider or taller than this many pixels are refused before they are decoded: a header can
// claim any size, and one of 23200 x 23200 would take gigabytes. The setting "maxPictureSide" in
// content/settings.json, else kDefaultMaxPictureSide.
constexpr int kDefaultMaxPictureSide = 4096;
int maxPictureSide();
// Why a picture of this size is refused ("" when it is not).
std::string sizeProblem(long long w, long long h);

// PNG of any surface (converted to RGBA first when needed).
bool savePng(SDL_Surface* s, const std::string& path, std::string* error = nullptr);
bool encodePng(SDL_Surface* s, std::string& out, std::string* error = nullptr);

}  // namespace eng::image
