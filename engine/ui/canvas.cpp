/*
 * Works out which canvas is the root of a UI tree, how design units scale to window pixels, and
 * which canvases are enabled. Scale requests climb to the outermost enabled canvas and use the
 * scaler on its object. That scaler measures the engine's screen against its reference resolution.
 * Enabling and disabling canvases maintains one shared list, which enabledCanvases exposes.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

namespace eng::ui {

void Canvas::setSortOrder(int s) {
    if (sortOrder_ == s) return;
    sortOrder_ = s;
    dirty();
}

void Canvas::setOverrideSorting(bool o) {
    if (overrideSorting_ == o) return;
    overrideSorting_ = o;
    dirty();
}

bool Canvas::isRootCanvas() const {
    for (Object* p = object() ? object()->parent() : nullptr; p; p = p->parent())
        if (auto* c = p->getComponent<Canvas>(); c && c->enabled()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() const {
    // The cast is needed because a canvas with none above it returns itself; otherwise the last
    // enabled one met on the way up wins.
    Canvas* top = const_cast<Canvas*>(this);
    for (Object* p = object() ? object()->parent() : nullptr; p; p = p->parent())
        if (auto* c = p->getComponent<Canvas>(); c && c->enabled()) top = c;
    return top;
}

float Canvas::scaleFactor() const {
    Canvas* root = rootCanvas();
    auto* s = root->object() ? root->object()->getComponent<CanvasScaler>() : nullptr;
    return s && s->enabled() ? s->scaleFactor() : 1.f;
}

void CanvasScaler::setReferenceResolution(Vec2 r) {
    reference_ = r;
    dirty();
}

void CanvasScaler::setMatchWidthOrHeight(float m) {
    m = std::clamp(m, 0.f, 1.f);
    if (match_ == m) return;
    match_ = m;
    dirty();
}

float CanvasScaler::scaleFor(Vec2 screen, Vec2 reference, float match) {
    if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0) return 1;
    float lw = std::log2(screen.x / reference.x), lh = std::log2(screen.y / reference.y);
    // Averaging logarithms lets opposite ratios cancel: 2160x960 against 1080x1920 gives 1 and -1,
    // so a match of 0.5 yields scale 1.
    return std::exp2(lerp(lw, lh, std::clamp(match, 0.f, 1.f)));
}

void CanvasScaler::setMode(Mode m) {
    if (mode_ == m) return;
    mode_ = m;
    dirty();
}

Rect CanvasScaler::letterboxFrame(Vec2 screen, Vec2 reference) {
    if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0) return {0, 0, screen.x, screen.y};
    // The smaller ratio makes both sides fit: 1080x1920 in a 1920x1080 window gives 0.5625, a
    // 607.5x1080 frame at x 656, y 0.
    float s = std::min(screen.x / reference.x, screen.y / reference.y);
    float w = reference.x * s, h = reference.y * s;
    // Whole pixels for the bars, so the frame's edges do not blur into them.
    float x = std::floor((screen.x - w) / 2), y = std::floor((screen.y - h) / 2);
    return {x, y, w, h};
}

float CanvasScaler::scaleFactor() const {
    // With no engine the reference stands in for the screen, which gives scale 1 for positive
    // sizes.
    Vec2 screen = Engine::hasCurrent() ? Engine::current().screenSize() : reference_;
    if (mode_ == Mode::Letterbox) {
        if (screen.x <= 0 || screen.y <= 0 || reference_.x <= 0 || reference_.y <= 0) return 1;
        return std::min(screen.x / reference_.x, screen.y / reference_.y);
    }
    return scaleFor(screen, reference_, match_);
}

Rect CanvasScaler::frame() const {
    Vec2 screen = Engine::hasCurrent() ? Engine::current().screenSize() : reference_;
    if (mode_ == Mode::Letterbox) return letterboxFrame(screen, reference_);
    return {0, 0, screen.x, screen.y};
}

void CanvasGroup::setAlpha(float a) {
    // Clamped before the comparison, so 1.5 on an opaque group changes nothing and does not mark
    // it dirty.
    a = std::clamp(a, 0.f, 1.f);
    if (alpha_ == a) return;
    alpha_ = a;
    dirty();
}

void CanvasGroup::setIgnoreParentGroups(bool i) {
    ignoreParentGroups_ = i;
    dirty();
}

}  // namespace eng::ui

namespace eng::ui {
namespace {
std::vector<Canvas*>& registry() {
    static std::vector<Canvas*> list;
    return list;
}
}  // namespace

void Canvas::onEnable() {
    registry().push_back(this);
    dirty();
}

void Canvas::onDisable() {
    auto& r = registry();
    // Erasing this way keeps the others in the order they were enabled.
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
    dirty();
}

// This is the live list: enabling or disabling a canvas while looping over it invalidates the
// iterators.
const std::vector<Canvas*>& Canvas::enabledCanvases() { return registry(); }

}  // namespace eng::ui
