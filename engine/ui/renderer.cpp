#include "engine/ui/renderer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "engine/assets/startup_cache.h"
#include "engine/assets/texture_scale.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/blend_rows.h"
#include "engine/ui/text_cache.h"

namespace eng::ui {
namespace {

std::atomic<std::uint64_t> g_nextRendererId{1};

// Texture user data: a serial number unique in the process (an SDL_Texture's address may be
// reused for other pixels, the serial is not) shifted left, and in the low bit whether the picture
// has no transparent pixel.
std::atomic<std::uintptr_t> g_textureSerial{1};
void* textureTag(bool opaque) { return reinterpret_cast<void*>((g_textureSerial++ << 1) | (opaque ? 1 : 0)); }
// A texture made here, ready to draw: blended, and tagged with a fresh serial and its opacity.
void setUp(SDL_Texture* t, bool opaque) {
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureUserData(t, textureTag(opaque));
}
bool taggedOpaque(SDL_Texture* t) { return (reinterpret_cast<std::uintptr_t>(SDL_GetTextureUserData(t)) & 1) != 0; }
std::uint64_t textureSerial(SDL_Texture* t) {
    return t ? reinterpret_cast<std::uintptr_t>(SDL_GetTextureUserData(t)) >> 1 : 0;
}

bool surfaceOpaque(SDL_Surface* s) {
    const std::uint32_t amask = s->format->Amask;
    if (!amask) return true;
    if (s->format->BytesPerPixel != 4 || SDL_MUSTLOCK(s)) return false;
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] & amask) != amask) return false;
    }
    return true;
}

// ABGR8888 rows (RGBA32 on this byte order) as ARGB8888 rows, and whether every pixel is opaque:
// red and blue swap places, four pixels at a time (SDL's general converter takes several times as
// long, and the first frame uploads every picture it shows).
bool swapToArgb(const std::uint8_t* in, size_t inPitch, std::uint8_t* out, size_t outPitch, int width, int height) {
    using V = std::uint32_t __attribute__((vector_size(16)));
    const size_t w = static_cast<size_t>(width);
    V all4 = V{} + 0xFF000000u;
    std::uint32_t all = 0xFF000000u;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* i = in + static_cast<size_t>(y) * inPitch;
        std::uint8_t* o = out + static_cast<size_t>(y) * outPitch;
        size_t x = 0;
        for (; x + 4 <= w; x += 4) {
            V p;
            std::memcpy(&p, i + x * 4, sizeof p);
            V q = (p & 0xFF00FF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu);
            std::memcpy(o + x * 4, &q, sizeof q);
            all4 &= p;
        }
        for (; x < w; ++x) {
            std::uint32_t p;
            std::memcpy(&p, i + x * 4, 4);
            p = (p & 0xFF00FF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu);
            std::memcpy(o + x * 4, &p, 4);
            all &= p;
        }
    }
    all &= all4[0] & all4[1] & all4[2] & all4[3];
    return (all & 0xFF000000u) == 0xFF000000u;
}

// Pixels from SDL's allocator: it keeps freed blocks for the next picture, where memory mapped
// afresh costs a page fault per 4 kB touched (a 512 x 512 picture is 256 of them).
using Pixels = std::unique_ptr<std::uint32_t[], void (*)(void*)>;

// A rectangle of RGBA32 rows as premultiplied ARGB8888 pixels (what the renderer draws fastest):
// scaled premultiplied, transparent pixels lend no colour to the opaque ones beside them. Null if
// memory runs out.
Pixels premultipliedRows(const std::uint8_t* rows, size_t pitch, const SDL_Rect& r) {
    Pixels out(static_cast<std::uint32_t*>(SDL_malloc(static_cast<size_t>(r.w) * r.h * 4)), SDL_free);
    if (!out) return out;
    using V = std::uint32_t __attribute__((vector_size(16)));
    const V opaque4 = V{} + 0xFF000000u;
    for (int y = 0; y < r.h; ++y) {
        const Uint8* p = rows + static_cast<size_t>(r.y + y) * pitch + static_cast<size_t>(r.x) * 4;
        std::uint32_t* o = &out[static_cast<size_t>(y) * r.w];
        int x = 0;
        // Four opaque pixels at a time only swap red and blue (photographs are opaque throughout).
        for (; x + 4 <= r.w; x += 4) {
            V v;
            std::memcpy(&v, p + x * 4, sizeof v);
            V a = v & opaque4;
            if (a[0] != 0xFF000000u || a[1] != 0xFF000000u || a[2] != 0xFF000000u || a[3] != 0xFF000000u) break;
            V q = (v & 0xFF00FF00u) | (v & 0xFFu) << 16 | (v >> 16 & 0xFFu);
            std::memcpy(o + x, &q, sizeof q);
        }
        for (; x < r.w; ++x) {
            const Uint8* px = p + x * 4;
            std::uint32_t a = px[3];
            if (a == 255) {
                o[x] = 0xff000000u | std::uint32_t(px[0]) << 16 | std::uint32_t(px[1]) << 8 | px[2];
                continue;
            }
            auto pm = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            o[x] = a << 24 | pm(px[0]) << 16 | pm(px[1]) << 8 | pm(px[2]);
        }
    }
    return out;
}

// The same of a surface in any format; null if it cannot be read.
Pixels premultipliedArgb(SDL_Surface* surface, const SDL_Rect& r) {
    SDL_Surface* s = surface->format->format == SDL_PIXELFORMAT_RGBA32
                         ? surface
                         : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    Pixels out(nullptr, SDL_free);
    if (s && !SDL_MUSTLOCK(s)) out = premultipliedRows(static_cast<const Uint8*>(s->pixels), s->pitch, r);
    if (s && s != surface) SDL_FreeSurface(s);
    return out;
}

// Whether every pixel of a rectangle of 32-bit rows has the alpha byte at `alphaByte` full.
bool rectOpaque(const std::uint8_t* rows, size_t pitch, const SDL_Rect& r, int alphaByte) {
    using V = std::uint32_t __attribute__((vector_size(16)));
    const std::uint32_t mask = 0xFFu << (8 * alphaByte);
    V all4 = V{} + mask;
    std::uint32_t all = mask;
    for (int y = 0; y < r.h; ++y) {
        const std::uint8_t* p = rows + static_cast<size_t>(r.y + y) * pitch + static_cast<size_t>(r.x) * 4;
        int x = 0;
        for (; x + 4 <= r.w; x += 4) {
            V v;
            std::memcpy(&v, p + x * 4, sizeof v);
            all4 &= v;
        }
        for (; x < r.w; ++x) {
            std::uint32_t v;
            std::memcpy(&v, p + x * 4, 4);
            all &= v;
        }
    }
    all &= all4[0] & all4[1] & all4[2] & all4[3];
    return (all & mask) == mask;
}

// The copy at the drawn size, back to straight alpha.
std::vector<std::uint32_t> scaleForDrawing(const Pixels& src, int sw, int sh, int w, int h) {
    auto out = texscale::scale(texscale::ConstPixelsRef{src.get(), sw, sh, sw}, w, h, texscale::Filter::Bilinear,
                               texscale::Options{1});
    // 255 / alpha in 16.16 fixed point: no division per pixel.
    static const auto kInverse = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t a = 1; a < 256; ++a) t[a] = (255u << 16) / a;
        return t;
    }();
    for (std::uint32_t& p : out) {
        std::uint32_t a = p >> 24;
        if (a == 255) continue;
        if (a == 0) {
            p = 0;
            continue;
        }
        std::uint32_t inv = kInverse[a];
        auto un = [inv](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * inv + 0x8000) >> 16); };
        p = a << 24 | un(p >> 16 & 255) << 16 | un(p >> 8 & 255) << 8 | un(p & 255);
    }
    return out;
}

