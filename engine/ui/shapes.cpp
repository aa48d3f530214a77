#include "engine/ui/shapes.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "engine/assets/texture.h"

namespace eng::ui {

namespace {

void paintRoundedRect(SDL_Surface* s, const RoundedRectShape& shape, SDL_Color tint = {255, 255, 255, 255}) {
    const int w = shape.width, h = shape.height, lip = shape.lip, stroke = shape.stroke;
    const float r = static_cast<float>(std::min(shape.radius, std::min(w, h) / 2));
    auto distance = [&](float px, float py, float inset) {
        // Signed distance to the rounded rectangle shrunk by `inset`; negative inside.
        float rr = std::max(r - inset, 0.f);
        float hx = w * 0.5f - inset, hy = h * 0.5f - inset;
        float qx = std::fabs(px - w * 0.5f) - (hx - rr), qy = std::fabs(py - h * 0.5f) - (hy - rr);
        float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
        return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - rr;
    };
    auto coverage = [](float d) { return std::clamp(0.5f - d, 0.f, 1.f); };
    auto alpha = [&](int x, int y) {
        float px = x + 0.5f, py = y + 0.5f;
        float a = coverage(distance(px, py, 0));
        if (stroke > 0) a = std::min(a, 1.f - coverage(distance(px, py, static_cast<float>(stroke))));
        return static_cast<std::uint32_t>(std::lround(a * 255));
    };
    // Most pixels of a corner lie well inside or outside the arc, where the coverage is exactly 1 or
    // 0: told apart by the squared distance (1.5 px of margin), only those near the arc take the
    // square root and rounding.
    const float inner2 = r > 1.5f ? (r - 1.5f) * (r - 1.5f) : -1.f, outer2 = (r + 1.5f) * (r + 1.5f);
    auto cornerAlpha = [&](int x, int y) -> std::uint32_t {
        if (stroke == 0) {
            float qx = std::fabs(x + 0.5f - w * 0.5f) - (w * 0.5f - r),
                  qy = std::fabs(y + 0.5f - h * 0.5f) - (h * 0.5f - r);
            if (qx > 0 || qy > 0) {
                float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f), d2 = ox * ox + oy * oy;
                if (d2 <= inner2) return 255;
                if (d2 >= outer2) return 0;
            } else if (std::max(qx, qy) - r <= -1.5f) {
                return 255;
            }
        }
        return alpha(x, y);
    };
    // Beyond `edge` from both borders the shape is flat: on a column between the corners the alpha
    // depends on y alone, on a row between them on x alone. Only the four corner squares need the
    // distance per pixel.
    const int edge = static_cast<int>(r) + stroke + 2;
    const bool midCols = edge < w - edge, midRows = edge < h - edge;
    std::vector<std::uint32_t> colAlpha(h), rowAlpha(w);
    if (midCols)
        for (int y = 0; y < h; ++y) colAlpha[y] = alpha(edge, y);
    if (midRows)
        for (int x = 0; x < w; ++x) rowAlpha[x] = alpha(x, edge);
    // A row's alphas on the corner columns, left half only: the distance is the same either side of
    // the middle, so the right half mirrors it.
    const int span = std::min(edge, (w + 1) / 2);
    std::vector<std::uint32_t> corner(span);
    auto cornerRow = [&](int y) {
        if (stroke > 0) {
            for (int x = 0; x < span; ++x) corner[x] = cornerAlpha(x, y);
            return;
        }
        // A filled shape's alpha only grows towards the middle: 0 up to the arc, 255 past it. Where
        // those runs end is searched for, so only the pixels between take the distance.
        auto firstWhere = [&](int lo, auto&& reached) {
            for (int hi = span; lo < hi;) {
                int mid = (lo + hi) / 2;
                if (reached(cornerAlpha(mid, y)))
                    hi = mid;
                else
                    lo = mid + 1;
            }
            return lo;
        };
        const int first = firstWhere(0, [](std::uint32_t a) { return a > 0; });
        const int full = firstWhere(first, [](std::uint32_t a) { return a == 255; });
        std::fill(corner.begin(), corner.begin() + first, 0u);
        for (int x = first; x < full; ++x) corner[x] = cornerAlpha(x, y);
        std::fill(corner.begin() + full, corner.end(), 255u);
    };
    const std::uint32_t ashift = s->format->Ashift, amask = s->format->Amask;
    // [a0, a1): the middle columns, whose alpha is the row's own.
    const int a0 = midCols ? edge : w, a1 = midCols ? w - edge : w;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
        std::uint8_t shade = (lip > 0 && y >= h - lip) ? 206 : 255;
        auto times = [shade](Uint8 c) { return static_cast<Uint8>(shade * c / 255); };
        const std::uint32_t rgb = SDL_MapRGBA(s->format, times(tint.r), times(tint.g), times(tint.b), 255) & ~amask;
        const bool midRow = midRows && y >= edge && y < h - edge;
        if (!midRow) cornerRow(y);
        auto side = [&](int x) { return midRow ? rowAlpha[x] : corner[std::min(x, w - 1 - x)]; };
        for (int x = 0; x < a0; ++x) row[x] = rgb | (side(x) << ashift);
        if (midCols) std::fill(row + a0, row + a1, rgb | (colAlpha[y] << ashift));
        for (int x = a1; x < w; ++x) row[x] = rgb | (side(x) << ashift);
    }
}

