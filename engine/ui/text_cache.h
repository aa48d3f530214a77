#pragma once
// The start-up text cache: the laid-out blocks and rasterised runs of the text a session showed in
// its first frames, kept in the data folder for the next start. Served from it, the first screen
// opens no font, hints no glyph and does not even load SDL_ttf; anything not in it goes to the
// fonts as always.
//
// A hit gives exactly what the fonts would: keys carry every input of the layout or raster, the
// file names the font files (path, size, modification time) and the SDL_ttf and FreeType versions
// it was made with, and anything that no longer matches throws the whole file away. A file that
// cannot be read whole is ignored the same way; nothing in it is trusted beyond its own bounds.
// Main thread only, like the rest of the UI.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/text_layout.h"

namespace eng::ui {

// Coverage of one run of text, one byte a pixel; drawn in any colour.
struct TextMask {
    int w = 0, h = 0;
    std::vector<std::uint8_t> alpha;
};

class TextCache {
public:
    static constexpr int kRecordedFrames = 30;  // what the first half second shows is kept
    static constexpr const char* kFileName = "textcache.bin";

    // Loads `dir`/textcache.bin when it is there and still matches, and records from now on.
    static void open(const std::string& dir);
    // Ends the recording (see frameRendered) and forgets everything.
    static void close();
    // Open and still recording: only then do the finds and keeps below do anything.
    static bool active();
    // Called by the UI after each frame drawn: after kRecordedFrames the recording ends and, when it
    // differs from what was loaded, is written for the next start.
    static void frameRendered();

    // Layouts: nullptr on a miss. keepLayout ignores blocks made without a font.
    static std::string layoutKey(const std::vector<TextRun>& runs, const TextLayoutParams& p);
    static std::shared_ptr<const TextBlock> findLayout(const std::string& key);
    static void keepLayout(const std::string& key, const TextBlock& block, const TextLayoutParams& p,
                           const std::vector<TextRun>& runs);

    // Rasterised runs, by font, pixel size, style (with the outline width << 4) and text.
    static std::string maskKey(const std::string& text, const std::string& font, int px, int style);
    static std::shared_ptr<const TextMask> findMask(const std::string& key);
    // `surface` is what the fonts rendered in a single colour (ARGB8888).
    static void keepMask(const std::string& key, const SDL_Surface* surface, const std::string& font, int style);
    // ARGB8888 in `rgb` with the mask's coverage as alpha: what SDL_ttf renders in that colour.
    static SDL_Surface* paint(const TextMask& mask, SDL_Color rgb);

    // The font library's versions, once it is loaded (the fonts report it): a cache made with
    // another is dropped, and its file removed if the recording is over.
    static void libraryLoaded(const std::string& stamp);

    struct Stats {
        size_t layouts = 0, masks = 0;  // loaded from the file
        std::uint64_t hits = 0, misses = 0;
        bool saved = false;  // this session wrote the file
    };
    static Stats stats();
};

}  // namespace eng::ui
