#include "engine/ui/focus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ui/input_dispatcher.h"
#include "engine/ui/renderer.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/theme.h"
#include "engine/ui/walk.h"

namespace eng::ui {

struct FocusNavigator::Entry {
    Button* button = nullptr;
    Rect rect;                      // window pixels
    const Object* root = nullptr;   // the screen it is on (a child of its layer's root)
    int rootIndex = 0;              // drawing order of that screen
    const Object* view = nullptr;   // the scroll view it is listed in, if any
    bool outOfView = false;         // scrolled out of that view
    const Object* scope = nullptr;  // the top-most screen that fills the window (see collect)
};

namespace {

std::vector<FocusNavigator*>& navigators() {
    static std::vector<FocusNavigator*> list;
    return list;
}

bool descendsFrom(const Object* o, const Object* ancestor) {
    for (; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

ScrollView* viewAbove(const Object& o) {
    for (Object* p = o.parent(); p; p = p->parent())
        if (auto* s = p->getComponent<ScrollView>(); s && s->isActiveAndEnabled()) return s;
    return nullptr;
}

struct Found {
    Button* button;
    Rect rect;
    Rect clip;
    bool hasClip;
    const Object* root;
};

// Buttons that may take focus as far as the tree tells (hit-testing comes after), in drawing order.
struct CollectVisitor {
    const Object* layer = nullptr;
    std::vector<Found>& out;
    bool enter(WalkNode& n) {
        if (n.alpha <= 0) return false;
        if (n.hasClip && (n.clip.w <= 0 || n.clip.h <= 0)) return false;
        if (n.button && n.raycasts && n.interactable && n.button->isInteractableInHierarchy()) {
            const Object* root = n.obj;
            while (root != layer && root->parent() && root->parent() != layer) root = root->parent();
            out.push_back({n.button, n.place.screenRect(), n.clip, n.hasClip, root});
        }
        return true;
    }
    void leave(WalkNode&) {}
};

Vec2 centre(const Rect& r) { return {r.x + r.w * 0.5f, r.y + r.h * 0.5f}; }

// Reading order: top to bottom by centre, and left to right within a row (things whose centres
// lie within the height of the row's first one).
template <typename T, typename RectOf>
void readingOrder(std::vector<T>& items, RectOf rectOf) {
    std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) {
        Vec2 ca = centre(rectOf(a)), cb = centre(rectOf(b));
        return ca.y != cb.y ? ca.y < cb.y : ca.x < cb.x;
    });
    for (size_t i = 0; i < items.size();) {
        const Rect first = rectOf(items[i]);
        size_t j = i + 1;
        while (j < items.size() && centre(rectOf(items[j])).y < first.y + first.h) ++j;
        std::stable_sort(items.begin() + static_cast<long>(i), items.begin() + static_cast<long>(j),
                         [&](const T& a, const T& b) { return centre(rectOf(a)).x < centre(rectOf(b)).x; });
        i = j;
    }
}

bool fillsScreen(const Object& o, Vec2 screen) {
    Rect r = placementOf(o).screenRect();
    return r.x <= 1 && r.y <= 1 && r.x + r.w >= screen.x - 1 && r.y + r.h >= screen.y - 1;
}

}  // namespace

// --- ring ---

void FocusRing::draw(Renderer2D& r, const DrawContext& ctx) const {
    const Theme& theme = Theme::current();
    Color bright = theme.paletteColor("focusRing"), dark = theme.paletteColor("focusRingEdge");
    bright.a *= ctx.alpha;
    dark.a *= ctx.alpha;
    // Sizes in design units, at least two pixels each so a small window still shows the ring.
    const float unit = ctx.place.scale > 0 ? ctx.place.scale : 1;
    auto px = [&](float units) { return std::max(2.f, std::round(units * unit)); };
    const float gap = px(6), edge = px(4), band = px(10);
    Rect b = ctx.place.screenRect();
    b = {std::round(b.x), std::round(b.y), std::round(b.w), std::round(b.h)};
    // A button along the window's edge (the ad banner) gets its ring drawn inside it there.
    const float reach = gap + edge + band + edge;
    const Vec2 out = r.outputSize();
    if (out.x > 2 * reach && out.y > 2 * reach) {
        const float x0 = std::max(b.x, reach), y0 = std::max(b.y, reach);
        const float x1 = std::min(b.x + b.w, out.x - reach), y1 = std::min(b.y + b.h, out.y - reach);
        if (x1 > x0 && y1 > y0) b = {x0, y0, x1 - x0, y1 - y0};
    }
    auto frame = [&](float inset, float width, Color c) {
        Rect in{b.x - inset, b.y - inset, b.w + 2 * inset, b.h + 2 * inset};
        r.fillScreenRect({in.x - width, in.y - width, in.w + 2 * width, width}, c);
        r.fillScreenRect({in.x - width, in.y + in.h, in.w + 2 * width, width}, c);
        r.fillScreenRect({in.x - width, in.y, width, in.h}, c);
        r.fillScreenRect({in.x + in.w, in.y, width, in.h}, c);
    };
    frame(gap, edge + band + edge, dark);
    frame(gap + edge, band, bright);
}

// --- navigator ---

FocusNavigator::FocusNavigator(Engine& e, InputDispatcher& d) : engine_(e), input_(d) {
    token_ = e.onBeforeUpdate.add([this] { beforeUpdate(); });
    navigators().push_back(this);
}

FocusNavigator::~FocusNavigator() {
    release();
    engine_.onBeforeUpdate.remove(token_);
    auto& n = navigators();
    n.erase(std::remove(n.begin(), n.end(), this), n.end());
}

FocusNavigator* FocusNavigator::current() {
    if (!Engine::hasCurrent()) return nullptr;
    Engine* e = &Engine::current();
    auto& n = navigators();
    for (auto it = n.rbegin(); it != n.rend(); ++it)
        if (&(*it)->engine_ == e) return *it;
    return nullptr;
}

std::vector<FocusNavigator::Entry> FocusNavigator::collect() const {
    std::vector<Found> found;
    std::vector<Canvas*> layers;
    sortedLayers(engine_, layers);
    for (Canvas* c : layers) {
        CollectVisitor v{c->object(), found};
        walkLayer(*c, v);
    }
    const Vec2 screen = engine_.screenSize();
    std::vector<Entry> out;
    std::vector<const Object*> roots;  // in drawing order
    std::unordered_map<const Object*, bool> viewReached;
    for (const Found& f : found) {
        Entry e{f.button, f.rect, f.root, 0, nullptr, false};
        if (ScrollView* sv = viewAbove(f.button->obj())) e.view = sv->object();
        const Vec2 c = centre(f.rect);
        if (f.hasClip && !f.clip.contains(c)) {
            // Out of its list's view: it counts when the view can be tapped (and scrolls into it).
            if (!e.view) continue;
            auto it = viewReached.find(e.view);
            if (it == viewReached.end()) {
                Object* hit = input_.hitTest(centre(placementOf(*e.view).screenRect()));
                it = viewReached.emplace(e.view, hit && descendsFrom(hit, e.view)).first;
            }
            if (!it->second) continue;
            e.outOfView = true;
        } else if (c.x < 0 || c.y < 0 || c.x >= screen.x || c.y >= screen.y || input_.buttonAt(c) != f.button) {
            continue;  // off the window, or something else takes a tap there
        }
        auto r = std::find(roots.begin(), roots.end(), f.root);
        if (r == roots.end()) r = roots.insert(roots.end(), f.root);
        e.rootIndex = static_cast<int>(r - roots.begin());
        out.push_back(e);
    }
    // The top-most screen that fills the window, and whatever smaller is drawn above it.
    int scope = 0;
    for (size_t i = roots.size(); i-- > 0;)
        if (fillsScreen(*roots[i], screen)) {
            scope = static_cast<int>(i);
            break;
        }
    out.erase(std::remove_if(out.begin(), out.end(), [&](const Entry& e) { return e.rootIndex < scope; }), out.end());
    for (Entry& e : out) e.scope = roots[static_cast<size_t>(scope)];

    // A list's buttons stay together, in the list's place among the others.
    struct Unit {
        Rect rect;
        std::vector<Entry> members;
    };
    std::vector<Unit> units;
    std::unordered_map<const Object*, size_t> unitOfView;
    for (const Entry& e : out) {
        if (!e.view) {
            units.push_back({e.rect, {e}});
            continue;
        }
        auto it = unitOfView.find(e.view);
        if (it == unitOfView.end()) {
            it = unitOfView.emplace(e.view, units.size()).first;
            units.push_back({placementOf(*e.view).screenRect(), {}});
        }
        units[it->second].members.push_back(e);
    }
    readingOrder(units, [](const Unit& u) { return u.rect; });
    out.clear();
    for (Unit& u : units) {
        readingOrder(u.members, [](const Entry& e) { return e.rect; });
        out.insert(out.end(), u.members.begin(), u.members.end());
    }
    return out;
}

std::vector<Button*> FocusNavigator::order() const {
    std::vector<Button*> out;
    for (const Entry& e : collect()) out.push_back(e.button);
    return out;
}

Button* FocusNavigator::focused() const { return shown_ ? focused_.get() : nullptr; }

bool FocusNavigator::focusEntry(const Entry& e) {
    Button* before = focused_.get();
    focused_.reset(e.button);
    shown_ = true;
    scope_ = e.scope;
    remembered_[e.root] = Ref<Button>(e.button);
    if (e.view) scrollIntoView(*e.button);
    if (before != e.button) engine_.markDirty();
    return true;
}

bool FocusNavigator::focus(Button* b) {
    for (const Entry& e : collect())
        if (e.button == b) return focusEntry(e);
    return false;
}

void FocusNavigator::clear() {
    if (shown_ && focused_.get()) engine_.markDirty();
    shown_ = false;
    focused_.reset();
}

bool FocusNavigator::step(int direction) {
    auto list = collect();
    if (list.empty()) return false;
    Button* cur = focused();
    auto it = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.button == cur; });
    size_t n = list.size(), at;
    if (it == list.end())
        at = direction >= 0 ? 0 : n - 1;
    else
        at = (static_cast<size_t>(it - list.begin()) + n + (direction >= 0 ? 1 : n - 1)) % n;
    return focusEntry(list[at]);
}