// Rectangle `r` of RGBA32 rows copied at w x h as drawn (straight-alpha ARGB8888); empty if memory
// runs out. An opaque one (photographs are) is scaled straight from its rows and only the copy has
// red and blue swapped: each channel scales on its own, so these are the pixels of scaling it
// premultiplied, without first making a premultiplied copy of the whole source.
std::vector<std::uint32_t> copyForDrawing(const std::uint8_t* rows, size_t pitch, const SDL_Rect& r, int w, int h) {
    if (pitch % 4 == 0 && reinterpret_cast<std::uintptr_t>(rows) % alignof(std::uint32_t) == 0 &&
        rectOpaque(rows, pitch, r, 3)) {
        const auto* first = reinterpret_cast<const std::uint32_t*>(rows + static_cast<size_t>(r.y) * pitch) + r.x;
        auto out = texscale::scale(texscale::ConstPixelsRef{first, r.w, r.h, static_cast<int>(pitch / 4)}, w, h,
                                   texscale::Filter::Bilinear, texscale::Options{1});
        for (std::uint32_t& p : out) p = (p & 0xFF00FF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu);
        return out;
    }
    Pixels pixels = premultipliedRows(rows, pitch, r);
    return pixels ? scaleForDrawing(pixels, r.w, r.h, w, h) : std::vector<std::uint32_t>{};
}

// Whether a small rectangle of an RGBA32 surface is all opaque white or all clear. A stretched
// patch of opaque white under an opaque tint gives exactly that colour's fill (SDL modulates by
// c * 255 / 255), one of clear changes nothing.
enum class Flat { No, White, Clear };
Flat flatPatch(SDL_Surface* s, const Rect& r) {
    constexpr int kMaxPixels = 256;  // the middle of a sliced shape is a few pixels; larger is not worth a look
    const int x0 = static_cast<int>(r.x + 0.5f), y0 = static_cast<int>(r.y + 0.5f);
    const int w = std::max(1, static_cast<int>(r.w + 0.5f)), h = std::max(1, static_cast<int>(r.h + 0.5f));
    if (s->format->format != SDL_PIXELFORMAT_RGBA32 || SDL_MUSTLOCK(s) || w * h > kMaxPixels || x0 < 0 || y0 < 0 ||
        x0 + w > s->w || y0 + h > s->h)
        return Flat::No;
    const std::uint32_t amask = s->format->Amask;
    const auto* first = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                               static_cast<size_t>(y0) * s->pitch) +
                        x0;
    const std::uint32_t p = *first;
    const Flat kind = p == 0xFFFFFFFFu ? Flat::White : (p & amask) == 0 ? Flat::Clear : Flat::No;
    if (kind == Flat::No) return kind;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                                 static_cast<size_t>(y0 + y) * s->pitch) +
                          x0;
        for (int x = 0; x < w; ++x)
            if (kind == Flat::White ? row[x] != p : (row[x] & amask) != 0) return Flat::No;
    }
    return kind;
}

Uint8 to8(float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }
SDL_Color sdlColor(Color c) { return {to8(c.r), to8(c.g), to8(c.b), to8(c.a)}; }
std::uint32_t packRgb(SDL_Color c) { return (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b; }

// `rows` rows of `rowBytes` bytes between two pitches.
void copyRows(const std::uint8_t* from, size_t fromPitch, std::uint8_t* to, size_t toPitch, size_t rowBytes, int rows) {
    for (int y = 0; y < rows; ++y, from += fromPitch, to += toPitch) std::memcpy(to, from, rowBytes);
}

// Copies at the drawn size of pictures from files, in the start-up cache.
constexpr char kCopyEntry = 'S';
// Procedural pictures painted at the size and colour they are drawn in (paintedCopy).
constexpr char kPaintedEntry = 'R';
std::string copyCacheKey(const Texture& t, const SDL_Rect& src, int w, int h) {
    if (t.sourceFile().empty() || t.version() != 1 || !StartupCache::active()) return {};
    std::string key = t.sourceFile();
    for (int v : {src.x, src.y, src.w, src.h, w, h}) key += ' ' + std::to_string(v);
    return key;
}

}  // namespace

TextTexture::~TextTexture() {
    auto alive = rendererAlive.lock();
    if (texture && alive && *alive) SDL_DestroyTexture(texture);
}

struct Renderer2D::AheadJob {
    std::promise<std::vector<std::uint32_t>> done;
    Pixels pixels;
    int sw, sh, w, h;
};

