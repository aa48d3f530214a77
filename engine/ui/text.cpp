/*
 * Turns tagged text into styled runs, and lays runs out for measuring and drawing. TextGraphic's
 * setters store a value and mark the result stale; draw() then asks layout() for a block, which
 * takes the pieces from runs(), passes them to layoutText and caches the outcome per scale and
 * rect size. Layout works in pixels while settings and rects are in design units, so sizes are
 * multiplied by the scale going in and divided by it coming out.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "engine/ui/renderer.h"

namespace eng::ui {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Compares without regard to case. The casts matter because std::tolower is undefined for negative
// char values, which UTF-8 bytes can be.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Strips one matching pair of quotes; a lone or mismatched quote stays, and the value then fails
// to parse as a colour or size.
std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

}  // namespace

std::optional<Color> parseColor(std::string_view s) {
    s = unquote(s);
    if (!s.empty() && s[0] == '#') {
        // Six or eight digits after the '#'; the three-digit short form is refused.
        if (s.size() != 7 && s.size() != 9) return std::nullopt;
        std::uint8_t v[4] = {0, 0, 0, 255};
        // Each step reads the two digits after i into v[i / 2]: "#FF8000" gives 255, 128, 0, and
        // the alpha keeps its 255 because no fourth pair exists.
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            int hi = hexDigit(s[i + 1]), lo = i + 2 < s.size() ? hexDigit(s[i + 2]) : -1;
            if (hi < 0 || lo < 0) return std::nullopt;
            v[i / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
        }
        return Color::rgba8(v[0], v[1], v[2], v[3]);
    }
    struct Named {
        const char* name;
        Color c;
    };
    static const Named names[] = {
        {"red", Color::rgba8(255, 0, 0)},       {"green", Color::rgba8(0, 128, 0)},
        {"blue", Color::rgba8(0, 0, 255)},      {"white", Color::rgba8(255, 255, 255)},
        {"black", Color::rgba8(0, 0, 0)},       {"yellow", Color::rgba8(255, 255, 0)},
        {"orange", Color::rgba8(255, 165, 0)},  {"grey", Color::rgba8(128, 128, 128)},
        {"gray", Color::rgba8(128, 128, 128)},  {"cyan", Color::rgba8(0, 255, 255)},
        {"magenta", Color::rgba8(255, 0, 255)},
    };
    for (auto& n : names)
        if (iequals(s, n.name)) return n.c;
    return std::nullopt;
}

// Bold and italic are counters and colours and sizes are stacks, so nested tags restore the outer
// value when closed. The kinds are independent and may overlap: "<b>x<i>y</b>z</i>" gives x bold,
// y bold italic and z italic. A tag that is not understood stays in the text.
std::vector<TextRun> parseRichText(std::string_view text) {
    std::vector<TextRun> runs;
    int bold = 0, italic = 0;
    std::vector<Color> colors;
    std::vector<float> sizes;
    std::string cur;

    auto currentStyle = [&] {
        TextRun r;
        r.style = (bold > 0 ? kBold : 0) | (italic > 0 ? kItalic : 0);
        // Zero stands for no size tag, which is why the parser refuses a size of 0.
        r.size = sizes.empty() ? 0 : sizes.back();
        r.hasColor = !colors.empty();
        if (r.hasColor) r.color = colors.back();
        return r;
    };
    // Ends the pending text in the style now in force, so it must run before a tag changes that
    // style. Text in the same style as the last run is joined to it: "a<b></b>b" comes out as the
    // single run "ab".
    auto flush = [&] {
        if (cur.empty()) return;
        TextRun r = currentStyle();
        if (!runs.empty()) {
            TextRun& last = runs.back();
            if (last.style == r.style && last.size == r.size && last.hasColor == r.hasColor &&
                (!r.hasColor || last.color == r.color)) {
                last.text += cur;
                cur.clear();
                return;
            }
        }
        r.text = std::move(cur);
        // A moved-from string has an unspecified value, so it is emptied explicitly before reuse.
        cur.clear();
        runs.push_back(std::move(r));
    };

    size_t i = 0;
    while (i < text.size()) {
        char ch = text[i];
        if (ch != '<') {
            cur += ch;
            ++i;
            continue;
        }
        size_t close = text.find('>', i + 1);
        size_t nextOpen = text.find('<', i + 1);
        // A '<' with no '>' before the next '<' is ordinary text, so "1 < 2 <b>x</b>" keeps its
        // first '<' and still makes x bold.
        if (close == std::string_view::npos || (nextOpen != std::string_view::npos && nextOpen < close)) {
            cur += ch;
            ++i;
            continue;
        }
        std::string_view tag = text.substr(i + 1, close - i - 1);
        bool handled = false;
        if (!tag.empty() && tag[0] == '/') {
            std::string_view name = tag.substr(1);
            // A closing tag with nothing open is not handled and so remains visible, as for the
            // other kinds below.
            if (iequals(name, "b") && bold > 0) {
                flush();
                --bold;
                handled = true;
            } else if (iequals(name, "i") && italic > 0) {
                flush();
                --italic;
                handled = true;
            } else if (iequals(name, "color") && !colors.empty()) {
                flush();
                colors.pop_back();
                handled = true;
            } else if (iequals(name, "size") && !sizes.empty()) {
                flush();
                sizes.pop_back();
                handled = true;
            }
        } else if (iequals(tag, "b")) {
            flush();
            ++bold;
            handled = true;
        } else if (iequals(tag, "i")) {
            flush();
            ++italic;
            handled = true;
        } else if (tag.size() > 6 && iequals(tag.substr(0, 6), "color=")) {
            // The colour is parsed before flushing, so a bad one changes no state.
            if (auto c = parseColor(tag.substr(6))) {
                flush();
                colors.push_back(*c);
                handled = true;
            }
        } else if (tag.size() > 5 && iequals(tag.substr(0, 5), "size=")) {
            std::string v(unquote(tag.substr(5)));
            if (v.size() > 2 && v.substr(v.size() - 2) == "px") v.resize(v.size() - 2);
            char* end = nullptr;
            float s = std::strtof(v.c_str(), &end);
            // The whole value must be a number: "24px" has lost its suffix and passes, "24pt"
            // leaves end short of the string's end and fails.
            if (!v.empty() && end == v.c_str() + v.size() && std::isfinite(s) && s > 0 && s < 10000) {
                flush();
                sizes.push_back(s);
                handled = true;
            }
        }
        if (handled) {
            i = close + 1;
        } else {
            cur += ch;  // shown as text, scanning resumes after '<'
            ++i;
        }
    }
    flush();
    return runs;
}

std::string plainText(std::string_view richText) {
    std::string out;
    for (auto& r : parseRichText(richText)) out += r.text;
    return out;
}

// --- TextGraphic ---

void TextGraphic::setText(std::string t) {
    // Setting the same text again, as a per-frame caller might, keeps the cached layout.
    if (text_ == t) return;
    text_ = std::move(t);
    invalidate();
}
void TextGraphic::setFont(std::string f) {
    if (font_ == f) return;
    font_ = std::move(f);
    invalidate();
}
void TextGraphic::setFontSize(float s) {
    if (fontSize_ == s) return;
    fontSize_ = s;
    invalidate();
}
void TextGraphic::setAlignment(TextAnchor a) {
    if (alignment_ == a) return;
    alignment_ = a;
    invalidate();
}
void TextGraphic::setWrap(bool w) {
    if (wrap_ == w) return;
    wrap_ = w;
    invalidate();
}
void TextGraphic::setBestFit(bool on, float minSize) {
    bestFit_ = on;
    bestFitMin_ = minSize;
    invalidate();
}
void TextGraphic::setBold(bool b) {
    // Changes its own bit alone, so bold and italic can be set in either order.
    style_ = b ? (style_ | kBold) : (style_ & ~kBold);
    invalidate();
}
void TextGraphic::setItalic(bool i) {
    style_ = i ? (style_ | kItalic) : (style_ & ~kItalic);
    invalidate();
}
void TextGraphic::setLineSpacing(float s) {
    lineSpacing_ = s;
    invalidate();
}
void TextGraphic::setOutline(Color c, float width) {
    outlineColor_ = c;
    outlineWidth_ = std::max(0.f, width);
    // The outline is not among the layout parameters, so a redraw is enough and the text need not
    // be laid out again.
    dirty();
}

// Anchors are numbered row by row from the top left: value 5 gives 5 % 3 = 2, right, and 5 / 3 =
// 1, the middle row.
static int hAlign(TextAnchor a) { return static_cast<int>(a) % 3; }
static int vAlign(TextAnchor a) { return static_cast<int>(a) / 3; }

TextLayoutParams TextGraphic::layoutParams(float scale, float width) const {
    TextLayoutParams p;
    p.font = font_;
    p.unitScale = scale;
    p.wrap = wrap_;
    p.maxWidth = width * scale;
    p.lineSpacing = lineSpacing_;
    p.style = style_;
    p.px = fontSize_ * scale;
    return p;
}

// Tries the full font size first and searches for a smaller one only when best fit is on and the
// block is too large. The reference returned is to cache_, which a later call with another scale
// or rect overwrites.
const TextBlock& TextGraphic::layout(float scale, Vec2 rectSize) const {
    if (cacheValid_ && cacheScale_ == scale && cacheRect_ == rectSize) return cache_;
    auto rs = runs();
    TextLayoutParams p = layoutParams(scale, rectSize.x);
    p.align = hAlign(alignment_);
    cache_ = layoutText(rs, p);
    if (bestFit_) {
        float wpx = rectSize.x * scale, hpx = rectSize.y * scale;
        // Half a pixel of slack keeps rounding from shrinking text that really fits.
        auto fits = [&](const TextBlock& b) { return b.width <= wpx + 0.5f && b.height <= hpx + 0.5f; };
        if (!fits(cache_)) {
            int lo = std::max(1, static_cast<int>(std::floor(bestFitMin_ * scale)));
            // Starts one pixel below the full size, which has just failed. With size 40, minimum
            // 10 and scale 1 the search covers 10 to 39 and tries 24 first. The max leaves at
            // least one size to try.
            int hi = std::max(lo, static_cast<int>(std::lround(fontSize_ * scale)) - 1);
            TextBlock best;
            bool have = false;
            // Largest size that fits; the minimum when none does.
            while (lo <= hi) {
                int mid = (lo + hi) / 2;
                p.px = static_cast<float>(mid);
                TextBlock b = layoutText(rs, p);
                if (fits(b)) {
                    best = std::move(b);
                    have = true;
                    lo = mid + 1;
                } else {
                    hi = mid - 1;
                }
            }
            if (!have) {
                p.px = std::max(1.f, std::floor(bestFitMin_ * scale));
                best = layoutText(rs, p);
            }
            cache_ = std::move(best);
        }
    }
    cacheValid_ = true;
    cacheScale_ = scale;
    cacheRect_ = rectSize;
    return cache_;
}

// Measures at the full font size, ignoring best fit, and bypasses the cache. The current rect
// width is passed as the wrapping width, so with wrap on the height depends on it.
Vec2 TextGraphic::preferredSize() const {
    float scale = object() ? canvasScaleOf(obj()) : 1.f;
    Vec2 size = object() ? rectSize(obj()) : Vec2{0, 0};
    TextBlock b = layoutText(runs(), layoutParams(scale, size.x));
    return {b.width / scale, b.height / scale};
}

void TextGraphic::draw(Renderer2D& r, const DrawContext& ctx) const {
    if (text_.empty()) return;
    Color c = finalColor(ctx.alpha);
    if (c.a <= 0) return;
    const LocalRect& lr = ctx.place.local;
    float scale = ctx.place.scale;
    const TextBlock& b = layout(scale, {lr.w, lr.h});
    float bw = b.width / scale, bh = b.height / scale;
    // The alignment value times 0.5 gives the share of spare room placed before the text: a block
    // 80 wide in a rect of 200 starts at 0, 60 or 120. Y points up, so the vertical share is taken
    // down from the rect's top edge.
    Vec2 topLeft{lr.x + (lr.w - bw) * 0.5f * static_cast<float>(hAlign(alignment_)),
                 lr.y + lr.h - (lr.h - bh) * 0.5f * static_cast<float>(vAlign(alignment_))};
    r.drawText(b, ctx.place.toScreen, topLeft, scale, c, outlineWidth_ * scale, outlineColor_);
}

// One run without parsing, so tags in a label appear as typed.
std::vector<TextRun> Label::runs() const {
    std::vector<TextRun> r(1);
    r[0].text = text_;
    return r;
}

}  // namespace eng::ui