// The shape drawn at w x h. A pill or circle (the radius half the shorter side) stays one; other
// corners shrink with the shorter scale of the two, so they never grow past the stretched ones.
// Outlines and the lip follow the same scales, never thinner than a pixel.
RoundedRectShape resized(const RoundedRectShape& s, int w, int h) {
    const float kx = static_cast<float>(w) / std::max(1, s.width), ky = static_cast<float>(h) / std::max(1, s.height);
    const float k = std::min(kx, ky);
    auto scaled = [](int v, float by) { return v > 0 ? std::max(1, static_cast<int>(std::lround(v * by))) : 0; };
    RoundedRectShape out = s;
    out.width = w;
    out.height = h;
    out.radius =
        2 * s.radius >= std::min(s.width, s.height) ? std::min(w, h) / 2 : static_cast<int>(std::lround(s.radius * k));
    out.stroke = scaled(s.stroke, k);
    out.lip = scaled(s.lip, ky);
    return out;
}

}  // namespace

std::shared_ptr<Sprite> roundedRectSprite(const RoundedRectShape& shape, const std::string& name) {
    static std::mutex mutex;
    static std::map<std::tuple<int, int, int, int, int, bool>, std::weak_ptr<Sprite>> made;
    const auto key = std::make_tuple(shape.width, shape.height, shape.radius, shape.lip, shape.stroke, shape.sliced);
    std::lock_guard lock(mutex);
    if (auto hit = made[key].lock()) return hit;
    RoundedRectShape s = shape;
    int border = 0;
    if (s.sliced && s.lip == 0) {
        // The corners and a flat band between them; the borders are the radius (plus the outline).
        border = std::min(s.radius, std::min(s.width, s.height) / 2) + s.stroke;
        s.width = s.height = 2 * border + 4;
        s.radius = border - s.stroke;
    }
    const int w = std::max(1, s.width), h = std::max(1, s.height);
    // A few thousand pixels at most for a sliced one: painted when first needed, on the frame.
    auto texture = Texture::deferred(
        w, h, [s](SDL_Surface* surf) { paintRoundedRect(surf, s); }, name, false);
    // A whole one is drawn from copies the renderer paints at the size and in the colour it is
    // drawn, so its own pixels are seldom needed at all.
    if (border == 0)
        texture->setPaintAtAnySize(
            [s](SDL_Surface* surf, SDL_Color tint) { paintRoundedRect(surf, resized(s, surf->w, surf->h), tint); },
            "rounded " + std::to_string(s.width) + 'x' + std::to_string(s.height) + " r" + std::to_string(s.radius) +
                " lip" + std::to_string(s.lip) + " stroke" + std::to_string(s.stroke));
    auto sprite = Sprite::whole(std::move(texture));
    for (float& b : sprite->border) b = static_cast<float>(border);
    made[key] = sprite;
    return sprite;
}

}  // namespace eng::ui