Renderer2D::Renderer2D(SDL_Renderer* r) : r_(r), id_(g_nextRendererId++) {
    if (!r_) return;
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(r_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

Renderer2D::~Renderer2D() {
    for (auto& b : batches_) b.wait();
    for (auto& [k, e] : scaled_) {
        if (e.job.valid()) e.job.wait();
        if (e.texture) SDL_DestroyTexture(e.texture);
    }
    for (auto& [k, e] : painted_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    for (auto& [k, e] : textCache_)
        if (e.tex->texture) {
            SDL_DestroyTexture(e.tex->texture);
            e.tex->texture = nullptr;
        }
    *alive_ = false;
}

Vec2 Renderer2D::outputSize() const {
    int w = 0, h = 0;
    if (r_) SDL_GetRendererOutputSize(r_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void Renderer2D::beginFrame(const SDL_Rect* region) {
    flushFill();
    clips_.clear();
    hasRegion_ = region != nullptr;
    if (region) region_ = *region;
    int w = 0, h = 0;
    if (r_) SDL_GetRendererOutputSize(r_, &w, &h);
    target_ = {0, 0, w, h};
    direct_ = nullptr;
    if (software_) {
        SDL_Window* win = SDL_RenderGetWindow(r_);
        SDL_Surface* s = win ? SDL_GetWindowSurface(win) : given_;
        if (s && s->w == w && s->h == h && s->format->BytesPerPixel == 4 && !SDL_MUSTLOCK(s)) direct_ = s;
    }
    // Asked once a frame, not at each draw.
    directBlend_ = direct_ && blendsLikeSdl(direct_->format->format);
    directCopy_ = direct_ && copiesLikeSdl(direct_->format->format);
    directScaled_ = direct_ && blendsScaledLikeSdl(direct_->format->format);
    applyClip();
}

bool Renderer2D::fillDirect(SDL_Rect r, SDL_Color k, bool clipped) {
    if (!direct_) return false;
    SDL_Rect c{0, 0, direct_->w, direct_->h};
    if (!SDL_IntersectRect(&r, &c, &r)) return true;
    if (clipped && effectiveClip(c) && !SDL_IntersectRect(&r, &c, &r)) return true;
    SDL_RenderFlush(r_);  // what is queued lands first
    const Uint32 v = SDL_MapRGBA(direct_->format, k.r, k.g, k.b, k.a);
    if (waiting_.on) {
        if (SDL_Rect over; SDL_IntersectRect(&r, &waiting_.rect, &over)) waiting_.covered.push_back(over);
    } else if (coverFills_ && static_cast<long long>(r.w) * r.h >= kCoverFillPixels) {
        waiting_ = {true, r, v, {}};
        return true;
    }
    writeFill(r, v);
    return true;
}

void Renderer2D::writeFill(const SDL_Rect& r, std::uint32_t v) {
    if (r.w <= 0 || r.h <= 0) return;
    // One row by hand, the others copied from it: at -O2 a fill of 32-bit values is one store per
    // pixel, and a full-screen fill was a third of the first frame's painting; the C library's
    // copy stores a cache line at a time.
    Uint8* first = targetAt(r.x, r.y);
    std::fill_n(reinterpret_cast<Uint32*>(first), r.w, v);
    const size_t bytes = static_cast<size_t>(r.w) * 4;
    Uint8* row = first;
    for (int y = 1; y < r.h; ++y) std::memcpy(row += direct_->pitch, first, bytes);
}

namespace {

// A streaming ARGB8888 texture that holds all of `sr`: the kind whose pixels are read here.
bool readableSource(SDL_Texture* t, const SDL_Rect& sr) {
    Uint32 format = 0;
    int access = 0, w = 0, h = 0;
    return SDL_QueryTexture(t, &format, &access, &w, &h) == 0 && format == SDL_PIXELFORMAT_ARGB8888 &&
           access == SDL_TEXTUREACCESS_STREAMING && sr.x >= 0 && sr.y >= 0 && sr.x + sr.w <= w && sr.y + sr.h <= h;
}

}  // namespace

std::uint8_t* Renderer2D::targetAt(int x, int y) const {
    return static_cast<std::uint8_t*>(direct_->pixels) + static_cast<ptrdiff_t>(y) * direct_->pitch +
           static_cast<ptrdiff_t>(x) * 4;
}

bool Renderer2D::copyDirect(SDL_Texture* t, const SDL_Rect& sr, int x, int y, bool opaque) {
    if (!(opaque ? directCopy_ : directBlend_) || !readableSource(t, sr)) return false;
    SDL_Rect d{x, y, sr.w, sr.h}, c{0, 0, direct_->w, direct_->h};
    if (!SDL_IntersectRect(&d, &c, &d)) return true;
    if (effectiveClip(c) && !SDL_IntersectRect(&d, &c, &d)) return true;
    SDL_RenderFlush(r_);  // what is queued lands first
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(t, nullptr, &pixels, &pitch) != 0) return false;
    const auto* from = static_cast<const std::uint8_t*>(pixels) + static_cast<ptrdiff_t>(sr.y + d.y - y) * pitch +
                       static_cast<ptrdiff_t>(sr.x + d.x - x) * 4;
    std::uint8_t* to = targetAt(d.x, d.y);
    if (opaque)
        copyRows(from, static_cast<size_t>(pitch), to, static_cast<size_t>(direct_->pitch),
                 static_cast<size_t>(d.w) * 4, d.h);
    else
        blendRows(from, static_cast<size_t>(pitch), to, static_cast<size_t>(direct_->pitch), d.w, d.h);
    SDL_UnlockTexture(t);
    ++stats.directCopies;
    return true;
}

bool Renderer2D::blendScaledDirect(SDL_Texture* t, const SDL_Rect& sr, const SDL_Rect& d, SDL_Color tint) {
    // An opaque picture drawn opaque is copied, not blended: left to SDL.
    if (!directScaled_ || (tint.a == 255 && taggedOpaque(t)) || sr.w >= 32768 || sr.h >= 32768) return false;
    SDL_ScaleMode mode = SDL_ScaleModeLinear;
    if (!readableSource(t, sr) || SDL_GetTextureScaleMode(t, &mode) != 0 || mode != SDL_ScaleModeNearest) return false;
    // Whole only: SDL picks the source pixels of a clipped scaled copy its own way.
    SDL_Rect inside{0, 0, direct_->w, direct_->h}, c;
    if (effectiveClip(c) && !SDL_IntersectRect(&inside, &c, &inside)) return false;
    SDL_Rect both;
    if (!SDL_IntersectRect(&d, &inside, &both) || !SDL_RectEquals(&both, &d)) return false;
    SDL_RenderFlush(r_);  // what is queued lands first
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(t, nullptr, &pixels, &pitch) != 0) return false;
    const auto* from = static_cast<const std::uint8_t*>(pixels) + static_cast<ptrdiff_t>(sr.y) * pitch +
                       static_cast<ptrdiff_t>(sr.x) * 4;
    blendScaledRows(from, static_cast<size_t>(pitch), sr.w, sr.h, targetAt(d.x, d.y),
                    static_cast<size_t>(direct_->pitch), d.w, d.h, tint,
                    direct_->format->format == SDL_PIXELFORMAT_ARGB8888);
    SDL_UnlockTexture(t);
    ++stats.directScaled;
    return true;
}

void Renderer2D::flushFill() {
    if (!waiting_.on) return;
    waiting_.on = false;
    const SDL_Rect a = waiting_.rect;
    std::vector<SDL_Rect>& covered = waiting_.covered;
    if (!direct_ || covered.empty()) {
        if (direct_) writeFill(a, waiting_.value);
        covered.clear();
        return;
    }
    // Bands between the covered rectangles' top and bottom edges; in each, what no rectangle
    // spanning the whole band covers is written.
    std::vector<int> ys{a.y, a.y + a.h};
    for (const SDL_Rect& c : covered) ys.insert(ys.end(), {c.y, c.y + c.h});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::sort(covered.begin(), covered.end(), [](const SDL_Rect& p, const SDL_Rect& q) { return p.x < q.x; });
    for (size_t b = 0; b + 1 < ys.size(); ++b) {
        const int y0 = ys[b], y1 = ys[b + 1];
        int x = a.x;
        for (const SDL_Rect& c : covered) {
            if (c.y > y0 || c.y + c.h < y1) continue;
            if (c.x > x) writeFill(SDL_Rect{x, y0, c.x - x, y1 - y0}, waiting_.value);
            x = std::max(x, c.x + c.w);
        }
        if (x < a.x + a.w) writeFill(SDL_Rect{x, y0, a.x + a.w - x, y1 - y0}, waiting_.value);
    }
    covered.clear();
}

void Renderer2D::endCoverFills() {
    flushFill();
    coverFills_ = false;
}

void Renderer2D::beginPrepare() {
    preparing_ = true;
    recording_ = false;
    drawing_ = false;
}

void Renderer2D::endPrepare() {
    preparing_ = false;
    drawing_ = true;
    if (ahead_.empty()) return;
    // One worker for all of them: a thread each costs more to start than a small copy takes. Nobody
    // draws them yet, so the frame is not asked for when they are done.
    auto run = [jobs = std::move(ahead_)]() mutable {
        for (AheadJob& j : jobs) j.done.set_value(scaleForDrawing(j.pixels, j.sw, j.sh, j.w, j.h));
    };
    ahead_.clear();
    if (scaleOffFrame_) {
        std::erase_if(batches_, [](const std::future<void>& b) {
            return b.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
        batches_.push_back(std::async(std::launch::async, std::move(run)));
    } else {
        run();
    }
}

void Renderer2D::nextFrame() {
    if ((++frameNo_ & 31) == 0) dropUnusedCopies();
    if ((frameNo_ & 7) == 0)
        std::erase_if(painted_, [this](auto& kv) {
            if (kv.second.used + kPaintedFrames >= frameNo_) return false;
            if (kv.second.texture) SDL_DestroyTexture(kv.second.texture);
            return true;
        });
}

size_t Renderer2D::PaintedKeyHash::operator()(const PaintedKey& k) const {
    std::uint64_t h = k.texture * 0x9e3779b97f4a7c15ULL ^ k.version;
    for (std::uint32_t v : {static_cast<std::uint32_t>(k.w), static_cast<std::uint32_t>(k.h), k.rgb})
        h = (h ^ v) * 0x100000001b3ULL;
    return static_cast<size_t>(h ^ h >> 31);
}

SDL_Texture* Renderer2D::paintedCopy(const Texture& t, int w, int h, SDL_Color rgb) {
    PaintedEntry& e = painted_[PaintedKey{t.id(), t.version(), w, h, packRgb(rgb)}];
    e.used = frameNo_;
    if (e.texture) return e.texture;
    // The same painting at the same size and in the same colour has the same pixels: the last
    // start's copy serves (the first frame's buttons and pills were a fifth of its painting).
    std::string cacheKey;
    if (!t.paintKey().empty() && StartupCache::active()) {
        cacheKey =
            t.paintKey() + ' ' + std::to_string(w) + 'x' + std::to_string(h) + ' ' + std::to_string(packRgb(rgb));
        CacheBlob kept = StartupCache::find(kPaintedEntry, cacheKey);
        if (kept && kept.size == static_cast<size_t>(w) * static_cast<size_t>(h) * 4 &&
            (e.texture = copyTexture(kept.data, w, h))) {
            StartupCache::keep(kPaintedEntry, cacheKey, std::move(kept), {});
            ++stats.paintedCopies;
            ++stats.paintedCached;
            return e.texture;
        }
    }
    // Painted straight into the texture's pixels, in its colour: the draw is a plain blend.
    std::string painted;
    e.texture = argbTexture(w, h, [&](std::uint8_t* pixels, int pitch) {
        if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, pitch, SDL_PIXELFORMAT_ARGB8888)) {
            t.paintAtAnySize()(s, rgb);
            SDL_FreeSurface(s);
        }
        if (cacheKey.empty()) return;
        painted.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        copyRows(pixels, static_cast<size_t>(pitch), reinterpret_cast<std::uint8_t*>(painted.data()),
                 static_cast<size_t>(w) * 4, static_cast<size_t>(w) * 4, h);
    });
    if (!e.texture) return nullptr;
    setUp(e.texture, false);
    if (!painted.empty()) StartupCache::keep(kPaintedEntry, cacheKey, CacheBlob::of(std::move(painted)), {});
    ++stats.paintedCopies;
    return e.texture;
}

size_t Renderer2D::ScaledKeyHash::operator()(const ScaledKey& k) const {
    std::uint64_t h = k.texture * 0x9e3779b97f4a7c15ULL ^ k.version;
    for (int v : {k.sx, k.sy, k.sw, k.sh, k.w, k.h}) h = (h ^ static_cast<std::uint32_t>(v)) * 0x100000001b3ULL;
    return static_cast<size_t>(h ^ h >> 31);
}

void Renderer2D::dropUnusedCopies() {
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        ScaledEntry& e = it->second;
        bool busy = e.job.valid() && e.job.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
        if (!busy && e.used + kCopyFrames < frameNo_) {
            if (e.texture) SDL_DestroyTexture(e.texture);
            it = scaled_.erase(it);
        } else {
            ++it;
        }
    }
}

SDL_Texture* Renderer2D::copyTexture(const std::uint8_t* pixels, int w, int h) {
    SDL_Texture* tex = argbTexture(w, h, [&](std::uint8_t* out, int pitch) {
        copyRows(pixels, static_cast<size_t>(w) * 4, out, static_cast<size_t>(pitch), static_cast<size_t>(w) * 4, h);
    });
    if (tex) setUp(tex, rectOpaque(pixels, static_cast<size_t>(w) * 4, SDL_Rect{0, 0, w, h}, 3));
    return tex;
}

SDL_Texture* Renderer2D::scaledCopy(const Texture& t, const SDL_Rect& src, int w, int h, const Spot& spot, bool first) {
    auto it = scaled_.try_emplace(ScaledKey{t.id(), t.version(), src.x, src.y, src.w, src.h, w, h}).first;
    ScaledEntry& e = it->second;
    e.used = frameNo_;
    if (e.texture || e.failed) return e.texture;
    // A picture from a file is copied the first time it is drawn, whether it moves or not (the
    // start-up cache can keep that copy for the next start's first frame).
    const bool firstFromFile = first && !e.job.valid() && !t.sourceFile().empty();
    if (firstFromFile) e.cacheKey = copyCacheKey(t, src, w, h);
    if (!e.job.valid() && !e.cacheKey.empty()) {
        CacheBlob kept = StartupCache::find(kCopyEntry, e.cacheKey);
        if (kept && kept.size == static_cast<size_t>(w) * static_cast<size_t>(h) * 4) {
            if ((e.texture = copyTexture(kept.data, w, h))) {
                // Drawn again: kept again.
                StartupCache::keep(kCopyEntry, e.cacheKey, std::move(kept), {t.sourceFile()});
                // The picture's own cached rows are kept with it (asking for them does): the frames
                // after this one may draw it whole, also after a start that ended at its first frame.
                (void)t.packedPixels();
                ++stats.scaledCopies;
                ++stats.copiesCached;
                return e.texture;
            }
        }
    }
    // Only the noting pass draws each graphic once a frame: the passes that draw regions of it
    // again say nothing of whether it moved.
    bool still = false;
    if (recording_ && !e.job.valid()) {
        if (e.askedIn != frameNo_) {
            std::swap(e.spotsBefore, e.spots);
            e.spots.clear();
            e.askedIn = frameNo_;
        }
        still = std::find(e.spotsBefore.begin(), e.spotsBefore.end(), spot) != e.spotsBefore.end();
        e.spots.push_back(spot);
    }
    if (!e.job.valid() && (still || preparing_ || firstFromFile)) {
        e.spots = {};
        e.spotsBefore = {};
        if (!preparing_ && !scaleOffFrame_) {
            // Made here from the picture's rows: a packed copy at hand, else its own pixels (any
            // other format through a premultiplied copy).
            const std::uint8_t* rows = t.packedPixels();
            size_t pitch = static_cast<size_t>(t.width()) * 4;
            SDL_Surface* s = rows ? nullptr : t.surface();
            if (s && s->format->format == SDL_PIXELFORMAT_RGBA32 && !SDL_MUSTLOCK(s))
                rows = static_cast<const std::uint8_t*>(s->pixels), pitch = static_cast<size_t>(s->pitch);
            std::promise<std::vector<std::uint32_t>> done;
            if (rows)
                done.set_value(copyForDrawing(rows, pitch, src, w, h));
            else if (Pixels pixels = s ? premultipliedArgb(s, src) : Pixels(nullptr, SDL_free))
                done.set_value(scaleForDrawing(pixels, src.w, src.h, w, h));
            else
                done.set_value({});
            e.job = done.get_future();
        } else {
            SDL_Surface* s = t.surface();
            Pixels pixels = s ? premultipliedArgb(s, src) : Pixels(nullptr, SDL_free);
            if (!pixels) {
                e.failed = true;
                return nullptr;
            }
            if (preparing_) {
                ++stats.copiesAhead;
                ahead_.push_back({{}, std::move(pixels), src.w, src.h, w, h});
                e.job = ahead_.back().done.get_future();
                return nullptr;
            }
            // The frame that finds the copy ready draws with it; the worker asks for that frame.
            Engine* engine = Engine::hasCurrent() ? &Engine::current() : nullptr;
            e.job = std::async(std::launch::async, [px = std::move(pixels), sw = src.w, sh = src.h, w, h, engine] {
                auto out = scaleForDrawing(px, sw, sh, w, h);
                if (engine) engine->post([engine] { engine->markDirty(); });
                return out;
            });
        }
    }
    if (!e.job.valid() || e.job.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
    std::vector<std::uint32_t> out = e.job.get();
    if (out.size() == static_cast<size_t>(w) * h)
        e.texture = copyTexture(reinterpret_cast<const std::uint8_t*>(out.data()), w, h);
    if (!e.texture) {
        e.failed = true;
        return nullptr;
    }
    if (!e.cacheKey.empty())
        StartupCache::keep(kCopyEntry, e.cacheKey,
                           CacheBlob::of(std::string(reinterpret_cast<const char*>(out.data()), out.size() * 4)),
                           {t.sourceFile()});
    ++stats.scaledCopies;
    return e.texture;
}

void Renderer2D::clear(Color c) {
    if (!r_) return;
    SDL_Color k = sdlColor(c);
    if (recording_) {
        note(0, 0, static_cast<float>(target_.w), static_cast<float>(target_.h), true);
        mix(packRgb(k) | std::uint64_t(k.a) << 24 | 1ULL << 40);
    }
    if (!drawing_) return;
    if (fillDirect(hasRegion_ ? region_ : target_, k, false)) return;
    flushFill();
    SDL_SetRenderDrawColor(r_, k.r, k.g, k.b, k.a);
    if (!hasRegion_) {
        SDL_RenderClear(r_);
        return;
    }
    // A clear ignores the clip: the region is filled instead (same pixels, nothing blended).
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_RenderFillRect(r_, &region_);
}

void Renderer2D::beginRecord(bool draw) {
    recording_ = true;
    drawing_ = draw;
    rec_ = DrawRecord{};
}

DrawRecord Renderer2D::endRecord() {
    recording_ = false;
    drawing_ = true;
    return rec_;
}

void Renderer2D::mixFloat(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    mix(b);
}

void Renderer2D::mixClip() {
    if (clips_.empty()) return mix(0x5bd1e995);
    const SDL_Rect& c = clips_.back();
    mix((std::uint64_t(std::uint32_t(c.x)) << 32) | std::uint32_t(c.y));
    mix((std::uint64_t(std::uint32_t(c.w)) << 32) | std::uint32_t(c.h));
}

void Renderer2D::note(float x0, float y0, float x1, float y1, bool exact) {
    mixClip();
    rec_.exact = rec_.exact && exact;
    SDL_Rect b{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), 0, 0};
    b.w = static_cast<int>(std::ceil(x1)) - b.x;
    b.h = static_cast<int>(std::ceil(y1)) - b.y;
    SDL_Rect in;
    if (!SDL_IntersectRect(&b, &target_, &in)) return;
    if (!clips_.empty() && !SDL_IntersectRect(&in, &clips_.back(), &in)) return;
    if (SDL_RectEmpty(&rec_.box))
        rec_.box = in;
    else
        SDL_UnionRect(&rec_.box, &in, &rec_.box);
}

bool Renderer2D::opaque(const Texture& t) {
    SDL_Texture* tex = upload(t);
    return tex && taggedOpaque(tex);
}

void Renderer2D::geometry(SDL_Texture* t, const SDL_Vertex* v, int nv, const int* idx, int ni) {
    if (!r_) return;
    if (recording_ && nv > 0) {
        // Triangles are filled pixel by pixel from fixed-point edges: clipping keeps their pixels.
        float x0 = v[0].position.x, x1 = x0, y0 = v[0].position.y, y1 = y0;
        mix(textureSerial(t) | 2ULL << 60);
        for (int i = 0; i < nv; ++i) {
            x0 = std::min(x0, v[i].position.x);
            x1 = std::max(x1, v[i].position.x);
            y0 = std::min(y0, v[i].position.y);
            y1 = std::max(y1, v[i].position.y);
            mixFloat(v[i].position.x);
            mixFloat(v[i].position.y);
            mixFloat(v[i].tex_coord.x);
            mixFloat(v[i].tex_coord.y);
            mix((std::uint64_t(v[i].color.r) << 24) | (std::uint64_t(v[i].color.g) << 16) |
                (std::uint64_t(v[i].color.b) << 8) | v[i].color.a);
        }
        for (int i = 0; i < ni; ++i) mix(std::uint64_t(idx[i]));
        note(x0 - 1, y0 - 1, x1 + 1, y1 + 1, true);
    }
    if (!drawing_) return;
    flushFill();
    if (t) {
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    } else {
        // Plain triangles blend with the draw mode: set it, whatever the last fill left behind.
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    }
    SDL_RenderGeometry(r_, t, v, nv, idx, ni);
    ++stats.geometry;
}

void Renderer2D::fillRect(const Affine& m, const LocalRect& r, Color c) {
    if (!r_ || c.a <= 0 || r.w == 0 || r.h == 0) return;
    SDL_Color k = sdlColor(c);
    if (m.axisAligned()) {
        Vec2 p0 = m.apply({r.x, r.y}), p1 = m.apply({r.x + r.w, r.y + r.h});
        // Edges snap to whole pixels so that touching quads (nine-slice patches) share an edge
        // instead of leaving a hairline gap where each one rounds on its own.
        float x0 = std::round(std::min(p0.x, p1.x)), x1 = std::round(std::max(p0.x, p1.x));
        float y0 = std::round(std::min(p0.y, p1.y)), y1 = std::round(std::max(p0.y, p1.y));
        if (x1 <= x0 || y1 <= y0) return;
        SDL_FRect fr{x0, y0, x1 - x0, y1 - y0};
        if (recording_) {
            note(x0, y0, x1, y1, true);
            mix((std::uint64_t(packRgb(k)) << 8 | k.a) | 3ULL << 60);
            mixFloat(x0), mixFloat(y0), mixFloat(x1), mixFloat(y1);
        }
        if (!drawing_) return;
        ++stats.quads;
        // SDL's software renderer fills a rectangle from its float edges cut to whole pixels.
        if (k.a == 255 && fillDirect(SDL_Rect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(fr.w),
                                              static_cast<int>(fr.h)},
                                     k, true))
            return;
        flushFill();
        SDL_SetRenderDrawColor(r_, k.r, k.g, k.b, k.a);
        // Opaque fills skip blending: much cheaper on the software renderer.
        SDL_SetRenderDrawBlendMode(r_, k.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_RenderFillRectF(r_, &fr);
        return;
    }
    SDL_Vertex v[4];
    Vec2 pts[4] = {{r.x, r.y + r.h}, {r.x + r.w, r.y + r.h}, {r.x + r.w, r.y}, {r.x, r.y}};
    for (int i = 0; i < 4; ++i) {
        Vec2 p = m.apply(pts[i]);
        v[i] = {{p.x, p.y}, k, {0, 0}};
    }
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    geometry(nullptr, v, 4, idx, 6);
}

void Renderer2D::fillScreenRect(Rect px, Color c) { fillRect(Affine{}, LocalRect{px.x, px.y, px.w, px.h}, c); }

void Renderer2D::fillRoundedRect(Rect px, float radius, Color c) {
    if (!r_ || c.a <= 0) return;
    radius = std::clamp(radius, 0.f, std::min(px.w, px.h) * 0.5f);
    if (radius < 0.5f) return fillScreenRect(px, c);
    SDL_Color k = sdlColor(c);
    constexpr int kSeg = 8;
    verts_.clear();
    indices_.clear();
    verts_.push_back({{px.x + px.w * 0.5f, px.y + px.h * 0.5f}, k, {0, 0}});
    const Vec2 centers[4] = {{px.x + px.w - radius, px.y + radius},
                             {px.x + px.w - radius, px.y + px.h - radius},
                             {px.x + radius, px.y + px.h - radius},
                             {px.x + radius, px.y + radius}};
    for (int q = 0; q < 4; ++q) {
        float a0 = -90.f + 90.f * q;
        for (int s = 0; s <= kSeg; ++s) {
            float a = (a0 + 90.f * s / kSeg) * 3.14159265f / 180.f;
            verts_.push_back({{centers[q].x + std::cos(a) * radius, centers[q].y + std::sin(a) * radius}, k, {0, 0}});
        }
    }
    int n = static_cast<int>(verts_.size()) - 1;
    for (int i = 1; i <= n; ++i) {
        indices_.push_back(0);
        indices_.push_back(i);
        indices_.push_back(i == n ? 1 : i + 1);
    }
    geometry(nullptr, verts_.data(), static_cast<int>(verts_.size()), indices_.data(),
             static_cast<int>(indices_.size()));
}

void Renderer2D::quad(SDL_Texture* t, float tw, float th, Rect src, const Affine& m, const LocalRect& dst, Color tint) {
    if (!r_ || !t || tint.a <= 0 || dst.w == 0 || dst.h == 0 || src.w <= 0 || src.h <= 0) return;
    SDL_Color k = sdlColor(tint);
    if (m.axisAligned()) {
        // Top-left of the picture is the local (x, y + h) corner.
        Vec2 p0 = m.apply({dst.x, dst.y + dst.h}), p1 = m.apply({dst.x + dst.w, dst.y});
        // Edges snap to whole pixels so that touching quads (nine-slice patches) share an edge
        // instead of leaving a hairline gap where each one rounds on its own.
        float x0 = std::round(std::min(p0.x, p1.x)), x1 = std::round(std::max(p0.x, p1.x));
        float y0 = std::round(std::min(p0.y, p1.y)), y1 = std::round(std::max(p0.y, p1.y));
        if (x1 <= x0 || y1 <= y0) return;
        SDL_FRect fr{x0, y0, x1 - x0, y1 - y0};
        int flip = SDL_FLIP_NONE;
        if (p1.x < p0.x) flip |= SDL_FLIP_HORIZONTAL;
        if (p1.y < p0.y) flip |= SDL_FLIP_VERTICAL;
        auto px = [](float v) { return static_cast<int>(v + 0.5f); };  // source rects are never negative
        SDL_Rect sr{px(src.x), px(src.y), std::max(1, px(src.w)), std::max(1, px(src.h))};
        // A copy at its own size is clipped by whole pixels; a scaled one is not redrawn in part.
        bool oneToOne = flip == SDL_FLIP_NONE && sr.w == static_cast<int>(x1 - x0) && sr.h == static_cast<int>(y1 - y0);
        if (recording_) {
            note(x0, y0, x1, y1, oneToOne);
            mix(textureSerial(t) | std::uint64_t(flip) << 56 | 4ULL << 60);
            mix((std::uint64_t(packRgb(k)) << 8) | k.a);
            mix((std::uint64_t(std::uint32_t(sr.x)) << 32) | std::uint32_t(sr.y));
            mix((std::uint64_t(std::uint32_t(sr.w)) << 32) | std::uint32_t(sr.h));
            mixFloat(x0), mixFloat(y0), mixFloat(x1), mixFloat(y1);
        }
        if (!drawing_) return;
        flushFill();
        ++stats.quads;
        if (!oneToOne) ++stats.scaledQuads;
        const int x = static_cast<int>(x0), y = static_cast<int>(y0);
        if (oneToOne && k.r == 255 && k.g == 255 && k.b == 255 && k.a == 255 &&
            copyDirect(t, sr, x, y, taggedOpaque(t)))
            return;
        if (flip == SDL_FLIP_NONE && !oneToOne &&
            blendScaledDirect(t, sr, {x, y, static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)}, k))
            return;
        SDL_SetTextureColorMod(t, k.r, k.g, k.b);
        SDL_SetTextureAlphaMod(t, k.a);
        // Fully opaque pictures drawn opaque need no blending.
        bool opaque = k.a == 255 && taggedOpaque(t);
        SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        if (flip == SDL_FLIP_NONE)
            SDL_RenderCopyF(r_, t, &sr, &fr);
        else
            SDL_RenderCopyExF(r_, t, &sr, &fr, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
        return;
    }
    float u0 = src.x / tw, v0 = src.y / th, u1 = (src.x + src.w) / tw, v1 = (src.y + src.h) / th;
    Vec2 pts[4] = {{dst.x, dst.y + dst.h}, {dst.x + dst.w, dst.y + dst.h}, {dst.x + dst.w, dst.y}, {dst.x, dst.y}};
    SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        Vec2 p = m.apply(pts[i]);
        v[i] = {{p.x, p.y}, k, uv[i]};
    }
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    geometry(t, v, 4, idx, 6);
}

SDL_Texture* Renderer2D::argbTexture(int w, int h, const std::function<void(std::uint8_t*, int)>& write) {
    // The software renderer's texture is a surface: written in place. Elsewhere a streaming
    // texture would keep a second copy for as long as it lives, so the pixels go through a buffer.
    SDL_Texture* tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888,
                                         software_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, w, h);
    if (!tex) return nullptr;
    if (software_) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(tex, nullptr, &pixels, &pitch) != 0) {
            SDL_DestroyTexture(tex);
            return nullptr;
        }
        write(static_cast<std::uint8_t*>(pixels), pitch);
        SDL_UnlockTexture(tex);
        return tex;
    }
    std::vector<std::uint8_t> buffer(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    write(buffer.data(), w * 4);
    SDL_UpdateTexture(tex, nullptr, buffer.data(), w * 4);
    return tex;
}

