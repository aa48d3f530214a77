#include "engine/ui/shapes.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "engine/assets/byte_codec.h"
#include "engine/assets/startup_cache.h"
#include "engine/assets/texture.h"

namespace eng::ui {

namespace {

// Painted shapes in the start-up cache: the first screen's buttons and panels are a copy away on
// the next start. The key is every input of the painting; the stamp names the painting itself
// (raise it whenever paintRoundedRect would draw other pixels). An entry is its pixels' checksum
// and the pixels, row after row; one that does not match is painted afresh.
constexpr char kShapeEntry = 'R';
constexpr const char* kPaintStamp = "rounded-rect paint 1";

std::string shapeKey(const RoundedRectShape& s) {
    ByteWriter w;
    for (int v : {s.width, s.height, s.radius, s.lip, s.stroke}) w.pod(static_cast<std::int32_t>(v));
    return std::move(w.out);
}

std::uint64_t checksum(const std::uint8_t* p, size_t n) {
    std::uint64_t h = 0xcbf29ce484222325ULL ^ n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t v;
        std::memcpy(&v, p + i, 8);
        h = (h ^ v) * 0x100000001b3ULL;
        h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
    return h;
}

// The cached pixels of a w x h shape, or an empty blob when they are missing or spoilt.
CacheBlob cachedPixels(const std::string& key, int w, int h) {
    CacheBlob b = StartupCache::find(kShapeEntry, key);
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    if (!b || b.size != 8 + bytes) return {};
    std::uint64_t sum;
    std::memcpy(&sum, b.data, 8);
    if (sum != checksum(b.data + 8, bytes)) return {};
    return b;
}

void copyIn(const CacheBlob& b, SDL_Surface* s) {
    const size_t row = static_cast<size_t>(s->w) * 4;
    for (int y = 0; y < s->h; ++y)
        std::memcpy(static_cast<std::uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                    b.data + 8 + static_cast<size_t>(y) * row, row);
}

void keepPixels(const std::string& key, const SDL_Surface* s) {
    const size_t row = static_cast<size_t>(s->w) * 4;
    std::string out(8 + row * static_cast<size_t>(s->h), '\0');
    for (int y = 0; y < s->h; ++y)
        std::memcpy(out.data() + 8 + static_cast<size_t>(y) * row,
                    static_cast<const std::uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch, row);
    std::uint64_t sum = checksum(reinterpret_cast<const std::uint8_t*>(out.data()) + 8, out.size() - 8);
    std::memcpy(out.data(), &sum, 8);
    StartupCache::keep(kShapeEntry, key, CacheBlob::of(std::move(out)), {});
}

void paintRoundedRect(SDL_Surface* s, const RoundedRectShape& shape) {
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
    static std::once_flag stamped;
    std::call_once(stamped, [] { StartupCache::stamp(kShapeEntry, kPaintStamp); });
    // Looked up when first about to be drawn (the cache may not be open yet when the theme is read):
    // a hit is copied where it is needed, a miss is painted on a worker and kept.
    struct Lookup {
        std::mutex mutex;
        bool looked = false;
        CacheBlob found;
    };
    auto lookup = std::make_shared<Lookup>();
    const std::string cacheKey = shapeKey(s);
    const int w = std::max(1, s.width), h = std::max(1, s.height);
    auto find = [lookup, cacheKey, w, h] {
        std::lock_guard l(lookup->mutex);
        if (!lookup->looked) lookup->found = cachedPixels(cacheKey, w, h), lookup->looked = true;
        return lookup->found;
    };
    auto paint = [s, cacheKey, find](SDL_Surface* surf) {
        if (CacheBlob hit = find()) {
            copyIn(hit, surf);
            StartupCache::keep(kShapeEntry, cacheKey, std::move(hit), {});  // shown again: kept again
            return;
        }
        paintRoundedRect(surf, s);
        if (StartupCache::active()) keepPixels(cacheKey, surf);
    };
    auto sprite = Sprite::whole(Texture::deferred(w, h, paint, name, [find] { return !find(); }));
    if (border > 0)
        for (float& b : sprite->border) b = static_cast<float>(border);
    made[key] = sprite;
    return sprite;
}

}  // namespace eng::ui
