#pragma once
// 2-D drawing over an SDL_Renderer (a window's, or a software one on an off-screen surface).
// Quads are given in an object's local design space and mapped to pixels by its Affine; axis-aligned
// ones go through SDL copies/fills, rotated ones and radial fills through SDL_RenderGeometry.
// Destroy the Renderer2D before the SDL_Renderer it draws with.
#include <SDL.h>

#include <cstdint>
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

struct RenderStats {
    std::uint64_t quads = 0;
    std::uint64_t geometry = 0;
    std::uint64_t textDraws = 0;
    std::uint64_t textRenders = 0;  // cache misses: text rasterised by SDL_ttf
    std::uint64_t uploads = 0;
};

class Renderer2D {
public:
    explicit Renderer2D(SDL_Renderer* r);
    ~Renderer2D();
    Renderer2D(const Renderer2D&) = delete;
    Renderer2D& operator=(const Renderer2D&) = delete;

    SDL_Renderer* sdl() const { return r_; }
    // Distinguishes renderers for caches kept by widgets.
    std::uint64_t id() const { return id_; }
    Vec2 outputSize() const;

    // Starts a frame: no clip.
    void beginFrame();
    // Fills the whole target (clip rects do not apply).
    void clear(Color c);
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
    void drawText(const TextBlock& block, const Affine& m, Vec2 topLeft, float scale, Color color,
                  float outlinePx = 0, Color outlineColor = Color::black());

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
    void geometry(SDL_Texture* t, const SDL_Vertex* v, int nv, const int* idx, int ni);
    void quad(SDL_Texture* t, float tw, float th, Rect src, const Affine& m, const LocalRect& dst, Color tint);

    SDL_Renderer* r_;
    std::uint64_t id_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<SDL_Rect> clips_;
    std::unordered_map<TextKey, TextEntry, TextKeyHash> textCache_;
    std::list<TextKey> lru_;
    size_t textCapacity_ = 1024;
    std::vector<SDL_Vertex> verts_;
    std::vector<int> indices_;
};

}  // namespace eng::ui