SDL_Texture* Renderer2D::upload(const Texture& t) {
    if (!r_) return nullptr;
    auto& g = t.gpu;
    void* me = alive_.get();
    if (g.handle && g.owner == me && g.version == t.version()) return static_cast<SDL_Texture*>(g.handle);
    // The pixels: a packed copy at hand, else the texture's own (painted now if they are not yet).
    const std::uint8_t* packed = t.packedPixels();
    SDL_Surface* src = packed ? nullptr : t.surface();
    if (!packed && !src) return nullptr;
    if (g.handle && g.release) g.release(g.handle);
    g.handle = nullptr;
    // ARGB8888 is what every renderer takes and the software one blits fastest.
    bool opaque = false;
    SDL_Texture* tex = nullptr;
    if (packed || (src->format->format == SDL_PIXELFORMAT_ABGR8888 && !SDL_MUSTLOCK(src))) {
        const std::uint8_t* rows = packed ? packed : static_cast<const std::uint8_t*>(src->pixels);
        const size_t pitch = packed ? static_cast<size_t>(t.width()) * 4 : static_cast<size_t>(src->pitch);
        tex = argbTexture(t.width(), t.height(), [&](std::uint8_t* out, int outPitch) {
            opaque = swapToArgb(rows, pitch, out, static_cast<size_t>(outPitch), t.width(), t.height());
        });
    } else {
        SDL_Surface* converted = nullptr;
        if (src->format->format != SDL_PIXELFORMAT_ARGB8888) {
            converted = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0);
            if (converted) src = converted;
        }
        opaque = surfaceOpaque(src);
        tex = SDL_CreateTextureFromSurface(r_, src);
        if (converted) SDL_FreeSurface(converted);
    }
    if (!tex) {
        Log::warning(std::string("Texture upload failed for '") + t.name() + "': " + SDL_GetError());
        g.release = nullptr;
        return nullptr;
    }
    setUp(tex, opaque);
    g.handle = tex;
    g.owner = me;
    g.version = t.version();
    std::weak_ptr<bool> alive = alive_;
    g.release = [alive](void* h) {
        auto a = alive.lock();
        if (a && *a) SDL_DestroyTexture(static_cast<SDL_Texture*>(h));
    };
    ++stats.uploads;
    return tex;
}

