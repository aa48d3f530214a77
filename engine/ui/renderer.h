#pragma once
// 2-D drawing over an SDL_Renderer (a window's, or a software one on an off-screen surface).
// Quads are given in an object's local design space and mapped to pixels by its Affine; axis-aligned
// ones go through SDL copies/fills, rotated ones and radial fills through SDL_RenderGeometry.
// Destroy the Renderer2D before the SDL_Renderer it draws with.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/texture.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/text_layout.h"

namespace eng::ui {

// A rendered run of text, owned by the renderer's text cache (and any label still holding it).
class TextTexture {
public:
    ~TextTexture();
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    std::weak_ptr<bool> rendererAlive;
};

// What one graphic drew, so frames can be told apart: the pixel box it touched, a hash of every
// drawing call (texture, rectangles, colours, clip) and whether any rectangle of it can be redrawn
// alone (scaled and flipped copies sample differently once clipped: they are redrawn whole).
struct DrawRecord {
    SDL_Rect box{0, 0, 0, 0};  // empty: nothing visible
    std::uint64_t hash = 0;
    bool exact = true;
};

struct RenderStats {
    std::uint64_t quads = 0;
    std::uint64_t geometry = 0;
    std::uint64_t textDraws = 0;
    std::uint64_t textRenders = 0;  // cache misses: text rasterised by SDL_ttf
    std::uint64_t uploads = 0;
    std::uint64_t scaledQuads = 0;    // copies drawn at another size than their source (SDL scales them)
    std::uint64_t scaledCopies = 0;   // pictures scaled once to the size they are drawn at
    std::uint64_t copiesAhead = 0;    // of them, started before they were first drawn (beginPrepare)
    std::uint64_t copiesCached = 0;   // of them, kept by the last start (the start-up cache)
    std::uint64_t paintedCopies = 0;  // procedural pictures painted at the size and colour drawn
    std::uint64_t paintedCached = 0;  // of them, kept by the last start (the start-up cache)
    std::uint64_t directCopies = 0;   // 1:1 copies written into the target's pixels here, not by SDL
    std::uint64_t directScaled = 0;   // and scaled blends
};

class Renderer2D {
public:
    explicit Renderer2D(SDL_Renderer* r);
    ~Renderer2D();
    Renderer2D(const Renderer2D&) = delete;
    Renderer2D& operator=(const Renderer2D&) = delete;

    SDL_Renderer* sdl() const { return r_; }
    // The surface a software renderer made with SDL_CreateSoftwareRenderer draws into (SDL does not
    // tell): opaque fills are then written straight into it, 1.5-3 times faster than SDL's fill,
    // whose streaming stores bypass the cache the next draws read. A window's software renderer
    // is found by itself.
    void drawInto(SDL_Surface* target) { given_ = target; }
    // Distinguishes renderers for caches kept by widgets.
    std::uint64_t id() const { return id_; }
    Vec2 outputSize() const;

    // Starts a frame: no clip. With a region only that rectangle of the target is touched: every
    // clip is intersected with it and clear() fills just the region.
    void beginFrame(const SDL_Rect* region = nullptr);
    // Fills the whole target, or the frame's region.
    void clear(Color c);
    // Until endCoverFills(), a large opaque fill written straight into the target (see drawInto)
    // waits for the next drawing that is not such a fill, and the parts of it that the opaque
    // fills drawn meanwhile cover are never written: a notice's panel over the screen's background
    // saves most of a full-screen fill. The pixels are the same. The UI system brackets its passes
    // with these; nothing reads the target in between.
    void beginCoverFills() { coverFills_ = true; }
    void endCoverFills();
    // Until endRecord() the drawing calls are noted into a DrawRecord; with draw false they only
    // are noted, nothing reaches the target.
    void beginRecord(bool draw);
    DrawRecord endRecord();
    // Whether a texture has no transparent pixel (uploads it if needed).
    bool opaque(const Texture& t);
    // Solid rectangle in local space.
    void fillRect(const Affine& m, const LocalRect& r, Color c);
    // Solid rectangle in window pixels.
    void fillScreenRect(Rect px, Color c);
    // Rounded rectangle in window pixels (radius in pixels).
    void fillRoundedRect(Rect px, float radius, Color c);
    // Part of a texture (src in texture pixels) over a local rectangle.
    void drawTexture(const Texture& t, Rect src, const Affine& m, const LocalRect& dst, Color tint);
    void drawSprite(const Sprite& s, const Affine& m, const LocalRect& dst, Color tint);
    // Nine-slice: corners keep their size (border pixels x borderScale design units).
    void drawSliced(const Sprite& s, const Affine& m, const LocalRect& dst, float borderScale, Color tint);
    // Radial 360 fill of `amount` of the circle from `origin`; with no sprite a plain colour.
    void drawRadial(const Sprite* s, const Affine& m, const LocalRect& dst, float amount, FillOrigin origin,
                    bool clockwise, Color tint);
    // A laid-out text block with its top-left at `topLeft` (local design space, y up); block pixels
    // are divided by `scale` to get design units.
    void drawText(const TextBlock& block, const Affine& m, Vec2 topLeft, float scale, Color color, float outlinePx = 0,
                  Color outlineColor = Color::black());

