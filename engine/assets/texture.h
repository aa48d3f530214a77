#pragma once
// CPU-side pictures and the sprites cut from them. The renderer uploads a texture on first draw and
// keeps its GPU copy in `gpu` (released with the texture).
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace eng {

class DecodeJob;  // engine/assets/decode_ahead.h

class Texture {
public:
    // Takes ownership of an RGBA32 surface.
    explicit Texture(SDL_Surface* rgba, std::string name = {});
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // A blank RGBA32 texture.
    static std::shared_ptr<Texture> create(int w, int h, Color fill = Color::clear(), std::string name = {});
    // A w x h RGBA32 texture whose pixels `paint` draws (into a cleared surface) the first time
    // anything needs them: drawing, reading or writing. Size and name are known at once, so a
    // picture built for a screen not yet shown costs nothing until it is. Nullptr for a bad size.
    // `ahead` false: the painting is too quick to be worth a worker (prefetch does nothing).
    static std::shared_ptr<Texture> deferred(int w, int h, std::function<void(SDL_Surface*)> paint,
                                             std::string name = {}, bool ahead = true);
    // As above, with the choice of a worker made when the picture is first about to be drawn:
    // `worthAhead` is asked once (the pixels may turn out to be a copy away by then).
    static std::shared_ptr<Texture> deferred(int w, int h, std::function<void(SDL_Surface*)> paint, std::string name,
                                             std::function<bool()> worthAhead);
    // Takes any surface and converts it to RGBA32 (frees the original); nullptr if `s` is null.
    static std::shared_ptr<Texture> fromSurface(SDL_Surface* s, std::string name = {});
    // Decodes an encoded picture (PNG, JPEG, ...; see engine/assets/image_codec.h). Safe on any thread.
    static std::shared_ptr<Texture> decode(const void* data, size_t size, std::string name = {},
                                           std::string* error = nullptr);
    static std::shared_ptr<Texture> loadFile(const std::string& path, std::string* error = nullptr);

    // PNG encoding of the pixels.
    bool savePng(const std::string& path, std::string* error = nullptr) const;
    std::string encodePng() const;  // empty on failure

    int width() const { return w_; }
    int height() const { return h_; }
    SDL_Surface* surface() const {
        if (unpainted_.load(std::memory_order_acquire)) paintNow();
        return surface_;
    }
    const std::string& name() const { return name_; }
    // Whether the pixels exist yet (false only for a deferred texture nothing has needed so far).
    bool painted() const { return !unpainted_.load(std::memory_order_acquire); }
    // A deferred texture about to be needed: starts painting it on a worker thread, so that several
    // paint at once (the drawing that needs it then waits for, or takes over, that work). The paint
    // function must then be safe on any thread, touching only the pixels of the surface it is
    // given (see engine/assets/decode_ahead.h). Does nothing for other textures.
    void prefetch() const;

    // A procedural picture can also paint itself at any size: as it would look stretched there,
    // but sharp (a rounded rectangle keeps its edges one pixel soft), and in a colour (its RGB
    // multiplying the picture's, truncated, as SDL's colour modulation does). The renderer then
    // draws it from a copy painted at the size and in the colour it is drawn, instead of scaling
    // and tinting the full-size pixels at every draw. `paint` is given a cleared 32-bit surface of
    // any size and channel order, and must be safe on any thread.
    using PaintAtAnySize = std::function<void(SDL_Surface*, SDL_Color)>;
    // `key` names what the painting depends on besides the size and the colour (the same key paints
    // the same pixels in this build): the start-up cache keeps the copies painted under it.
    void setPaintAtAnySize(PaintAtAnySize paint, std::string key = {}) {
        paintAtAnySize_ = std::move(paint);
        paintKey_ = std::move(key);
    }
    const PaintAtAnySize& paintAtAnySize() const { return paintAtAnySize_; }
    const std::string& paintKey() const { return paintKey_; }
    // Tightly packed RGBA32 rows of a picture not painted yet, at hand without painting it (a
    // decoded copy the start-up cache keeps): the renderer uploads from them, and the texture
    // paints its own pixels only if something else needs them. Nullptr: none.
    using PackedPixels = std::function<const std::uint8_t*()>;
    void setPackedPixels(PackedPixels f) { packedPixels_ = std::move(f); }
    const std::uint8_t* packedPixels() const { return packedPixels_ && !painted() ? packedPixels_() : nullptr; }
    // Unique among all textures made in this run (a key that cannot outlive its texture's reuse).
    std::uint64_t id() const { return id_; }
    // The file the pixels were loaded from (empty for pictures made in code). While they are as
    // loaded (version 1), what is made from them may be kept by the start-up cache under its name.
    void setSourceFile(std::string file) { sourceFile_ = std::move(file); }
    const std::string& sourceFile() const { return sourceFile_; }

    // Pixel access (RGBA, row-major); after writing call changed() so the GPU copy is refreshed.
    std::uint32_t* pixels() const {
        SDL_Surface* s = surface();
        return s ? static_cast<std::uint32_t*>(s->pixels) : nullptr;
    }
    void changed() { ++version_; }
    // Swaps in new pixels (an RGBA32 surface, owned from now on) of any size; the old ones are freed.
    void replaceSurface(SDL_Surface* rgba);
    std::uint64_t version() const { return version_; }

    // Backend cache: an uploaded copy and how to free it.
    struct Gpu {
        void* handle = nullptr;
        void* owner = nullptr;  // the renderer that made it
        std::uint64_t version = 0;
        std::function<void(void*)> release;
        std::uint64_t drawnBy = 0;  // the id of the renderer that last drew it, at any size
    };
    mutable Gpu gpu;

private:
    Texture(int w, int h, std::function<void(SDL_Surface*)> paint, std::string name, bool ahead);
    void paintNow() const;

    mutable SDL_Surface* surface_ = nullptr;
    int w_ = 0, h_ = 0;
    std::string name_;
    std::uint64_t version_ = 1;
    mutable std::atomic<bool> unpainted_{false};
    mutable std::mutex paintMutex_;
    mutable std::shared_ptr<DecodeJob> job_;
    mutable std::atomic<bool> ahead_{true};
    mutable std::function<bool()> worthAhead_;  // asked once, by the first prefetch
    PaintAtAnySize paintAtAnySize_;
    std::string paintKey_;
    PackedPixels packedPixels_;
    std::string sourceFile_;
    std::uint64_t id_ = nextId();
    static std::uint64_t nextId();
};

struct Sprite {
    std::shared_ptr<Texture> texture;
    Rect rect;                       // pixels within the texture
    float border[4] = {0, 0, 0, 0};  // nine-slice insets in pixels: left, bottom, right, top
    std::string name;

    static std::shared_ptr<Sprite> whole(std::shared_ptr<Texture> t) {
        auto s = std::make_shared<Sprite>();
        s->rect = {0, 0, static_cast<float>(t->width()), static_cast<float>(t->height())};
        s->name = t->name();
        s->texture = std::move(t);
        return s;
    }
    bool sliced() const { return border[0] > 0 || border[1] > 0 || border[2] > 0 || border[3] > 0; }
};

}  // namespace eng