void Renderer2D::drawTexture(const Texture& t, Rect src, const Affine& m, const LocalRect& dst, Color tint) {
    if (t.paintAtAnySize() && r_ && m.axisAligned() && tint.a > 0 && src.x == 0 && src.y == 0 &&
        src.w == static_cast<float>(t.width()) && src.h == static_cast<float>(t.height())) {
        if (preparing_) return;  // painted when first drawn: as quick as anything made ahead
        // The same pixel rectangle quad() arrives at.
        Vec2 p0 = m.apply({dst.x, dst.y + dst.h}), p1 = m.apply({dst.x + dst.w, dst.y});
        int w = static_cast<int>(std::fabs(std::round(p1.x) - std::round(p0.x)));
        int h = static_cast<int>(std::fabs(std::round(p1.y) - std::round(p0.y)));
        SDL_Color k = sdlColor(tint);
        bool plain = w == t.width() && h == t.height() && k.r == 255 && k.g == 255 && k.b == 255;
        if (!plain && w > 0 && h > 0 && w <= kMaxPaintedSide && h <= kMaxPaintedSide)
            if (SDL_Texture* painted = paintedCopy(t, w, h, k))
                return quad(painted, static_cast<float>(w), static_cast<float>(h),
                            Rect{0, 0, static_cast<float>(w), static_cast<float>(h)}, m, dst, Color{1, 1, 1, tint.a});
    }
    const bool first = t.gpu.drawnBy != id_;
    t.gpu.drawnBy = id_;
    if (m.axisAligned() && tint.a > 0) {
        // The same pixel rectangles quad() arrives at.
        Vec2 p0 = m.apply({dst.x, dst.y + dst.h}), p1 = m.apply({dst.x + dst.w, dst.y});
        int w = static_cast<int>(std::round(p1.x) - std::round(p0.x));
        int h = static_cast<int>(std::round(p1.y) - std::round(p0.y));
        auto px = [](float v) { return static_cast<int>(v + 0.5f); };
        SDL_Rect sr{px(src.x), px(src.y), std::max(1, px(src.w)), std::max(1, px(src.h))};
        bool inside = sr.x >= 0 && sr.y >= 0 && sr.x + sr.w <= t.width() && sr.y + sr.h <= t.height();
        if (inside && w > 0 && h > 0 && w <= sr.w && h <= sr.h && (w < sr.w || h < sr.h))
            if (SDL_Texture* small = scaledCopy(t, sr, w, h, {p0.x, p0.y, p1.x, p1.y}, first))
                return quad(small, static_cast<float>(w), static_cast<float>(h),
                            Rect{0, 0, static_cast<float>(w), static_cast<float>(h)}, m, dst, tint);
    }
    SDL_Texture* tex = upload(t);
    if (!tex) return;
    quad(tex, static_cast<float>(t.width()), static_cast<float>(t.height()), src, m, dst, tint);
}

