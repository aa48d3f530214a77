#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/assets/startup_cache.h"
#include "engine/ui/walk.h"

namespace eng::ui {
namespace {

std::vector<UiSystem*>& systems() {
    static std::vector<UiSystem*> list;
    return list;
}

// Scene order of two objects (depth-first, parents before children), without allocating.
bool treeBefore(const Object* a, const Object* b) {
    constexpr int kMax = 64;
    const Object* pa[kMax];
    const Object* pb[kMax];
    int na = 0, nb = 0;
    for (const Object* o = a; o && na < kMax; o = o->parent()) pa[na++] = o;
    for (const Object* o = b; o && nb < kMax; o = o->parent()) pb[nb++] = o;
    // Walk down from the roots until the chains part.
    int i = na - 1, j = nb - 1;
    while (i >= 0 && j >= 0 && pa[i] == pb[j]) --i, --j;
    if (i < 0) return j >= 0;  // a is an ancestor of b
    if (j < 0) return false;
    return pa[i]->siblingIndex() < pb[j]->siblingIndex();
}

// Rect signature: a sum of per-object hashes, so the draw walk and the idle check may visit the
// same objects in different orders.
std::uint64_t objectHash(const Object& o) {
    const RectTransform& r = o.rect;
    float f[13] = {r.anchorMin.x, r.anchorMin.y, r.anchorMax.x, r.anchorMax.y, r.pivot.x, r.pivot.y,
                   r.anchoredPosition.x, r.anchoredPosition.y, r.sizeDelta.x, r.sizeDelta.y,
                   r.localScale.x, r.localScale.y, r.rotation};
    std::uint32_t bits[13];
    std::memcpy(bits, f, sizeof f);
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(&o) * 0x9e3779b97f4a7c15ULL;
    for (auto b : bits) {
        h ^= b;
        h *= 0x100000001b3ULL;
        h ^= h >> 29;
    }
    return h;
}

bool isOwnLayer(const Object& o) {
    for (auto& c : o.components())
        if (auto* u = asUi(c.get()); u && u->uiKind() == UiBehaviour::Kind::Canvas && u->enabled() &&
                                     static_cast<Canvas*>(u)->overrideSorting())
            return true;
    return false;
}

// Active objects of a subtree, leaving out nested layers (they are summed as layers of their own).
std::uint64_t sumTree(const Object& o) {
    std::uint64_t h = objectHash(o);
    for (auto& ch : o.children())
        if (ch->activeInHierarchy() && !ch->destroyed() && !isOwnLayer(*ch)) h += sumTree(*ch);
    return h;
}

// Drawing is recorded during the walk and replayed after it from the last opaque full-screen
// graphic on: whatever lies under such a cover (the screens below a full-screen panel, a background
// painted over) is neither drawn nor laid out, and the clear is left out when something covers.
struct DrawOp {
    enum class Kind : std::uint8_t { Draw, PushClip, PopClip } kind;
    Graphic* graphic = nullptr;
    DrawContext ctx;
    Rect clip;
};

struct DrawVisitor {
    Renderer2D* r;
    Vec2 screen;
    Color clearColor;
    std::vector<DrawOp>& ops;
    size_t cover = SIZE_MAX;  // index of the last covering draw
    std::uint64_t signature = 0;

    bool covers(const WalkNode& n, const Rect& sr, Graphic& g, const DrawContext& ctx) const {
        return !n.hasClip && n.place.toScreen.axisAligned() && sr.x <= 0 && sr.y <= 0 && sr.x + sr.w >= screen.x &&
               sr.y + sr.h >= screen.y && g.opaqueCover(*r, ctx);
    }
    void finish() {
        if (!r) return;
        size_t from = cover == SIZE_MAX ? 0 : cover;
        for (size_t i = from; i < ops.size(); ++i)
            if (ops[i].kind == DrawOp::Kind::Draw) ops[i].graphic->prefetch();
        if (cover == SIZE_MAX) r->clear(clearColor);
        for (size_t i = from; i < ops.size(); ++i) {
            DrawOp& op = ops[i];
            switch (op.kind) {
                case DrawOp::Kind::Draw: op.graphic->draw(*r, op.ctx); break;
                case DrawOp::Kind::PushClip: r->pushClip(op.clip); break;
                case DrawOp::Kind::PopClip: r->popClip(); break;
            }
        }
        ops.clear();
    }

    bool skip(WalkNode& n) {
        signature += sumTree(*n.obj);
        return false;
    }
    bool enter(WalkNode& n) {
        if (n.alpha <= 0) return skip(n);
        if (n.hasClip && (n.clip.w <= 0 || n.clip.h <= 0)) return skip(n);
        signature += objectHash(*n.obj);
        if (r && n.ngraphics > 0) {
            Rect sr = n.place.screenRect();
            bool off = sr.x >= screen.x || sr.y >= screen.y || sr.x + sr.w <= 0 || sr.y + sr.h <= 0 || r->clipped(sr);
            if (!off) {
                DrawContext ctx{n.place, n.alpha};
                for (int i = 0; i < n.ngraphics; ++i) {
                    // Clips are pushed on the renderer as the walk goes (for the off-screen test
                    // above) and again on replay; no clip is open at a cover, so replaying from it
                    // is balanced.
                    if (covers(n, sr, *n.graphics[i], ctx)) cover = ops.size();
                    ops.push_back({DrawOp::Kind::Draw, n.graphics[i], ctx, {}});
                }
            }
        }
        if (r && n.clipsChildren) {
            r->pushClip(n.clip);
            ops.push_back({DrawOp::Kind::PushClip, nullptr, {}, n.clip});
        }
        return true;
    }
    void leave(WalkNode& n) {
        if (r && n.clipsChildren) {
            r->popClip();
            ops.push_back({DrawOp::Kind::PopClip, nullptr, {}, {}});
        }
    }
};

}  // namespace

void sortedLayers(const Engine& e, std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* c : Canvas::enabledCanvases())
        if (c->object() && c->obj().engine() == &e && c->obj().activeInHierarchy() && !c->destroyed() && c->isLayer())
            out.push_back(c);
    // Few layers: an insertion sort, stable, ties in scene order.
    for (size_t i = 1; i < out.size(); ++i) {
        Canvas* c = out[i];
        size_t j = i;
        auto before = [&](Canvas* x, Canvas* y) {
            if (x->sortOrder() != y->sortOrder()) return x->sortOrder() < y->sortOrder();
            return treeBefore(x->object(), y->object());
        };
        while (j > 0 && before(c, out[j - 1])) {
            out[j] = out[j - 1];
            --j;
        }
        out[j] = c;
    }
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
    std::uint64_t h = 0;
    for (Canvas* c : layerCache_)
        if (c->object() && !c->destroyed()) h += sumTree(c->obj());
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
    static std::vector<DrawOp> ops;  // reused: drawing happens on the main thread, one system at a time
    ops.clear();
    DrawVisitor v{renderer_.get(), screen, clearColor, ops};
    {
        DrawingScope drawing;
        if (renderer_) renderer_->beginFrame();
        for (Canvas* c : layerCache_) walkLayer(*c, v);
        v.finish();
    }
    engine_.clearDirty();
    lastSignature_ = v.signature;
    ++framesRendered_;
    StartupCache::frameRendered();
    onRendered.raise();
}

}  // namespace eng::ui
