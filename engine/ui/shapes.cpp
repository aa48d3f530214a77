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

void paintRoundedRect(SDL_Surface* s, const RoundedRectSpec& shape) {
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
    const std::uint32_t ashift = s->format->Ashift, amask = s->format->Amask;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
        std::uint8_t shade = (lip > 0 && y >= h - lip) ? 206 : 255;
        const std::uint32_t rgb = SDL_MapRGBA(s->format, shade, shade, shade, 255) & ~amask;
        const bool midRow = midRows && y >= edge && y < h - edge;
        for (int x = 0; x < w; ++x) {
            std::uint32_t a;
            if (midCols && x >= edge && x < w - edge) {
                if (midRow) {  // the flat middle: one value for the whole run
                    std::fill(row + x, row + (w - edge), rgb | (colAlpha[y] << ashift));
                    x = w - edge - 1;
                    continue;
                }
                a = colAlpha[y];
            } else if (midRow) {
                a = rowAlpha[x];
            } else {
                a = cornerAlpha(x, y);
            }
            row[x] = rgb | (a << ashift);
        }
    }
}

}  // namespace

std::shared_ptr<Sprite> roundedRectSprite(const RoundedRectSpec& shape, const std::string& name) {
    static std::mutex mutex;
    static std::map<std::tuple<int, int, int, int, int, bool>, std::weak_ptr<Sprite>> made;
    const auto key = std::make_tuple(shape.width, shape.height, shape.radius, shape.lip, shape.stroke, shape.sliced);
    std::lock_guard lock(mutex);
    if (auto hit = made[key].lock()) return hit;
    RoundedRectSpec s = shape;
    int border = 0;
    if (s.sliced && s.lip == 0) {
        // The corners and a flat band between them; the borders are the radius (plus the outline).
        border = std::min(s.radius, std::min(s.width, s.height) / 2) + s.stroke;
        s.width = s.height = 2 * border + 4;
        s.radius = border - s.stroke;
    }
    auto sprite = Sprite::whole(Texture::deferred(
        std::max(1, s.width), std::max(1, s.height), [s](SDL_Surface* surf) { paintRoundedRect(surf, s); }, name));
    if (border > 0)
        for (float& b : sprite->border) b = static_cast<float>(border);
    made[key] = sprite;
    return sprite;
}

}  // namespace eng::ui