    // Clip in window pixels; nested pushes intersect.
    void pushClip(Rect px);
    void popClip();
    bool clipped(Rect px) const;  // entirely outside the current clip

    // GPU copy of a texture, uploaded on first use and refreshed when its version changes.
    SDL_Texture* upload(const Texture& t);
    // Cached text texture, rasterised in its colour (opacity is applied when drawn); colouring at
    // raster time keeps the per-frame copy a plain blend.
    std::shared_ptr<TextTexture> text(const std::string& s, const std::string& font, int px, int style,
                                      int outlinePx = 0, Color rgb = Color::white());
    size_t textCacheSize() const { return textCache_.size(); }
    void setTextCacheCapacity(size_t n);
    void clearTextCache();

    // Pictures drawn smaller than they are get a copy at the size they are drawn (bilinear, on
    // premultiplied pixels), made once and drawn 1:1 from then on, which is far cheaper than
    // scaling at every draw. A size is copied once a frame draws the picture exactly where the last
    // frame that drew it did (one that moves or scales is scaled at draw time until it stands
    // still: an animation passing through a size, or pausing at its turn, makes no copy). Off the
    // frame the copy is made on a worker thread and the picture is scaled at draw time until it is
    // ready (windows); otherwise it is made at once, so the same frames give the same pixels
    // (headless). A copy not drawn for kCopyFrames drawn frames is dropped: a new window size makes
    // new ones.
    // A picture from a file is also copied the first time it is drawn, moving or not, and the
    // start-up cache keeps that copy: the next start's first frame then draws it without touching
    // the full-size picture (a returning player's first screen shows four 512 x 512 photographs).
    // Windows and headless runs draw that first frame from the copy alike, cache or no cache.
    static constexpr std::uint64_t kCopyFrames = 120;
    // Until endPrepare() the drawing calls reach neither the target nor a record: they only start
    // the copies above for what they would draw, without waiting for a second frame. A screen about
    // to be shown is drawn this way ahead, so its first frame already draws its pictures 1:1.
    void beginPrepare();
    void endPrepare();
    // Procedural pictures (Texture::paintAtAnySize) drawn whole at another size or tinted are
    // painted at that size in that colour at once, on the frame: painting costs less than a single
    // scaled, tinted draw (SDL's slowest blit), so even a size an animation only passes through is
    // worth it. Kept while drawn, dropped kPaintedFrames drawn frames after their last draw.
    static constexpr std::uint64_t kPaintedFrames = 8;
    static constexpr int kMaxPaintedSide = 4096;
    static constexpr long long kCoverFillPixels = 16384;  // smaller fills are written at once
    // Counts drawn frames, for the copies above (the UI system calls it once a frame).
    void nextFrame();
    void setScaleOffFrame(bool on) { scaleOffFrame_ = on; }
    size_t scaledCopyCount() const { return scaled_.size(); }
    size_t paintedCopyCount() const { return painted_.size(); }