bool FocusNavigator::jump(bool last) {
    auto list = collect();
    if (list.empty()) return false;
    return focusEntry(last ? list.back() : list.front());
}

bool FocusNavigator::move(Direction d) {
    auto list = collect();
    if (list.empty()) return false;
    Button* cur = focused();
    auto it = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.button == cur; });
    if (it == list.end()) return focusEntry(list.front());
    const Vec2 from = centre(it->rect);
    const Entry* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const Entry& e : list) {
        if (e.button == cur) continue;
        Vec2 v = centre(e.rect) - from;
        float along = 0, across = 0;
        switch (d) {
            case Direction::Up: along = -v.y, across = v.x; break;
            case Direction::Down: along = v.y, across = v.x; break;
            case Direction::Left: along = -v.x, across = v.y; break;
            case Direction::Right: along = v.x, across = v.y; break;
        }
        if (along < 1) continue;
        // Straight ahead beats nearer but off to the side.
        float score = along + 2 * std::fabs(across);
        if (score < bestScore) bestScore = score, best = &e;
    }
    return best && focusEntry(*best);
}

bool FocusNavigator::press() {
    Button* b = focused();
    if (!b) return false;
    const Vec2 c = screenCenter(b->obj());
    if (input_.buttonAt(c) != b) return false;  // covered since: the tap would not reach it
    bool clicked = input_.tapAt(c);
    // The pressed look a tap shows while the finger is down, for a moment.
    release();
    if (b->isActiveAndEnabled()) {
        b->setPressed(true);
        pressedLook_.reset(b);
        releaseAt_ = engine_.time().unscaledTime + pressedLookSeconds;
        engine_.wakeAfter(pressedLookSeconds);
    }
    return clicked;
}

