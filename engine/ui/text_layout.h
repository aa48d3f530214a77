#pragma once
// Fonts (SDL_ttf), measuring and line breaking. Independent of any renderer, so layout and
// preferred sizes work headless.
#include <SDL_ttf.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace eng::ui {

constexpr int kBold = 1;
constexpr int kItalic = 2;

// A span of text in one style. size <= 0 and !hasColor mean "the label's own".
struct TextRun {
    std::string text;
    int style = 0;
    float size = 0;
    bool hasColor = false;
    Color color = Color::white();
    bool operator==(const TextRun&) const = default;
};

class TextTexture;

// One drawn piece of a laid-out text: a run of one style on one line. Pixels, relative to the
// block's top-left.
struct TextPiece {
    std::string text;
    std::string font;
    int px = 0;
    int style = 0;
    bool hasColor = false;
    Color color = Color::white();
    float x = 0, y = 0, w = 0, h = 0;
    mutable std::shared_ptr<TextTexture> texture;  // filled on first draw
    mutable std::shared_ptr<TextTexture> outline;
    mutable std::uint64_t rendererId = 0;
    mutable std::uint32_t rgb = 0, outlineRgb = 0;  // colours the textures were made in
};

struct TextBlock {
    std::vector<TextPiece> pieces;
    float width = 0, height = 0;  // pixels
    int px = 0;                   // base pixel size used (after best fit)
    bool fits = true;
};

struct TextLayoutParams {
    std::string font = "Quicksand";
    float px = 40;        // base size in pixels
    float unitScale = 1;  // pixels per design unit, for <size=N> runs
    float maxWidth = 0;   // pixels; <= 0: no limit
    bool wrap = false;
    float lineSpacing = 1;
    int style = 0;
    int align = 0;  // 0 left, 1 centre, 2 right within the block
};

// Breaks runs into lines (at spaces when wrapping, always at '\n') and places the pieces.
TextBlock layoutText(const std::vector<TextRun>& runs, const TextLayoutParams& p);

class Fonts {
public:
    // Font by name ("Quicksand", "Quicksand-Bold", a file name or a path) at a pixel size and style
    // (kBold | kItalic, plus an outline width in pixels << 4). Looks in content/Fonts first, then
    // system fonts; nullptr (with one warning) if none is found.
    static TTF_Font* get(std::string_view name, int px, int style = 0);
    static std::string resolve(std::string_view name, int style);
    // Width and height in pixels of a single line.
    static Vec2 measure(std::string_view name, int px, int style, std::string_view text);
    static int lineHeight(std::string_view name, int px, int style);
    static int ascent(std::string_view name, int px, int style);
    static int height(std::string_view name, int px, int style);
    // `text` on one line in `color` (ARGB8888, coverage in alpha); nullptr without a font.
    static SDL_Surface* render(std::string_view name, int px, int style, const std::string& text, SDL_Color color);
    // Loads the font library on a helper thread now, so that a start that will need it (nothing
    // in the start-up cache) finds it loaded instead of waiting for it at the first text.
    static void loadLibraryAhead();
    static void clear();              // closes every font (tests, shutdown)
    static size_t openCount();        // fonts open now
    static std::uint64_t failures();  // asks for a font that could not be had, ever
};

}  // namespace eng::ui