    RenderStats stats;

private:
    struct TextKey {
        std::string text, font;
        int px, style, outline;
        std::uint32_t rgb;
        bool operator==(const TextKey&) const = default;
    };
    struct TextKeyHash {
        size_t operator()(const TextKey& k) const;
    };
    struct TextEntry {
        std::shared_ptr<TextTexture> tex;
        std::list<TextKey>::iterator lru;
    };
    struct ScaledKey {
        std::uint64_t texture, version;
        int sx, sy, sw, sh, w, h;
        bool operator==(const ScaledKey&) const = default;
    };
    struct ScaledKeyHash {
        size_t operator()(const ScaledKey& k) const;
    };
    // Where a picture is drawn, in pixels before rounding.
    using Spot = std::array<float, 4>;
    struct ScaledEntry {
        SDL_Texture* texture = nullptr;
        std::uint64_t used = 0;
        std::uint64_t askedIn = 0;             // the last noted frame that drew it
        std::vector<Spot> spots, spotsBefore;  // where that frame drew it, and the one before
        bool failed = false;                   // stays scaled at draw time
        std::future<std::vector<std::uint32_t>> job;
        std::string cacheKey;  // the start-up cache's name for it (a first draw of a picture from a file)
    };
    struct PaintedKey {
        std::uint64_t texture, version;
        int w, h;
        std::uint32_t rgb;
        bool operator==(const PaintedKey&) const = default;
    };
    struct PaintedKeyHash {
        size_t operator()(const PaintedKey& k) const;
    };
    struct PaintedEntry {
        SDL_Texture* texture = nullptr;
        std::uint64_t used = 0;
    };
    // A w x h ARGB8888 texture whose rows `write` fills (pixels, pitch in bytes), or nullptr.
    SDL_Texture* argbTexture(int w, int h, const std::function<void(std::uint8_t*, int)>& write);
    // `t` painted at w x h in `rgb`, or nullptr if it cannot be.
    SDL_Texture* paintedCopy(const Texture& t, int w, int h, SDL_Color rgb);
    // The copy of `src` of `t` at w x h drawn at `spot`, or nullptr while it is not made. `first`:
    // this renderer has not drawn `t` before.
    SDL_Texture* scaledCopy(const Texture& t, const SDL_Rect& src, int w, int h, const Spot& spot, bool first);
    // A w x h texture of ARGB8888 pixels made for drawing (tagged opaque if they are), or nullptr.
    SDL_Texture* copyTexture(const std::uint8_t* pixels, int w, int h);
    void dropUnusedCopies();
    void geometry(SDL_Texture* t, const SDL_Vertex* v, int nv, const int* idx, int ni);
    void applyClip();
    // Recording: one drawing call's pixel box (before clipping) and its parameters.
    void note(float x0, float y0, float x1, float y1, bool exact);
    void mix(std::uint64_t v) { rec_.hash = (rec_.hash ^ v) * 0x100000001b3ULL + 0x9e3779b97f4a7c15ULL; }
    void mixFloat(float f);
    void mixClip();
    void quad(SDL_Texture* t, float tw, float th, Rect src, const Affine& m, const LocalRect& dst, Color tint);
    // The clip SDL applies (the pushed clip within the region); false for none.
    bool effectiveClip(SDL_Rect& out) const;
    // Fills r (within the clip when `clipped`) with a pixel value in the target's own format, on
    // the target's pixels; false if there is no target to write.
    bool fillDirect(SDL_Rect r, SDL_Color k, bool clipped);
    void writeFill(const SDL_Rect& r, std::uint32_t value);
    // Draws the `sr` part of a streaming ARGB8888 texture 1:1 at (x, y) on the target's pixels,
    // within the clip, blended (or copied when `opaque`) as SDL would; false if SDL must draw it.
    bool copyDirect(SDL_Texture* t, const SDL_Rect& sr, int x, int y, bool opaque);
    // Blends the `sr` part of a streaming ARGB8888 texture that SDL would scale pixel by nearest
    // pixel, tinted, onto `d` of the target, when `d` is wholly on it and within the clip; false
    // otherwise.
    bool blendScaledDirect(SDL_Texture* t, const SDL_Rect& sr, const SDL_Rect& d, SDL_Color tint);
    // The target's pixel (x, y) (direct_ set).
    std::uint8_t* targetAt(int x, int y) const;
    // Writes the waiting fill (coverFills), less what was drawn over it.
    void flushFill();

    SDL_Renderer* r_;
    std::uint64_t id_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<SDL_Rect> clips_;  // as asked for, without the region
    bool hasRegion_ = false;
    SDL_Rect region_{0, 0, 0, 0};
    SDL_Rect target_{0, 0, 0, 0};  // the whole output, for recorded boxes
    bool recording_ = false;
    bool drawing_ = true;
    DrawRecord rec_;
    std::unordered_map<TextKey, TextEntry, TextKeyHash> textCache_;
    std::list<TextKey> lru_;
    size_t textCapacity_ = 1024;
    std::unordered_map<ScaledKey, ScaledEntry, ScaledKeyHash> scaled_;
    std::unordered_map<PaintedKey, PaintedEntry, PaintedKeyHash> painted_;
    std::uint64_t frameNo_ = 0;
    bool scaleOffFrame_ = false;
    bool preparing_ = false;
    bool software_ = false;                          // SDL's software renderer: its textures can be written in place
    SDL_Surface* given_ = nullptr;                   // drawInto
    SDL_Surface* direct_ = nullptr;                  // this frame's target, when its pixels can be written here
    bool directBlend_ = false, directCopy_ = false;  // and whether copyDirect may blend or copy into it
    bool directScaled_ = false;                      // and blendScaledDirect blend into it
    bool coverFills_ = false;
    struct WaitingFill {
        bool on = false;
        SDL_Rect rect{0, 0, 0, 0};
        std::uint32_t value = 0;
        std::vector<SDL_Rect> covered;  // within rect
    } waiting_;
    // Copies asked for while preparing, made together at endPrepare (windows: on one worker).
    struct AheadJob;
    std::vector<AheadJob> ahead_;
    std::vector<std::future<void>> batches_;
    std::vector<SDL_Vertex> verts_;
    std::vector<int> indices_;
};

}  // namespace eng::ui
