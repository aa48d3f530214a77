/*
 * Changes and draws coloured, sprite and texture widgets. Setters store a value and call dirty(),
 * several returning first when nothing changed. Drawing takes the place and inherited opacity from
 * the DrawContext, gets the final colour from finalColor(), and ends in one renderer call, or none
 * when the result would be invisible. A missing picture is drawn as a plain rectangle in that
 * colour.
 */
#include "engine/ui/graphic.h"

#include <algorithm>

#include "engine/ui/renderer.h"

namespace eng::ui {

void Graphic::setColor(Color c) {
    if (color_ == c) return;
    color_ = c;
    dirty();
}

// Replaces the alpha of the authored colour and leaves the tint alone; going through setColor
// keeps its no-change check.
void Graphic::setAlpha(float a) {
    Color c = color_;
    c.a = a;
    setColor(c);
}

void Graphic::setTint(Color c) {
    if (tint_ == c) return;
    tint_ = c;
    dirty();
}

// With colour, tint and inherited alpha at 0.5 the result has alpha 0.125.
Color Graphic::finalColor(float inheritedAlpha) const {
    return {color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a * inheritedAlpha};
}

// --- Image ---

void Image::setSprite(std::shared_ptr<Sprite> s) {
    if (sprite_ == s) return;
    sprite_ = std::move(s);
    dirty();
}
void Image::setType(ImageType t) {
    if (type_ == t) return;
    type_ = t;
    dirty();
}
void Image::setFillAmount(float f) {
    // Clamped before the comparison, so 1.2 on a full image counts as no change.
    f = std::clamp(f, 0.f, 1.f);
    if (fillAmount_ == f) return;
    fillAmount_ = f;
    dirty();
}
void Image::setFillClockwise(bool c) {
    fillClockwise_ = c;
    dirty();
}
void Image::setFillOrigin(FillOrigin o) {
    fillOrigin_ = o;
    dirty();
}
void Image::setPreserveAspect(bool p) {
    preserveAspect_ = p;
    dirty();
}
void Image::setPixelsPerUnitMultiplier(float m) {
    // Zero and negative values fall back to 1, so the border scale stays positive.
    borderScale_ = m > 0 ? m : 1;
    dirty();
}
void Image::setNativeSize() {
    if (!sprite_ || !object()) return;
    setSize(obj(), {sprite_->rect.w, sprite_->rect.h});
}

void Image::drawWith(Renderer2D& r, const DrawContext& ctx, const Sprite* sprite) const {
    Color c = finalColor(ctx.alpha);
    if (c.a <= 0) return;
    LocalRect dst = ctx.place.local;
    const Sprite* s = sprite && sprite->texture ? sprite : nullptr;
    if (s && preserveAspect_ && type_ != ImageType::Sliced && s->rect.w > 0 && s->rect.h > 0 && dst.w > 0 &&
        dst.h > 0) {
        // Fits the picture inside the rect and centres it: a 200x100 sprite in a 100x100 rect has
        // sa 2 and da 1, so h becomes 50 and y moves by 25.
        float sa = s->rect.w / s->rect.h, da = dst.w / dst.h;
        if (sa > da) {
            float h = dst.w / sa;
            dst.y += (dst.h - h) * 0.5f;
            dst.h = h;
        } else {
            float w = dst.h * sa;
            dst.x += (dst.w - w) * 0.5f;
            dst.w = w;
        }
    }
    const Affine& m = ctx.place.toScreen;
    switch (type_) {
        case ImageType::Filled:
            if (fillAmount_ <= 0) return;
            if (fillAmount_ >= 1) break;  // a full circle is the plain picture
            r.drawRadial(s, m, dst, fillAmount_, fillOrigin_, fillClockwise_, c);
            return;
        case ImageType::Sliced:
            // A sprite without borders falls through to the plain picture.
            if (s && s->sliced()) {
                r.drawSliced(*s, m, dst, borderScale_, c);
                return;
            }
            break;
        case ImageType::Simple: break;
    }
    if (s)
        r.drawSprite(*s, m, dst, c);
    else
        r.fillRect(m, dst, c);
}

bool Image::opaqueCover(Renderer2D& r, const DrawContext& ctx) const {
    // Must not claim cover that is not there: translucent colour, partial fills and the bands left
    // by a kept aspect rule it out.
    if (finalColor(ctx.alpha).a < 1 || type_ != ImageType::Simple || preserveAspect_) return false;
    if (!sprite_ || !sprite_->texture) return true;
    return r.opaque(*sprite_->texture);
}

// --- RawImage ---

void RawImage::setTexture(std::shared_ptr<Texture> t) {
    if (texture_ == t) return;
    texture_ = std::move(t);
    dirty();
}

void RawImage::setUvRect(Rect uv) {
    uv_ = uv;
    dirty();
}

void RawImage::draw(Renderer2D& r, const DrawContext& ctx) const {
    Color c = finalColor(ctx.alpha);
    if (c.a <= 0) return;
    if (!texture_ || texture_->width() == 0) {
        r.fillRect(ctx.place.toScreen, ctx.place.local, c);
        return;
    }
    float tw = static_cast<float>(texture_->width()), th = static_cast<float>(texture_->height());
    // Turns the 0..1 rectangle into texture pixels: x 0.5 of a 256 wide texture is 128.
    Rect src{uv_.x * tw, uv_.y * th, uv_.w * tw, uv_.h * th};
    r.drawTexture(*texture_, src, ctx.place.toScreen, ctx.place.local, c);
}

}  // namespace eng::ui
