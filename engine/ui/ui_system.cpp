#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/assets/startup_cache.h"
#include "engine/core/log.h"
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
    float f[13] = {r.anchorMin.x, r.anchorMin.y, r.anchorMax.x,        r.anchorMax.y,
                   r.pivot.x,     r.pivot.y,     r.anchoredPosition.x, r.anchoredPosition.y,
                   r.sizeDelta.x, r.sizeDelta.y, r.localScale.x,       r.localScale.y,
                   r.rotation};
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
        if (auto* u = asUi(c.get());
            u && u->uiKind() == UiBehaviour::Kind::Canvas && u->enabled() && static_cast<Canvas*>(u)->overrideSorting())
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

}  // namespace

// Drawing is recorded during the walk and replayed after it from the last opaque full-screen
// graphic on: whatever lies under such a cover (the screens below a full-screen panel, a background
// painted over) is neither drawn nor laid out, and the clear is left out when something covers.
struct UiSystem::DrawOp {
    enum class Kind : std::uint8_t { Draw, PushClip, PopClip } kind;
    Graphic* graphic = nullptr;
    DrawContext ctx;
    Rect clip;
};

namespace {

using DrawOp = UiSystem::DrawOp;

bool overlaps(const SDL_Rect& a, const SDL_Rect& b) { return SDL_HasIntersection(&a, &b) == SDL_TRUE; }
bool contains(const SDL_Rect& outer, const SDL_Rect& in) {
    return in.x >= outer.x && in.y >= outer.y && in.x + in.w <= outer.x + outer.w && in.y + in.h <= outer.y + outer.h;
}
long long area(const SDL_Rect& r) { return static_cast<long long>(r.w) * r.h; }

// Adds a rectangle to a list of changed rectangles, merging it with those it touches (so no pixel
// is drawn twice in a frame) and with any whose bounding box would waste little.
void addRect(std::vector<SDL_Rect>& rects, SDL_Rect r) {
    if (SDL_RectEmpty(&r)) return;
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects.size(); ++i) {
            SDL_Rect u;
            SDL_UnionRect(&rects[i], &r, &u);
            if (overlaps(rects[i], r) || area(u) <= (area(rects[i]) + area(r)) * 5 / 4) {
                r = u;
                rects.erase(rects.begin() + static_cast<long>(i));
                merged = true;
                break;
            }
        }
    }
    rects.push_back(r);
    // Many small rectangles cost more in calls than their bounding box does in pixels.
    constexpr size_t kMaxRects = 8;
    if (rects.size() > kMaxRects) {
        SDL_Rect all = rects[0];
        for (const SDL_Rect& x : rects) SDL_UnionRect(&all, &x, &all);
        rects.assign(1, all);
    }
}

struct DrawVisitor {
    Renderer2D* r;
    Vec2 screen;
    Color clearColor;
    std::vector<DrawOp>& ops;
    size_t cover = SIZE_MAX;  // index of the last covering draw
    std::uint64_t signature = 0;
    // Keyboard focus: the ring is drawn after the focused button and its children, under the same
    // clip, so it is tracked and redrawn in part like any graphic.
    const Button* focused = nullptr;
    Graphic* ring = nullptr;

    bool covers(const WalkNode& n, const Rect& sr, Graphic& g, const DrawContext& ctx) const {
        return !n.hasClip && n.place.toScreen.axisAligned() && sr.x <= 0 && sr.y <= 0 && sr.x + sr.w >= screen.x &&
               sr.y + sr.h >= screen.y && g.opaqueCover(*r, ctx);
    }
    size_t from() const { return cover == SIZE_MAX ? 0 : cover; }
    void prefetch() const {
        for (size_t i = from(); i < ops.size(); ++i)
            if (ops[i].kind == DrawOp::Kind::Draw) ops[i].graphic->prefetch();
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
        if (r && ring && n.button && n.button == focused)
            ops.push_back({DrawOp::Kind::Draw, ring, {n.place, n.alpha}, {}});
    }
};

// The graphics of a subtree, hidden ones included below its root (each object's own active flag
// counts), where they would be drawn now.
struct PrepareVisitor {
    Vec2 screen;
    std::vector<std::pair<const Graphic*, DrawContext>>& found;