void FocusNavigator::release() {
    if (Button* b = pressedLook_.get()) b->setPressed(false);
    pressedLook_.reset();
    releaseAt_ = -1;
}

void FocusNavigator::scrollIntoView(Button& b) {
    ScrollView* sv = viewAbove(b.obj());
    if (!sv) return;
    const Placement vp = placementOf(sv->obj());
    const Rect view = vp.screenRect(), r = placementOf(b.obj()).screenRect();
    const float unit = vp.scale > 0 ? vp.scale : 1;
    Vec2 delta;
    // Window pixels down are design units further down the list (the view's own sign).
    if (sv->vertical) {
        if (r.y < view.y)
            delta.y = r.y - view.y;
        else if (r.y + r.h > view.y + view.h)
            delta.y = std::min(r.y + r.h - (view.y + view.h), r.y - view.y);
    }
    if (sv->horizontal) {
        if (r.x < view.x)
            delta.x = r.x - view.x;
        else if (r.x + r.w > view.x + view.w)
            delta.x = std::min(r.x + r.w - (view.x + view.w), r.x - view.x);
    }
    if (delta.x != 0 || delta.y != 0) sv->scrollBy({delta.x / unit, delta.y / unit});
}

void FocusNavigator::revalidate() {
    if (!shown_) return;
    Button* cur = focused_.get();
    auto list = collect();
    // A new screen on top takes the focus even from a banner that stays in sight above both.
    const Object* scope = list.empty() ? nullptr : list.front().scope;
    const bool newScreen = scope != scope_;
    scope_ = scope;
    for (const Entry& e : list)
        if (e.button == cur && (!newScreen || e.root == scope)) return;
    if (list.empty()) {
        // Between screens: the first button of the next one takes the focus.
        if (cur) engine_.markDirty();
        focused_.reset();
        return;
    }
    // Back on a screen focused before (a dialog closed): where it was; else its first button.
    const Object* top = list.front().scope;
    for (const Entry& e : list)
        if (auto it = remembered_.find(e.root);
            it != remembered_.end() && it->second.get() == e.button && e.root == top)
            return void(focusEntry(e));
    // Else the screen's own first button (not a banner drawn above it).
    for (const Entry& e : list)
        if (e.root == top) return void(focusEntry(e));
    focusEntry(list.front());
}

