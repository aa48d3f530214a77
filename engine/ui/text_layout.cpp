/*
 * Finds and opens fonts, measures text with them, and breaks styled runs into placed pieces.
 * layoutText first asks the start-up cache while that is active; otherwise, or on a miss, it
 * splits the runs into tokens, gathers these into lines by measured width, then places each line.
 * Measuring goes through Fonts::get, which resolves a name to a file, loads the file's bytes and
 * opens them through SDL_ttf, with the results of each step remembered in one shared state.
 * Without a font, sizes are estimated so that layout still works, and such a layout is not cached.
 */
#include "engine/ui/text_layout.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <thread>
#include <tuple>

#include "engine/assets/resources.h"
#include "engine/core/log.h"
#include "engine/core/shared_library.h"
#include "engine/core/threads.h"
#include "engine/ui/text_cache.h"

namespace eng::ui {
namespace {

// The style here includes the outline width in its upper bits. Style and outline are set on the
// TTF_Font itself, so each combination needs its own open font.
struct FontKey {
    std::string name;
    int px, style;
    bool operator<(const FontKey& o) const { return std::tie(name, px, style) < std::tie(o.name, o.px, o.style); }
};

// SDL_ttf is loaded on the first font actually opened, not at program start: it and its shaping
// and font libraries cost every start-up over a millisecond of loading, and a first screen served
// from the start-up text cache (text_cache.h) opens no font at all.
struct TtfApi {
// decltype takes each function's type from SDL_ttf.h without calling or linking to it, so the
// pointers match the header while the library itself is loaded at run time.
#define WS_TTF_FN(name) decltype(&::TTF_##name) name = nullptr;
    WS_TTF_FN(Init)
    WS_TTF_FN(OpenFontRW)
    WS_TTF_FN(CloseFont)
    WS_TTF_FN(SetFontStyle)
    WS_TTF_FN(SetFontOutline)
    WS_TTF_FN(SizeUTF8)
    WS_TTF_FN(FontHeight)
    WS_TTF_FN(FontAscent)
    WS_TTF_FN(FontLineSkip)
    WS_TTF_FN(RenderUTF8_Blended)
#undef WS_TTF_FN
    std::string error;  // empty once loaded and initialised
};

// What decides how the library draws: its own version and those of FreeType and HarfBuzz.
std::string versions(const SharedLibrary& lib) {
    std::string v = "SDL_ttf";
    // The version functions are looked up by hand rather than bound, so a library that lacks one
    // still loads and simply has that part left out of the string.
    if (auto linked = reinterpret_cast<const SDL_version* (*)()>(lib.symbol("TTF_Linked_Version")))
        if (const SDL_version* l = linked())
            v += " " + std::to_string(l->major) + "." + std::to_string(l->minor) + "." + std::to_string(l->patch);
    for (auto [fn, name] :
         {std::pair{"TTF_GetFreeTypeVersion", " FreeType "}, {"TTF_GetHarfBuzzVersion", " HarfBuzz "}})
        if (auto get = reinterpret_cast<void (*)(int*, int*, int*)>(lib.symbol(fn))) {
            int a = 0, b = 0, c = 0;
            get(&a, &b, &c);
            v += name + std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
        }
    return v;
}

// Loaded and initialised once; the library stays up for the whole process (fonts cached here may
// outlive any one UI, and closing them after TTF_Quit would touch freed memory).
const TtfApi& ttf() {
    // A failure is remembered like a success: the error stays for the life of the process and
    // loading is not tried again.
    static const TtfApi api = [] {
        TtfApi a;
        // Static, so that the library object outlives this lambda; the pointers copied into `a`
        // lead into it.
        static SharedLibrary lib("libSDL2_ttf-2.0.so.0");
        lib.bind(a.Init, "TTF_Init");
        lib.bind(a.OpenFontRW, "TTF_OpenFontRW");
        lib.bind(a.CloseFont, "TTF_CloseFont");
        lib.bind(a.SetFontStyle, "TTF_SetFontStyle");
        lib.bind(a.SetFontOutline, "TTF_SetFontOutline");
        lib.bind(a.SizeUTF8, "TTF_SizeUTF8");
        lib.bind(a.FontHeight, "TTF_FontHeight");
        lib.bind(a.FontAscent, "TTF_FontAscent");
        lib.bind(a.FontLineSkip, "TTF_FontLineSkip");
        lib.bind(a.RenderUTF8_Blended, "TTF_RenderUTF8_Blended");
        a.error = lib.error();
        // Init is called through a bound pointer, so the loading error has to be ruled out first.
        if (a.error.empty() && a.Init() != 0) a.error = SDL_GetError();
        if (a.error.empty()) TextCache::libraryLoaded(versions(lib));
        return a;
    }();
    return api;
}

struct FontState {
    // A null value marks a font that could not be opened, so it is not tried again until clear().
    std::map<FontKey, TTF_Font*> fonts;
    // Open fonts go on reading from these bytes, so an entry must not be changed or erased while a
    // font made from it is open.
    std::map<std::string, std::vector<unsigned char>> files;  // font files read once, shared by every size
    // The key is the content root and name joined by '|', plus 1 for bold or 0 for not; an empty
    // path records that nothing was found.
    std::map<std::pair<std::string, int>, std::string> paths;
    bool warned = false;
    bool ttfWarned = false;
    // Counts requests, not distinct fonts: asking twice for the same missing font adds two.
    std::uint64_t failures = 0;
    // At exit (the library itself is never shut down, so this is safe): leaves the leak checkers
    // nothing to report.
    ~FontState() {
        for (auto& [k, f] : fonts)
            if (f) ttf().CloseFont(f);
    }
};

FontState& state() {
    static FontState s;
    return s;
}

bool fileExists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ensureTtf() {
    if (ttf().error.empty()) return true;
    auto& s = state();
    if (!s.ttfWarned) {
        s.ttfWarned = true;
        Log::warning("Fonts unavailable: " + ttf().error);
    }
    return false;
}

// The whole file, read once: FreeType reading through a file stream made well over a thousand
// seek and read calls per start-up, one font size after another.
const std::vector<unsigned char>* fontFile(const std::string& path) {
    // An empty entry stands for a file that was empty or could not be read, and is reported as
    // null without another try. std::map keeps its elements in place, so the returned pointer
    // stays valid when other files are added.
    auto& files = state().files;
    if (auto it = files.find(path); it != files.end()) return it->second.empty() ? nullptr : &it->second;
    std::vector<unsigned char>& bytes = files[path];
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        unsigned char buf[1 << 16];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
        // A read that breaks off midway drops what was read, so a truncated font is never handed
        // out.
        if (std::ferror(f)) bytes.clear();
        std::fclose(f);
    }
    return bytes.empty() ? nullptr : &bytes;
}

// Whether a resolved file already carries the bold weight.
bool isBoldFile(const std::string& path) { return path.find("Bold") != std::string::npos; }

int codepoints(std::string_view s) {
    int n = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx): "é" is C3 A9 and
    // counts as one.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

std::string Fonts::resolve(std::string_view nameView, int style) {
    std::string name(nameView);
    // Bold is the sole style bit that affects the choice of file; italic and outline are applied
    // to the opened font in get().
    bool bold = (style & kBold) != 0;
    auto& st = state();
    // Keyed with the content root too: a root set later (command line) is honoured.
    auto key = std::make_pair(Resources::root() + "|" + name, bold ? 1 : 0);
    if (auto it = st.paths.find(key); it != st.paths.end()) return it->second;

    std::string found;
    // A name with a slash is first tried as a path exactly as given. If no such file exists it
    // goes through the directory search like other names.
    if (name.find('/') != std::string::npos && fileExists(name)) found = name;
    std::vector<std::string> dirs = {Resources::root() + "/Fonts", std::string(WS_SOURCE_DIR) + "/content/Fonts",
                                     "/usr/share/fonts/truetype/quicksand", "/usr/share/fonts/truetype/dejavu"};
    std::string base = name;
    if (base.size() > 4 && base.substr(base.size() - 4) == ".ttf") base.resize(base.size() - 4);
    std::vector<std::string> files;
    if (bold) {
        files.push_back(base + "-Bold.ttf");
        files.push_back(base + "Bold.ttf");
    }
    files.push_back(base + ".ttf");
    files.push_back(base + "-Regular.ttf");
    // Directories are the outer loop, so an earlier directory wins over a better weight in a later
    // one: bold "Quicksand" accepts Quicksand.ttf in the first directory before looking for
    // Quicksand-Bold.ttf in the second.
    for (size_t d = 0; found.empty() && d < dirs.size(); ++d)
        for (auto& f : files)
            if (fileExists(dirs[d] + "/" + f)) {
                found = dirs[d] + "/" + f;
                break;
            }
    if (found.empty()) {
        const char* fallbacks[] = {"/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf",
                                   "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
        const char* boldFallbacks[] = {"/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf",
                                       "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
        if (bold)
            for (auto* f : boldFallbacks)
                if (found.empty() && fileExists(f)) found = f;
        // Also reached for bold when no bold fallback exists; get() then has SDL_ttf thicken the
        // regular face.
        for (auto* f : fallbacks)
            if (found.empty() && fileExists(f)) found = f;
    }
    // An empty result is stored too, which spares later calls the whole round of file checks.
    st.paths[key] = found;
    return found;
}

TTF_Font* Fonts::get(std::string_view name, int px, int style) {
    // Not counted as a failure. The layout code rounds its sizes up to at least 1 and so does not
    // end here.
    if (px <= 0) return nullptr;
    auto& st = state();
    FontKey key{std::string(name), px, style};
    if (auto it = st.fonts.find(key); it != st.fonts.end()) {
        // A known failure is counted again on purpose of the total: layoutText compares the count
        // before and after a layout, and would otherwise miss that this one used estimates.
        if (!it->second) ++st.failures;
        return it->second;
    }
    if (!ensureTtf()) {
        ++st.failures;
        return nullptr;
    }
    std::string path = resolve(name, style & 3);
    TTF_Font* f = nullptr;
    // SDL_RWFromConstMem does not copy, so the font reads straight from the shared bytes. The 1
    // makes SDL_ttf close the stream along with the font.
    if (const auto* bytes = path.empty() ? nullptr : fontFile(path))
        f = ttf().OpenFontRW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1, px);
    if (!f) {
        ++st.failures;
        if (!st.warned) {
            st.warned = true;
            Log::warning("No font found for '" + std::string(name) + "': text is not drawn");
        }
        st.fonts[key] = nullptr;
        return nullptr;
    }
    int ttfStyle = 0;
    // A file that is already bold must not be thickened a second time.
    if ((style & kBold) && !isBoldFile(path)) ttfStyle |= TTF_STYLE_BOLD;
    if (style & kItalic) ttfStyle |= TTF_STYLE_ITALIC;
    ttf().SetFontStyle(f, ttfStyle);
    // The outline width sits above the low four bits: style 33 is 2 << 4 plus kBold, so a 2 pixel
    // outline in bold.
    if (int outline = style >> 4; outline > 0) ttf().SetFontOutline(f, outline);
    // Bounded: best fit and zooms can ask for many sizes.
    if (st.fonts.size() >= 96) clear();
    state().fonts[key] = f;
    return f;
}

Vec2 Fonts::measure(std::string_view name, int px, int style, std::string_view text) {
    TTF_Font* f = get(name, px, style);
    // Estimate without a font: at 10 pixels a three-letter word measures 16.5 by 12.
    if (!f) return {0.55f * px * codepoints(text), 1.2f * px};
    int w = 0, h = 0;
    // Empty text keeps width 0 but still gets the font's height.
    if (!text.empty()) ttf().SizeUTF8(f, std::string(text).c_str(), &w, &h);
    return {static_cast<float>(w), static_cast<float>(ttf().FontHeight(f))};
}

int Fonts::lineHeight(std::string_view name, int px, int style) {
    TTF_Font* f = get(name, px, style);
    return f ? ttf().FontLineSkip(f) : static_cast<int>(std::lround(1.2f * px));
}

int Fonts::ascent(std::string_view name, int px, int style) {
    TTF_Font* f = get(name, px, style);
    return f ? ttf().FontAscent(f) : px;
}

int Fonts::height(std::string_view name, int px, int style) {
    TTF_Font* f = get(name, px, style);
    return f ? ttf().FontHeight(f) : px;
}

SDL_Surface* Fonts::render(std::string_view name, int px, int style, const std::string& text, SDL_Color color) {
    TTF_Font* f = get(name, px, style);
    return f && !text.empty() ? ttf().RenderUTF8_Blended(f, text.c_str(), color) : nullptr;
}

void Fonts::loadLibraryAhead() {
    // Opens no font. If the main thread reaches ttf() while loading is under way, it waits there
    // for the static to be finished.
    threads::startAside([] { ttf(); }).detach();  // ttf() is made once, whichever thread asks first
}

void Fonts::clear() {
    auto& st = state();
    for (auto& [k, f] : st.fonts)
        if (f) ttf().CloseFont(f);
    // Forgets the failed entries as well, so those fonts are looked up anew; file bytes and
    // resolved paths stay.
    st.fonts.clear();
}

size_t Fonts::openCount() {
    size_t n = 0;
    for (auto& [k, f] : state().fonts) n += f != nullptr;
    return n;
}

// Never goes down, not even after clear(), so two readings can be compared.
std::uint64_t Fonts::failures() { return state().failures; }

// --- layout ---

namespace {

// `text` is a view into the run's string, so the runs must outlive the tokens and stay unchanged;
// `run` is the index of that run.
struct Token {
    int run;
    std::string_view text;
    enum Kind { Word, Space, Newline } kind;
};

// Cuts each run on its own, so a token never spans two runs. "ab  c\n" gives Word "ab", Space of
// two characters, Word "c" and Newline; an empty run gives nothing.
void tokenize(const std::vector<TextRun>& runs, std::vector<Token>& out) {
    for (size_t r = 0; r < runs.size(); ++r) {
        std::string_view s = runs[r].text;
        size_t i = 0;
        while (i < s.size()) {
            if (s[i] == '\n') {
                out.push_back({static_cast<int>(r), s.substr(i, 1), Token::Newline});
                ++i;
            } else if (s[i] == ' ' || s[i] == '\t') {
                size_t j = i;
                while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
                out.push_back({static_cast<int>(r), s.substr(i, j - i), Token::Space});
                i = j;
            } else {
                size_t j = i;
                while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\n') ++j;
                out.push_back({static_cast<int>(r), s.substr(i, j - i), Token::Word});
                i = j;
            }
        }
    }
}

// Part of a line taken from a single run. `w` is the measured width of the whole `text` and has to
// be renewed whenever the text changes.
struct LinePiece {
    int run;
    std::string text;
    float w = 0;
};

}  // namespace

namespace {

TextBlock layoutWithFonts(const std::vector<TextRun>& runs, const TextLayoutParams& p) {
    TextBlock block;
    // Rounded to whole pixels and never below 1, since get() refuses a size of 0.
    block.px = std::max(1, static_cast<int>(std::lround(p.px)));
    std::vector<Token> tokens;
    tokenize(runs, tokens);

    auto runPx = [&](int r) {
        // A run with its own size 20 at unitScale 1.5 is set at 30 pixels; a run with size 0 takes
        // the base size, which is in pixels already.
        float s = runs[r].size > 0 ? runs[r].size * p.unitScale : p.px;
        return std::max(1, static_cast<int>(std::lround(s)));
    };
    // The label's style adds to the run's and cannot be switched off by it. The mask drops outline
    // bits, so an outline does not change the measured widths.
    auto runStyle = [&](int r) { return (runs[r].style | p.style) & 3; };
    auto width = [&](int r, std::string_view t) { return Fonts::measure(p.font, runPx(r), runStyle(r), t).x; };

    // Starts with one empty line, so lines.back() is always valid and empty text still gets the
    // height of one line.
    std::vector<std::vector<LinePiece>> lines(1);
    auto lineWidth = [&](const std::vector<LinePiece>& l) {
        float w = 0;
        for (auto& lp : l) w += lp.w;
        return w;
    };
    bool limit = p.wrap && p.maxWidth > 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        auto& line = lines.back();
        if (t.kind == Token::Newline) {
            lines.emplace_back();
            continue;
        }
        // A wrap puts its word on the new line at once, so a line found empty here follows a '\n'.
        // The first line keeps its leading spaces.
        if (t.kind == Token::Space && line.empty() && lines.size() > 1 && limit)
            continue;  // no leading space after a wrap
        // Try appending to the last piece of the same run.
        if (!line.empty() && line.back().run == t.run) {
            // The joined text is measured as a whole, because kerning and shaping across the joint
            // can make it differ from the sum of its parts.
            std::string joined = line.back().text + std::string(t.text);
            float w = width(t.run, joined);
            // Swaps the last piece's old width for the joined one: with pieces of 30 and 50, a
            // joined width of 75 and a limit of 100, 30 + 75 = 105 wraps. Spaces never wrap; they
            // may run past the limit and are trimmed once a word does.
            if (limit && t.kind == Token::Word && lineWidth(line) - line.back().w + w > p.maxWidth) {
                // Wrap: drop trailing spaces of this line, start a new one.
                auto& last = line.back();
                while (!last.text.empty() && (last.text.back() == ' ' || last.text.back() == '\t'))
                    last.text.pop_back();
                last.w = width(last.run, last.text);
                // Must come after the trimming: growing `lines` can move its elements, which
                // leaves `line` and `last` dangling.
                lines.emplace_back();
                lines.back().push_back({t.run, std::string(t.text), width(t.run, t.text)});
                continue;
            }
            line.back().text = std::move(joined);
            line.back().w = w;
            continue;
        }
        float w = width(t.run, t.text);
        // The check for an empty line lets a word wider than the limit stand there, as a wrap
        // would gain nothing and leave a blank line behind.
        if (limit && t.kind == Token::Word && !line.empty() && lineWidth(line) + w > p.maxWidth) {
            auto& last = line.back();
            while (!last.text.empty() && (last.text.back() == ' ' || last.text.back() == '\t')) last.text.pop_back();
            last.w = width(last.run, last.text);
            lines.emplace_back();
            lines.back().push_back({t.run, std::string(t.text), w});
            continue;
        }
        line.push_back({t.run, std::string(t.text), w});
    }

    // Place lines: baseline-aligned pieces, each line advanced by its tallest line skip.
    float y = 0;
    // Alignment needs the widest line, so all widths are gathered before any piece is placed.
    float maxW = 0;
    std::vector<float> widths;
    for (auto& l : lines) {
        float w = lineWidth(l);
        widths.push_back(w);
        maxW = std::max(maxW, w);
    }
    block.width = maxW;
    for (size_t li = 0; li < lines.size(); ++li) {
        auto& l = lines[li];
        int ascent = 0, skip = 0;
        if (l.empty()) {
            // A blank line has no pieces to measure and takes its height from the label's own size
            // and style.
            skip = Fonts::lineHeight(p.font, block.px, p.style & 3);
        }
        for (auto& lp : l) {
            ascent = std::max(ascent, Fonts::ascent(p.font, runPx(lp.run), runStyle(lp.run)));
            skip = std::max(skip, Fonts::lineHeight(p.font, runPx(lp.run), runStyle(lp.run)));
        }
        // `align` works as a factor: in a block 200 wide, a line of 120 starts at 0, 40 or 80 for
        // 0, 1 and 2.
        float x = (maxW - widths[li]) * 0.5f * static_cast<float>(p.align);
        for (auto& lp : l) {
            // Trimming at a wrap can leave a piece empty. It is not drawn, though it still counted
            // towards the line's ascent and skip above.
            if (!lp.text.empty()) {
                int a = Fonts::ascent(p.font, runPx(lp.run), runStyle(lp.run));
                TextPiece piece;
                piece.text = lp.text;
                piece.font = p.font;
                piece.px = runPx(lp.run);
                piece.style = runStyle(lp.run);
                piece.hasColor = runs[lp.run].hasColor;
                piece.color = runs[lp.run].color;
                piece.x = x;
                // Shifts smaller text down to the shared baseline: with a line ascent of 30, a
                // piece of ascent 20 sits 10 lower.
                piece.y = y + static_cast<float>(ascent - a);
                piece.w = lp.w;
                piece.h = static_cast<float>(Fonts::height(p.font, piece.px, piece.style));
                block.pieces.push_back(std::move(piece));
            }
            x += lp.w;
        }
        float adv = static_cast<float>(skip);
        // The last line is not stretched by lineSpacing: two lines of skip 50 at spacing 1.2 give
        // 60 + 50 = 110.
        y += li + 1 < lines.size() ? adv * p.lineSpacing : adv;
    }
    block.height = y;
    // Half a pixel of slack absorbs rounding. Only width is judged here, and only when wrapping to
    // a limit; the height is left for the caller to compare.
    if (limit && maxW > p.maxWidth + 0.5f) block.fits = false;
    return block;
}

}  // namespace

TextBlock layoutText(const std::vector<TextRun>& runs, const TextLayoutParams& p) {
    if (!TextCache::active()) return layoutWithFonts(runs, p);
    std::string key = TextCache::layoutKey(runs, p);
    if (TextBlock cached; TextCache::findLayout(key, p, cached)) return cached;
    auto failures = Fonts::failures();
    TextBlock block = layoutWithFonts(runs, p);
    // An unchanged count means that no font request failed during the layout. Otherwise some sizes
    // may be estimates, and keeping them would bring them back after the font is available.
    if (Fonts::failures() == failures) TextCache::keepLayout(key, block, p);
    return block;
}

}  // namespace eng::ui