void Renderer2D::drawSprite(const Sprite& s, const Affine& m, const LocalRect& dst, Color tint) {
    if (!s.texture) return fillRect(m, dst, tint);
    drawTexture(*s.texture, s.rect, m, dst, tint);
}

void Renderer2D::drawSliced(const Sprite& s, const Affine& m, const LocalRect& dst, float borderScale, Color tint) {
    if (!s.texture) return fillRect(m, dst, tint);
    SDL_Texture* tex = upload(*s.texture);
    if (!tex) return;
    float tw = static_cast<float>(s.texture->width()), th = static_cast<float>(s.texture->height());
    // Sprite borders: left, bottom, right, top (pixels).
    float Lp = s.border[0], Bp = s.border[1], Rp = s.border[2], Tp = s.border[3];
    float L = Lp * borderScale, B = Bp * borderScale, R = Rp * borderScale, T = Tp * borderScale;
    // Borders wider than the rect shrink together.
    if (L + R > std::fabs(dst.w) && L + R > 0) {
        float k = std::fabs(dst.w) / (L + R);
        L *= k;
        R *= k;
    }
    if (B + T > std::fabs(dst.h) && B + T > 0) {
        float k = std::fabs(dst.h) / (B + T);
        B *= k;
        T *= k;
    }
    const Rect& sr = s.rect;
    float xs[4] = {dst.x, dst.x + L, dst.x + dst.w - R, dst.x + dst.w};
    float us[4] = {sr.x, sr.x + Lp, sr.x + sr.w - Rp, sr.x + sr.w};
    // Local rows bottom to top against texture rows (y down) bottom to top.
    float ys[4] = {dst.y, dst.y + B, dst.y + dst.h - T, dst.y + dst.h};
    float vs[4] = {sr.y + sr.h, sr.y + sr.h - Bp, sr.y + Tp, sr.y};
    // Only opaque tints: SDL's blended fill rounds differently from its blended copy.
    SDL_Surface* pixels = m.axisAligned() && sdlColor(tint).a == 255 ? s.texture->surface() : nullptr;
    // The patches do not overlap: the fills go first, so that they can cover what lies under
    // them before anything is blended over it (see beginCoverFills).
    struct Patch {
        LocalRect d;
        Rect src;
    };
    Patch pictures[9];
    int n = 0;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            LocalRect d{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            Rect src{us[i], vs[j + 1], us[i + 1] - us[i], vs[j] - vs[j + 1]};
            if (d.w <= 0 || d.h <= 0 || src.w <= 0 || src.h <= 0) continue;
            // A flat middle stretched over a large panel is a fill: the software renderer blends a
            // scaled picture pixel by pixel but fills a rectangle at memory speed, to the same pixels.
            switch (pixels ? flatPatch(pixels, src) : Flat::No) {
                case Flat::Clear: continue;
                case Flat::White: fillRect(m, d, tint); continue;
                case Flat::No: pictures[n++] = {d, src}; break;
            }
        }
    for (int k = 0; k < n; ++k) quad(tex, tw, th, pictures[k].src, m, pictures[k].d, tint);
}