void FocusNavigator::beforeUpdate() {
    if (releaseAt_ >= 0 && engine_.time().unscaledTime + 1e-9 >= releaseAt_) release();
    Input& in = engine_.input();
    for (const PointerEvent& p : in.pointerEvents())
        if (p.type == PointerEvent::Type::Down) clear();
    if (!input_.enabled()) return;
    if (in.keyDown(Key::Tab)) step(+1);
    if (in.keyDown(Key::BackTab)) step(-1);
    if (in.keyDown(Key::Return) || in.keyDown(Key::Space)) press();
}

void FocusNavigator::beforeRender(bool sceneChanged) {
    Input& in = engine_.input();
    if (input_.enabled()) {
        if (in.keyFree(Key::Up)) move(Direction::Up);
        if (in.keyFree(Key::Down)) move(Direction::Down);
        if (in.keyFree(Key::Left)) move(Direction::Left);
        if (in.keyFree(Key::Right)) move(Direction::Right);
        if (in.keyFree(Key::Home)) jump(false);
        if (in.keyFree(Key::End)) jump(true);
    }
    if (sceneChanged || engine_.dirty()) revalidate();
    // Forget screens whose remembered button is gone.
    for (auto it = remembered_.begin(); it != remembered_.end();)
        it = it->second.get() ? std::next(it) : remembered_.erase(it);
}

}  // namespace eng::ui
