#pragma once
// Drawable widgets: the Graphic base, Image (sprite / nine-slice / radial fill) and RawImage.
#include <memory>

#include "engine/assets/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_layout.h"

namespace eng::ui {

class Renderer2D;

// What a graphic gets to draw itself with.
struct DrawContext {
    Placement place;  // where the object is
    float alpha = 1;  // canvas-group opacity from above
};

class Graphic : public UiBehaviour {
public:
    Kind uiKind() const override { return Kind::Graphic; }

    const Color& color() const { return color_; }
    void setColor(Color c);
    void setAlpha(float a);
    // Whether taps stop at this graphic (and reach the buttons above it in the tree).
    bool raycastTarget() const { return raycastTarget_; }
    void setRaycastTarget(bool r) { raycastTarget_ = r; }
    // A multiplier owned by button transitions, kept apart from the authored colour.
    const Color& tint() const { return tint_; }
    void setTint(Color c);
    // Colour as drawn: colour x tint x inherited alpha.
    Color finalColor(float inheritedAlpha) const;

    virtual void draw(Renderer2D& r, const DrawContext& ctx) const = 0;
    // Whether drawing fills the object's whole rectangle with opaque pixels (lets the renderer skip
    // clearing under a full-screen background).
    virtual bool opaqueCover(Renderer2D&, const DrawContext&) const { return false; }
    // About to be drawn: starts decoding the pictures it draws on a worker (Texture::prefetch), so
    // the ones a frame draws for the first time decode together.
    virtual void prefetch() const {}

protected:
    Color color_ = Color::white();
    Color tint_ = Color::white();
    bool raycastTarget_ = true;
};

enum class ImageType { Simple, Sliced, Filled };
// Where a radial fill starts.
enum class FillOrigin { Bottom, Right, Top, Left };

// A sprite (or a plain colour rectangle when it has none).
class Image : public ComponentT<Image, Graphic> {
public:
    Image() = default;
    explicit Image(std::shared_ptr<Sprite> s) : sprite_(std::move(s)) {}

    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void setSprite(std::shared_ptr<Sprite> s);
    ImageType type() const { return type_; }
    void setType(ImageType t);
    // Filled (radial 360): the share of the circle shown, 0..1.
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float f);
    bool fillClockwise() const { return fillClockwise_; }
    void setFillClockwise(bool c);
    FillOrigin fillOrigin() const { return fillOrigin_; }
    void setFillOrigin(FillOrigin o);
    bool preserveAspect() const { return preserveAspect_; }
    void setPreserveAspect(bool p);
    // Nine-slice borders are sprite pixels times this, in design units.
    float pixelsPerUnitMultiplier() const { return borderScale_; }
    void setPixelsPerUnitMultiplier(float m);
    // Sizes the rect to the sprite's pixel size.
    void setNativeSize();

    void draw(Renderer2D& r, const DrawContext& ctx) const override { drawWith(r, ctx, sprite_.get()); }
    // As draw, with another sprite in place of its own (one it is about to get).
    void drawWith(Renderer2D& r, const DrawContext& ctx, const Sprite* sprite) const;
    bool opaqueCover(Renderer2D& r, const DrawContext& ctx) const override;
    void prefetch() const override {
        if (sprite_ && sprite_->texture) sprite_->texture->prefetch();
    }

private:
    std::shared_ptr<Sprite> sprite_;
    ImageType type_ = ImageType::Simple;
    float fillAmount_ = 1;
    bool fillClockwise_ = true;
    FillOrigin fillOrigin_ = FillOrigin::Bottom;
    bool preserveAspect_ = false;
    float borderScale_ = 1;
};

// A whole texture (or part of it by uvRect, 0..1 with y down), e.g. a downloaded icon.
class RawImage : public ComponentT<RawImage, Graphic> {
public:
    RawImage() = default;
    explicit RawImage(std::shared_ptr<Texture> t) : texture_(std::move(t)) {}

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    void setTexture(std::shared_ptr<Texture> t);
    Rect uvRect() const { return uv_; }
    void setUvRect(Rect uv);

    void draw(Renderer2D& r, const DrawContext& ctx) const override;
    void prefetch() const override {
        if (texture_) texture_->prefetch();
    }

private:
    std::shared_ptr<Texture> texture_;
    Rect uv_{0, 0, 1, 1};
};

}  // namespace eng::ui