void Renderer2D::drawRadial(const Sprite* s, const Affine& m, const LocalRect& dst, float amount, FillOrigin origin,
                            bool clockwise, Color tint) {
    if (!r_ || amount <= 0 || tint.a <= 0 || dst.w == 0 || dst.h == 0) return;
    if (amount >= 1) {
        if (s)
            drawSprite(*s, m, dst, tint);
        else
            fillRect(m, dst, tint);
        return;
    }
    SDL_Texture* tex = s && s->texture ? upload(*s->texture) : nullptr;
    float tw = tex ? static_cast<float>(s->texture->width()) : 1,
          th = tex ? static_cast<float>(s->texture->height()) : 1;
    Rect sr = tex ? s->rect : Rect{0, 0, 1, 1};
    constexpr float kPi = 3.14159265358979f;
    float start = 0;
    switch (origin) {
        case FillOrigin::Bottom: start = -90; break;
        case FillOrigin::Right: start = 0; break;
        case FillOrigin::Top: start = 90; break;
        case FillOrigin::Left: start = 180; break;
    }
    float dir = clockwise ? -1.f : 1.f;  // y up: clockwise is decreasing angle
    float sweep = amount * 360.f;
    Vec2 c = dst.center();
    float hw = dst.w * 0.5f, hh = dst.h * 0.5f;
    auto boundary = [&](float deg) {
        float a = deg * kPi / 180.f;
        float cx = std::cos(a), cy = std::sin(a);
        float tx = std::fabs(cx) > 1e-6f ? std::fabs(hw / cx) : 1e30f;
        float ty = std::fabs(cy) > 1e-6f ? std::fabs(hh / cy) : 1e30f;
        float t = std::min(tx, ty);
        return Vec2{c.x + cx * t, c.y + cy * t};
    };
    // Start point, the corners passed on the way (in order), end point.
    Vec2 pts[8];
    int n = 0;
    pts[n++] = boundary(start);
    float rel[4];
    Vec2 corners[4] = {{dst.x + dst.w, dst.y + dst.h}, {dst.x, dst.y + dst.h}, {dst.x, dst.y}, {dst.x + dst.w, dst.y}};
    int order[4] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i) {
        float ang = std::atan2(corners[i].y - c.y, corners[i].x - c.x) * 180.f / kPi;
        float r = std::fmod((ang - start) * dir, 360.f);
        if (r < 0) r += 360.f;
        rel[i] = r;
    }
    std::sort(order, order + 4, [&](int a, int b) { return rel[a] < rel[b]; });
    for (int k = 0; k < 4; ++k)
        if (rel[order[k]] > 0 && rel[order[k]] < sweep) pts[n++] = corners[order[k]];
    pts[n++] = boundary(start + dir * sweep);

    SDL_Color k = sdlColor(tint);
    verts_.clear();
    indices_.clear();
    auto vert = [&](Vec2 lp) {
        float u = (lp.x - dst.x) / dst.w, v = 1.f - (lp.y - dst.y) / dst.h;
        Vec2 p = m.apply(lp);
        verts_.push_back({{p.x, p.y}, k, {(sr.x + u * sr.w) / tw, (sr.y + v * sr.h) / th}});
    };
    vert(c);
    for (int i = 0; i < n; ++i) vert(pts[i]);
    for (int i = 1; i < n; ++i) {
        indices_.push_back(0);
        indices_.push_back(i);
        indices_.push_back(i + 1);
    }
    geometry(tex, verts_.data(), static_cast<int>(verts_.size()), indices_.data(), static_cast<int>(indices_.size()));
}

