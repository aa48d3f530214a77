#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cstring>

#include "engine/ui/walk.h"

namespace eng::ui {
namespace {

std::vector<UiSystem*>& systems() {
    static std::vector<UiSystem*> list;
    return list;
}

// Sibling-index path from the scene root, for scene-order ties.
void treePath(const Object* o, std::vector<int>& out) {
    out.clear();
    for (; o; o = o->parent()) out.push_back(o->siblingIndex());
    std::reverse(out.begin(), out.end());
}

struct DrawVisitor {
    Renderer2D* r;
    Vec2 screen;
    Color clearColor;
    bool cleared = false;

    // The clear is left out when the first thing drawn is an opaque full-screen picture.
    void clearUnder(const WalkNode& n, const Rect& sr, const DrawContext& ctx) {
        cleared = true;
        bool covers = !n.hasClip && n.place.toScreen.axisAligned() && sr.x <= 0 && sr.y <= 0 &&
                      sr.x + sr.w >= screen.x && sr.y + sr.h >= screen.y && n.graphics[0]->opaqueCover(*r, ctx);
        if (!covers) r->clear(clearColor);
    }
    void finish() {
        if (r && !cleared) r->clear(clearColor);
    }
    bool enter(WalkNode& n) {
        if (n.alpha <= 0) return false;
        if (n.hasClip && (n.clip.w <= 0 || n.clip.h <= 0)) return false;
        if (r && n.ngraphics > 0) {
            Rect sr = n.place.screenRect();
            bool off = sr.x >= screen.x || sr.y >= screen.y || sr.x + sr.w <= 0 || sr.y + sr.h <= 0 || r->clipped(sr);
            if (!off) {
                DrawContext ctx{n.place, n.alpha};
                if (!cleared) clearUnder(n, sr, ctx);
                for (int i = 0; i < n.ngraphics; ++i) n.graphics[i]->draw(*r, ctx);
            }
        }
        if (r && n.clipsChildren) r->pushClip(n.clip);
        return true;
    }
    void leave(WalkNode& n) {
        if (r && n.clipsChildren) r->popClip();
    }
};

inline void mix(std::uint64_t& h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
}

void hashTree(const Object& o, std::uint64_t& h) {
    const RectTransform& r = o.rect;
    float f[13] = {r.anchorMin.x, r.anchorMin.y, r.anchorMax.x, r.anchorMax.y, r.pivot.x, r.pivot.y,
                   r.anchoredPosition.x, r.anchoredPosition.y, r.sizeDelta.x, r.sizeDelta.y,
                   r.localScale.x, r.localScale.y, r.rotation};
    std::uint32_t bits[13];
    std::memcpy(bits, f, sizeof f);
    mix(h, reinterpret_cast<std::uintptr_t>(&o));
    for (auto b : bits) mix(h, b);
    for (auto& ch : o.children())
        if (ch->activeInHierarchy()) hashTree(*ch, h);
}

}  // namespace

void sortedLayers(const Engine& e, std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* c : Canvas::enabledCanvases())
        if (c->object() && c->obj().engine() == &e && c->obj().activeInHierarchy() && !c->destroyed() && c->isLayer())
            out.push_back(c);
    if (out.size() < 2) return;
    std::vector<std::vector<int>> paths(out.size());
    for (size_t i = 0; i < out.size(); ++i) treePath(out[i]->object(), paths[i]);
    std::vector<size_t> idx(out.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
        if (out[a]->sortOrder() != out[b]->sortOrder()) return out[a]->sortOrder() < out[b]->sortOrder();
        return paths[a] < paths[b];
    });
    std::vector<Canvas*> sorted;
    sorted.reserve(out.size());
    for (size_t i : idx) sorted.push_back(out[i]);
    out.swap(sorted);
}

UiSystem::UiSystem(Engine& e, SDL_Renderer* r) : engine_(e), input_(std::make_unique<InputDispatcher>(e)) {
    if (r) renderer_ = std::make_unique<Renderer2D>(r);
    previousRender_ = e.onRender;
    e.onRender = [this] {
        if (previousRender_) previousRender_();
        renderIfNeeded();
    };
    systems().push_back(this);
}

UiSystem::~UiSystem() {
    engine_.onRender = previousRender_;
    auto& s = systems();
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
}

UiSystem* UiSystem::current() {
    if (!Engine::hasCurrent()) return nullptr;
    Engine* e = &Engine::current();
    auto& s = systems();
    for (auto it = s.rbegin(); it != s.rend(); ++it)
        if (&(*it)->engine_ == e) return *it;
    return nullptr;
}

void UiSystem::setRenderer(SDL_Renderer* r) {
    renderer_.reset();
    if (r) renderer_ = std::make_unique<Renderer2D>(r);
    engine_.markDirty();
}

std::vector<Canvas*> UiSystem::layers() const {
    std::vector<Canvas*> out;
    sortedLayers(engine_, out);
    return out;
}

std::uint64_t UiSystem::rectSignature() const {
    std::uint64_t h = 1469598103934665603ULL;
    for (Canvas* c : layerCache_) {
        if (!c->object() || c->destroyed()) continue;
        mix(h, reinterpret_cast<std::uintptr_t>(c));
        hashTree(c->obj(), h);
    }
    return h;
}

bool UiSystem::renderIfNeeded() {
    bool need = engine_.dirty();
    if (!need) {
        sortedLayers(engine_, layerCache_);
        need = rectSignature() != lastSignature_;
    }
    if (!need) return false;
    render();
    return true;
}

void UiSystem::render() {
    sortedLayers(engine_, layerCache_);
    Vec2 screen = engine_.screenSize();
    DrawVisitor v{renderer_.get(), screen, clearColor};
    if (renderer_) renderer_->beginFrame();
    for (Canvas* c : layerCache_) walkLayer(*c, v);
    v.finish();
    engine_.clearDirty();
    lastSignature_ = rectSignature();
    ++framesRendered_;
    onRendered.raise();
}

}  // namespace eng::ui