    void walk(WalkNode& n) {
        if (n.alpha <= 0 || (n.hasClip && (n.clip.w <= 0 || n.clip.h <= 0))) return;
        Rect sr = n.place.screenRect();
        bool off = sr.x >= screen.x || sr.y >= screen.y || sr.x + sr.w <= 0 || sr.y + sr.h <= 0;
        if (!off)
            for (int i = 0; i < n.ngraphics; ++i) found.emplace_back(n.graphics[i], DrawContext{n.place, n.alpha});
        for (auto& ch : n.obj->children()) {
            if (!ch->activeSelf() || ch->destroyed()) continue;
            WalkNode cn;
            collectComponents(*ch, cn);
            computeNode(n, *ch, cn);
            walk(cn);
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

UiSystem::UiSystem(Engine& e, SDL_Renderer* r)
    : engine_(e), input_(std::make_unique<InputDispatcher>(e)), focus_(std::make_unique<FocusNavigator>(e, *input_)) {
    if (r) renderer_ = std::make_unique<Renderer2D>(r);
    previousRender_ = e.onRender;
    e.onRender = [this] {
        if (previousRender_) previousRender_();
        // The focus is checked again only when the picture may have changed (a dialog opened, the
        // focused button hid): re-checking costs a hit test per button.
        const bool need = needsRender();
        focus_->beforeRender(need);
        if (need || engine_.dirty())
            render();
        else if (!StartupCache::active())
            // The start-up recording's time is over with nothing drawn since: it is written now,
            // while nothing moves, not by the next frame drawn (a tap's first animation frame).
            StartupCache::frameRendered();
    };
    // A frame when that time is over, even with nothing on screen to change.
    if (StartupCache::active()) e.wakeAfter(StartupCache::kRecordedSeconds);
    systems().push_back(this);
}

UiSystem::~UiSystem() {
    if (verify_)
        Log::info("dirty rectangles: " + std::to_string(verified_) +
                  " frames drawn in part were checked against whole redraws, " + std::to_string(verifyFailures_) +
                  " differed");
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

bool UiSystem::needsRender() {
    if (engine_.dirty()) return true;
    sortedLayers(engine_, layerCache_);
    return rectSignature() != lastSignature_;
}

bool UiSystem::renderIfNeeded() {
    if (!needsRender()) return false;
    render();
    return true;
}

void UiSystem::render() {
    sortedLayers(engine_, layerCache_);
    Vec2 screen = engine_.screenSize();
    static std::vector<DrawOp> ops;  // reused: drawing happens on the main thread, one system at a time
    ops.clear();
    DrawVisitor v{renderer_.get(), screen, clearColor, ops};
    v.focused = focus_->focused();
    v.ring = focus_->ring();
    {
        DrawingScope drawing;
        if (renderer_) renderer_->beginFrame();
        for (Canvas* c : layerCache_) walkLayer(*c, v);
        if (renderer_) {
            v.prefetch();
            paint(ops, v.from(), v.cover != SIZE_MAX);
        }
        ops.clear();
    }
    engine_.clearDirty();
    lastSignature_ = v.signature;
    ++framesRendered_;
    StartupCache::frameRendered();
    onRendered.raise();
}

void UiSystem::prepare(const Object& root, const std::vector<Upcoming>& upcoming) {
    if (!renderer_ || root.destroyed()) return;
    DrawingScope drawing;
    WalkNode node;
    if (!nodeOf(root, node)) return;
    std::vector<std::pair<const Graphic*, DrawContext>> found;
    PrepareVisitor{engine_.screenSize(), found}.walk(node);
    auto upcomingFor = [&](const Graphic* g) -> const Upcoming* {
        for (const Upcoming& u : upcoming)
            if (u.image == g) return &u;
        return nullptr;
    };
    // Decoded together on workers first, as a frame does.
    for (auto& [g, ctx] : found) {
        const Upcoming* u = upcomingFor(g);
        if (!u)
            g->prefetch();
        else if (u->sprite && u->sprite->texture)
            u->sprite->texture->prefetch();
    }
    Renderer2D& r = *renderer_;
    const auto ahead = r.stats.copiesAhead;
    r.beginFrame();
    r.beginPrepare();
    for (auto& [g, ctx] : found)
        if (const Upcoming* u = upcomingFor(g))
            u->image->drawWith(r, ctx, u->sprite.get());
        else
            g->draw(r, ctx);
    r.endPrepare();
    r.beginFrame();
    Log::info("drawn ahead: " + root.name() + ", " + std::to_string(r.stats.copiesAhead - ahead) +
              " pictures scaled to their drawn size");
}

SDL_Surface* UiSystem::renderOffscreen(int w, int h, std::string* error) {
    auto fail = [error](std::string why) -> SDL_Surface* {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (w <= 0 || h <= 0) return fail("bad size " + std::to_string(w) + "x" + std::to_string(h));
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!target) return fail(SDL_GetError());
    SDL_Renderer* soft = SDL_CreateSoftwareRenderer(target);
    if (!soft) {
        SDL_FreeSurface(target);
        return fail(SDL_GetError());
    }
    // Layout follows the engine's screen size, so the scene is laid out for the target while it draws.
    const Vec2 screen = engine_.screenSize();
    engine_.setScreenSize({static_cast<float>(w), static_cast<float>(h)});
    std::unique_ptr<Renderer2D> own = std::move(renderer_);
    renderer_ = std::make_unique<Renderer2D>(soft);
    renderer_->drawInto(target);
    {
        std::vector<Canvas*> layers;
        sortedLayers(engine_, layers);
        std::vector<DrawOp> ops;
        DrawVisitor v{renderer_.get(), engine_.screenSize(), clearColor, ops};
        DrawingScope drawing;
        renderer_->beginFrame();
        for (Canvas* c : layers) walkLayer(*c, v);
        v.prefetch();
        drawOps(ops, v.from(), v.cover != SIZE_MAX, nullptr, Pass::Draw);
        SDL_RenderFlush(soft);
    }
    // The pictures it uploaded are uploaded again by the window's renderer when next drawn.
    renderer_ = std::move(own);
    SDL_DestroyRenderer(soft);
    engine_.setScreenSize(screen);
    fullNext_ = true;
    engine_.markDirty();
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(target, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(target);
    if (!rgba) return fail(SDL_GetError());
    return rgba;
}

}  // namespace eng::ui

namespace eng::ui {

void UiSystem::setPartialRedraw(bool on) {
    if (partial_ == on) return;
    partial_ = on;
    fullNext_ = true;
    engine_.markDirty();
}

void UiSystem::drawOps(std::vector<DrawOp>& ops, size_t from, bool covered, const SDL_Rect* region, Pass pass) {
    Renderer2D& r = *renderer_;
    r.beginFrame(region);
    r.beginCoverFills();
    if (!covered && pass != Pass::Note) r.clear(clearColor);
    size_t item = 0;
    for (size_t i = from; i < ops.size(); ++i) {
        DrawOp& op = ops[i];
        switch (op.kind) {
            case DrawOp::Kind::Draw:
                if (pass != Pass::Draw) {
                    r.beginRecord(pass == Pass::NoteAndDraw);
                    op.graphic->draw(r, op.ctx);
                    cur_.push_back({op.graphic, r.endRecord()});
                } else if (!region || overlaps(cur_[item].rec.box, *region)) {
                    op.graphic->draw(r, op.ctx);
                }
                ++item;
                break;
            case DrawOp::Kind::PushClip: r.pushClip(op.clip); break;
            case DrawOp::Kind::PopClip: r.popClip(); break;
        }
    }
    r.endCoverFills();
}

void UiSystem::changedRegion(std::vector<SDL_Rect>& out) {
    out.clear();
    matched_.assign(prev_.size(), 0);
    bool indexed = false;
    size_t next = 0;           // where the previous frame's list is expected to continue
    long long lastMatch = -1;  // matches must keep their order: a reordered item changes what it covers
    for (const Item& c : cur_) {
        size_t j = SIZE_MAX;
        if (next < prev_.size() && prev_[next].graphic == c.graphic) {
            j = next;
        } else {
            if (!indexed) {
                prevIndex_.clear();
                for (size_t k = 0; k < prev_.size(); ++k) prevIndex_.emplace(prev_[k].graphic, k);
                indexed = true;
            }
            if (auto it = prevIndex_.find(c.graphic); it != prevIndex_.end()) j = it->second;
        }
        const Item* p = j == SIZE_MAX ? nullptr : &prev_[j];
        if (p && static_cast<long long>(j) > lastMatch && p->rec.hash == c.rec.hash &&
            SDL_RectEquals(&p->rec.box, &c.rec.box)) {
            matched_[j] = 1;
            lastMatch = static_cast<long long>(j);
            next = j + 1;
            continue;
        }
        addRect(out, c.rec.box);
        if (j != SIZE_MAX) next = j + 1;
    }
    for (size_t k = 0; k < prev_.size(); ++k)
        if (!matched_[k]) addRect(out, prev_[k].rec.box);
    // A graphic that cannot be redrawn in part is redrawn whole wherever it meets the region.
    for (bool grew = !out.empty(); grew;) {
        grew = false;
        for (const Item& c : cur_) {
            if (c.rec.exact || SDL_RectEmpty(&c.rec.box)) continue;
            for (const SDL_Rect& r : out)
                if (overlaps(r, c.rec.box) && !contains(r, c.rec.box)) {
                    addRect(out, c.rec.box);
                    grew = true;
                    break;
                }
        }
    }
}

void UiSystem::paint(std::vector<DrawOp>& ops, size_t from, bool covered) {
    Renderer2D& r = *renderer_;
    r.nextFrame();
    Vec2 size = r.outputSize();
    SDL_Rect target{0, 0, static_cast<int>(size.x), static_cast<int>(size.y)};
    auto to8 = [](float v) { return static_cast<std::uint64_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    // What lies under everything: the clear colour, or a cover drawn over the whole target.
    std::uint64_t base = covered ? 1
                                 : 2 | to8(clearColor.r) << 8 | to8(clearColor.g) << 16 | to8(clearColor.b) << 24 |
                                       to8(clearColor.a) << 32;
    bool full = fullNext_ || !partial_ || base != prevBase_ || !SDL_RectEquals(&target, &prevTarget_);
    cur_.clear();
    rects_.clear();
    if (full) {
        drawOps(ops, from, covered, nullptr, Pass::NoteAndDraw);
    } else {
        drawOps(ops, from, covered, nullptr, Pass::Note);
        changedRegion(rects_);
        long long changed = 0;
        for (const SDL_Rect& rc : rects_) changed += area(rc);
        // Mostly changed: one pass over the whole target is cheaper than many clipped ones.
        if (changed * 2 > area(target)) {
            full = true;
            rects_.clear();
            drawOps(ops, from, covered, nullptr, Pass::Draw);
        } else {
            for (const SDL_Rect& rc : rects_) drawOps(ops, from, covered, &rc, Pass::Draw);
            if (verify_ && !rects_.empty()) verify(ops, from, covered);
        }
    }
    r.beginFrame();
    lastFull_ = full;
    ++(full ? wholeFrames_ : partialFrames_);
    std::swap(prev_, cur_);
    prevBase_ = base;
    prevTarget_ = target;
    fullNext_ = false;
}

void UiSystem::verify(std::vector<DrawOp>& ops, size_t from, bool covered) {
    SDL_Renderer* sdl = renderer_->sdl();
    Vec2 size = renderer_->outputSize();
    int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
    std::vector<std::uint32_t> partial(static_cast<size_t>(w) * h), whole(partial.size());
    if (SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, partial.data(), w * 4) != 0) return;
    drawOps(ops, from, covered, nullptr, Pass::Draw);
    if (SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, whole.data(), w * 4) != 0) return;
    ++verified_;
    size_t bad = 0, first = 0;
    for (size_t i = 0; i < partial.size(); ++i)
        if (partial[i] != whole[i] && bad++ == 0) first = i;
    if (bad == 0) return;
    ++verifyFailures_;
    Log::error("dirty rectangles: frame " + std::to_string(engine_.time().frameCount) +
               " differs from a whole redraw in " + std::to_string(bad) + " pixels, the first at (" +
               std::to_string(first % w) + ", " + std::to_string(first / w) + ")");
}

}  // namespace eng::ui