size_t Renderer2D::TextKeyHash::operator()(const TextKey& k) const {
    size_t h = std::hash<std::string>{}(k.text);
    h ^= std::hash<std::string>{}(k.font) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= static_cast<size_t>(k.px * 131 + k.style * 7 + k.outline * 1031) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= static_cast<size_t>(k.rgb) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

std::shared_ptr<TextTexture> Renderer2D::text(const std::string& s, const std::string& font, int px, int style,
                                              int outlinePx, Color rgb) {
    if (!r_ || s.empty() || px <= 0) return nullptr;
    SDL_Color k = sdlColor(rgb);
    TextKey key{s, font, px, style, outlinePx, packRgb(k)};
    if (auto it = textCache_.find(key); it != textCache_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second.lru);
        return it->second.tex;
    }
    auto tex = std::make_shared<TextTexture>();
    tex->rendererAlive = alive_;
    const int fontStyle = style | (outlinePx << 4);
    const SDL_Color ink{k.r, k.g, k.b, 255};  // opacity is applied when drawn
    std::string maskKey = TextCache::active() ? TextCache::maskKey(s, font, px, fontStyle) : std::string();
    if (TextMask mask; !maskKey.empty() && TextCache::findMask(maskKey, font, fontStyle, mask)) {
        // Coloured straight into the texture's pixels: no surface in between.
        tex->texture = argbTexture(
            mask.w, mask.h, [&](std::uint8_t* pixels, int pitch) { TextCache::paintInto(mask, ink, pixels, pitch); });
        if (tex->texture) tex->w = mask.w, tex->h = mask.h;
    }
    if (SDL_Surface* surf = tex->texture ? nullptr : Fonts::render(font, px, fontStyle, s, ink)) {
        ++stats.textRenders;
        if (!maskKey.empty()) TextCache::keepMask(maskKey, surf, font, fontStyle);
        tex->texture = SDL_CreateTextureFromSurface(r_, surf);
        tex->w = surf->w;
        tex->h = surf->h;
        SDL_FreeSurface(surf);
    }
    if (tex->texture) setUp(tex->texture, false);
    lru_.push_front(key);
    textCache_.emplace(std::move(key), TextEntry{tex, lru_.begin()});
    while (textCache_.size() > textCapacity_ && !lru_.empty()) {
        textCache_.erase(lru_.back());
        lru_.pop_back();
    }
    return tex;
}

void Renderer2D::setTextCacheCapacity(size_t n) {
    textCapacity_ = std::max<size_t>(n, 1);
    while (textCache_.size() > textCapacity_ && !lru_.empty()) {
        textCache_.erase(lru_.back());
        lru_.pop_back();
    }
}

void Renderer2D::clearTextCache() {
    textCache_.clear();
    lru_.clear();
}

void Renderer2D::drawText(const TextBlock& block, const Affine& m, Vec2 topLeft, float scale, Color color,
                          float outlinePx, Color outlineColor) {
    if (!r_ || scale <= 0) return;
    int outline = static_cast<int>(std::lround(outlinePx));
    std::uint32_t outlineRgb = packRgb(sdlColor(outlineColor));
    for (const TextPiece& p : block.pieces) {
        if (p.text.empty()) continue;
        Color c = p.hasColor ? Color{p.color.r, p.color.g, p.color.b, p.color.a * color.a} : color;
        std::uint32_t rgb = packRgb(sdlColor(c));
        // The piece keeps its textures while renderer, colour and outline stay the same.
        if (p.rendererId != id_ || p.rgb != rgb || !p.texture) {
            p.texture = text(p.text, p.font, p.px, p.style, 0, c);
            p.rgb = rgb;
        }
        if (outline <= 0) {
            p.outline = nullptr;
        } else if (p.rendererId != id_ || p.outlineRgb != outlineRgb || !p.outline) {
            p.outline = text(p.text, p.font, p.px, p.style, outline, outlineColor);
            p.outlineRgb = outlineRgb;
        }
        p.rendererId = id_;
        Color alphaOnly{1, 1, 1, c.a};
        if (p.outline && p.outline->texture) {
            const TextTexture& o = *p.outline;
            LocalRect d{topLeft.x + (p.x - outline) / scale, topLeft.y - (p.y - outline + o.h) / scale, o.w / scale,
                        o.h / scale};
            quad(o.texture, static_cast<float>(o.w), static_cast<float>(o.h),
                 Rect{0, 0, static_cast<float>(o.w), static_cast<float>(o.h)}, m, d,
                 Color{1, 1, 1, outlineColor.a * c.a});
        }
        if (!p.texture || !p.texture->texture) continue;
        const TextTexture& t = *p.texture;
        LocalRect d{topLeft.x + p.x / scale, topLeft.y - (p.y + t.h) / scale, t.w / scale, t.h / scale};
        quad(t.texture, static_cast<float>(t.w), static_cast<float>(t.h),
             Rect{0, 0, static_cast<float>(t.w), static_cast<float>(t.h)}, m, d, alphaOnly);
        ++stats.textDraws;
    }
}

void Renderer2D::pushClip(Rect px) {
    SDL_Rect r{static_cast<int>(std::floor(px.x)), static_cast<int>(std::floor(px.y)),
               static_cast<int>(std::ceil(px.x + px.w) - std::floor(px.x)),
               static_cast<int>(std::ceil(px.y + px.h) - std::floor(px.y))};
    if (!clips_.empty()) {
        SDL_Rect out;
        if (!SDL_IntersectRect(&r, &clips_.back(), &out)) out = {r.x, r.y, 0, 0};
        r = out;
    }
    clips_.push_back(r);
    applyClip();
}

void Renderer2D::popClip() {
    if (clips_.empty()) return;
    clips_.pop_back();
    applyClip();
}

bool Renderer2D::effectiveClip(SDL_Rect& c) const {
    if (!hasRegion_) {
        if (clips_.empty()) return false;
        c = clips_.back();
        return true;
    }
    c = region_;
    if (!clips_.empty() && !SDL_IntersectRect(&clips_.back(), &region_, &c)) c = {region_.x, region_.y, 0, 0};
    return true;
}

void Renderer2D::applyClip() {
    if (!r_) return;
    SDL_Rect c;
    SDL_RenderSetClipRect(r_, effectiveClip(c) ? &c : nullptr);
}

bool Renderer2D::clipped(Rect px) const {
    if (clips_.empty()) return false;
    const SDL_Rect& c = clips_.back();
    return px.x >= c.x + c.w || px.y >= c.y + c.h || px.x + px.w <= c.x || px.y + px.h <= c.y;
}

}  // namespace eng::ui
