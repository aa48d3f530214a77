/*
 * Turns laid-out text blocks and single-colour text rasters into flat byte strings for
 * StartupCache, and back again. A caller builds a key from the inputs, asks the matching find
 * method, and on a miss makes the result with the fonts and hands it to the matching keep method.
 * The bytes carry no field names, so each find must read the fields in the order its keep writes
 * them. Layouts and masks share the store under separate kind letters, and paintInto turns a
 * stored mask back into coloured pixels.
 */
#include "engine/ui/text_cache.h"

#include <algorithm>
#include <cstring>

#include "engine/assets/byte_codec.h"

namespace eng::ui {
namespace {

constexpr char kLayout = 'L';
constexpr char kMask = 'M';

// The files a font name resolves to, regular and bold when `bothWeights`, else the style's own:
// keys carry them (a name may resolve elsewhere under another content folder) and the cache checks
// them (a font file may be replaced).
std::vector<std::string> fontFiles(const std::string& font, int style, bool bothWeights) {
    // With `bothWeights` false the loop takes the one weight that matches the bold bit: style 17
    // (outline 1, bold) gives 17 & 1 = 1, so just the bold file. A font whose two weights resolve
    // to the same path is listed once, and a name that resolves to nothing adds no entry.
    std::vector<std::string> files;
    for (int weight : {0, kBold}) {
        if (!bothWeights && weight != (style & kBold)) continue;
        std::string path = Fonts::resolve(font, weight);
        if (!path.empty() && std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
    }
    return files;
}

void color(ByteWriter& w, const Color& c) { w.pod(c.r), w.pod(c.g), w.pod(c.b), w.pod(c.a); }
Color color(ByteReader& r) {
    Color c;
    c.r = r.pod<float>(), c.g = r.pod<float>(), c.b = r.pod<float>(), c.a = r.pod<float>();
    return c;
}

}  // namespace

std::string TextCache::layoutKey(const std::vector<TextRun>& runs, const TextLayoutParams& p) {
    ByteWriter w;
    // Single runs may be bold whatever the base style is, so both weights go into the key.
    for (const std::string& file : fontFiles(p.font, 0, true)) w.str(file);
    w.str(p.font);
    w.pod(p.px), w.pod(p.unitScale), w.pod(p.maxWidth), w.pod(static_cast<std::uint8_t>(p.wrap));
    w.pod(p.lineSpacing), w.pod(static_cast<std::int32_t>(p.style)), w.pod(static_cast<std::int32_t>(p.align));
    for (const TextRun& r : runs) {
        w.str(r.text), w.pod(static_cast<std::int32_t>(r.style)), w.pod(r.size);
        w.pod(static_cast<std::uint8_t>(r.hasColor)), color(w, r.color);
    }
    return std::move(w.out);
}

bool TextCache::findLayout(const std::string& key, const TextLayoutParams& p, TextBlock& found) {
    // The block is built in a local and moved to `found` at the end, so a miss leaves the caller's
    // object untouched.
    CacheBlob blob = StartupCache::find(kLayout, key);
    if (!blob) return false;
    ByteReader r(blob.view());
    TextBlock b;
    b.width = r.pod<float>(), b.height = r.pod<float>(), b.px = r.pod<std::int32_t>();
    b.fits = r.pod<std::uint8_t>() != 0;
    // The terms follow one piece as keepLayout writes it: two strings, px, style, colour flag,
    // four colour floats, four placement floats, 57 in all. They must change together with the
    // fields below.
    for (auto n = r.count(8 + 8 + 4 + 4 + 1 + 16 + 16); r.ok && n > 0; --n) {
        TextPiece piece;
        piece.text = r.str(), piece.font = r.str();
        piece.px = r.pod<std::int32_t>(), piece.style = r.pod<std::int32_t>();
        piece.hasColor = r.pod<std::uint8_t>() != 0, piece.color = color(r);
        piece.x = r.pod<float>(), piece.y = r.pod<float>(), piece.w = r.pod<float>(), piece.h = r.pod<float>();
        b.pieces.push_back(std::move(piece));
    }
    if (!r.atEnd()) return false;
    StartupCache::keep(kLayout, key, std::move(blob), fontFiles(p.font, 0, true));  // shown again: kept again
    found = std::move(b);
    return true;
}

void TextCache::keepLayout(const std::string& key, const TextBlock& b, const TextLayoutParams& p) {
    if (!active()) return;
    ByteWriter w;
    w.pod(b.width), w.pod(b.height), w.pod(static_cast<std::int32_t>(b.px)), w.pod(static_cast<std::uint8_t>(b.fits));
    w.pod(static_cast<std::uint32_t>(b.pieces.size()));
    // Textures and their colours are left out: they belong to a renderer, and a piece read back
    // gets its own on first draw.
    for (const TextPiece& piece : b.pieces) {
        w.str(piece.text), w.str(piece.font);
        w.pod(static_cast<std::int32_t>(piece.px)), w.pod(static_cast<std::int32_t>(piece.style));
        w.pod(static_cast<std::uint8_t>(piece.hasColor)), color(w, piece.color);
        w.pod(piece.x), w.pod(piece.y), w.pod(piece.w), w.pod(piece.h);
    }
    StartupCache::keep(kLayout, key, CacheBlob::of(std::move(w.out)), fontFiles(p.font, 0, true));
}

std::string TextCache::maskKey(const std::string& text, const std::string& font, int px, int style) {
    ByteWriter w;
    for (const std::string& file : fontFiles(font, style, false)) w.str(file);
    w.str(font), w.pod(static_cast<std::int32_t>(px)), w.pod(static_cast<std::int32_t>(style));
    // The text goes last and raw; nothing follows it, so it needs no length to mark its end.
    w.out += text;
    return std::move(w.out);
}

bool TextCache::findMask(const std::string& key, const std::string& font, int style, TextMask& found) {
    CacheBlob blob = StartupCache::find(kMask, key);
    if (!blob) return false;
    ByteReader r(blob.view());
    int w = r.pod<std::int32_t>(), h = r.pod<std::int32_t>();
    // Checked before the multiplication below, so a damaged header cannot ask for an absurd size:
    // at most 16384 * 16384 bytes.
    if (!r.ok || w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
    std::string_view alpha = r.bytes(static_cast<size_t>(w) * static_cast<size_t>(h));
    if (!r.atEnd()) return false;
    // Passes the blob without moving it, since the lines below still need its owner.
    StartupCache::keep(kMask, key, blob, fontFiles(font, style, false));
    found.w = w, found.h = h;
    // The mask points into the blob's own bytes, just past the two sizes, and copies nothing;
    // holding the owner keeps those bytes alive.
    found.alpha = CacheBlob{std::move(blob.owner), reinterpret_cast<const std::uint8_t*>(alpha.data()), alpha.size()};
    return true;
}

void TextCache::keepMask(const std::string& key, const SDL_Surface* surface, const std::string& font, int style) {
    if (!active() || !surface || surface->format->format != SDL_PIXELFORMAT_ARGB8888 || surface->w <= 0 ||
        surface->h <= 0)
        return;
    ByteWriter w;
    w.pod(static_cast<std::int32_t>(surface->w)), w.pod(static_cast<std::int32_t>(surface->h));
    // The first pixel sets the colour that the rest must share, transparent pixels included. A
    // pixel 0x80FF0000 then leaves just its coverage, 0x80, in the entry.
    std::uint32_t rgb = *static_cast<const std::uint32_t*>(surface->pixels) & 0xFFFFFFu;
    for (int y = 0; y < surface->h; ++y) {
        // Rows are found by pitch, in bytes, because a surface may pad them beyond w * 4.
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface->pixels) +
                                                                 static_cast<size_t>(y) * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            if ((row[x] & 0xFFFFFFu) != rgb) return;  // not one colour: paint() could not give it back
            w.out += static_cast<char>(row[x] >> 24);
        }
    }
    StartupCache::keep(kMask, key, CacheBlob::of(std::move(w.out)), fontFiles(font, style, false));
}

void TextCache::paintInto(const TextMask& mask, SDL_Color c, void* pixels, int pitch) {
    using Bytes = std::uint8_t __attribute__((vector_size(8)));
    using Words = std::uint32_t __attribute__((vector_size(32)));
    // The colour's own alpha is ignored; coverage alone fills the top byte.
    const std::uint32_t rgb = (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
    for (int y = 0; y < mask.h; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + static_cast<size_t>(y) * pitch);
        const std::uint8_t* a = mask.alpha.data + static_cast<size_t>(y) * mask.w;
        // A row 19 pixels wide takes two vector steps for pixels 0 to 15, and the plain loop below
        // finishes 16 to 18.
        int x = 0;
        for (; x + 8 <= mask.w; x += 8) {  // eight pixels at a time
            Bytes b;
            // Copied with memcpy because neither the mask row nor the target row has to be aligned
            // for vector access.
            std::memcpy(&b, a + x, sizeof b);
            // The shift binds tighter than the OR: coverage 0x80 in pure red becomes 0x80000000,
            // then 0x80FF0000.
            Words w = __builtin_convertvector(b, Words) << 24 | rgb;
            std::memcpy(row + x, &w, sizeof w);
        }
        for (; x < mask.w; ++x) row[x] = (std::uint32_t{a[x]} << 24) | rgb;
    }
}

void TextCache::libraryLoaded(const std::string& stamp) {
    StartupCache::stamp(kLayout, stamp);
    StartupCache::stamp(kMask, stamp);
}

}  // namespace eng::ui
