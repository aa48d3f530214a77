#pragma once
// Text in the start-up cache (engine/assets/startup_cache.h): the laid-out blocks and rasterised
// runs of the first frames' text. Served from it, the first screen opens no font, hints no glyph
// and does not even load SDL_ttf; anything not in it goes to the fonts as always.
//
// A hit gives exactly what the fonts would: keys carry every input of the layout or raster and the
// font files the names resolve to (whose size and modification time the cache checks), and the
// entries carry the SDL_ttf, FreeType and HarfBuzz versions that made them. Main thread only, like
// the rest of the UI.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/startup_cache.h"
#include "engine/ui/text_layout.h"

namespace eng::ui {

// Coverage of one run of text, one byte a pixel (row after row), drawn in any colour.
struct TextMask {
    int w = 0, h = 0;
    CacheBlob alpha;
};

class TextCache {
public:
    // Whether the start-up cache is recording: only then do the calls below do anything.
    static bool active() { return StartupCache::active(); }

    static std::string layoutKey(const std::vector<TextRun>& runs, const TextLayoutParams& p);
    // False on a miss; `found` is the block (or mask) otherwise.
    static bool findLayout(const std::string& key, const TextLayoutParams& p, TextBlock& found);
    static void keepLayout(const std::string& key, const TextBlock& block, const TextLayoutParams& p);

    // Rasterised runs, by font, pixel size, style (with the outline width << 4) and text.
    static std::string maskKey(const std::string& text, const std::string& font, int px, int style);
    static bool findMask(const std::string& key, const std::string& font, int style, TextMask& found);
    // `surface` is what the fonts rendered in a single colour (ARGB8888).
    static void keepMask(const std::string& key, const SDL_Surface* surface, const std::string& font, int style);
    // ARGB8888 in `rgb` with the mask's coverage as alpha, what SDL_ttf renders in that colour,
    // written into `pixels` (mask.h rows of `pitch` bytes): straight into a texture's.
    static void paintInto(const TextMask& mask, SDL_Color rgb, void* pixels, int pitch);

    // The font library's versions, once it is loaded (the fonts report it).
    static void libraryLoaded(const std::string& stamp);
};

}  // namespace eng::ui
