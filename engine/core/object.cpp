/*
 * Implements the scene tree, in which objects own their children and components and know whether
 * they are active all the way up. A template tree has no engine, so nothing in it wakes. Moving it
 * under an object in a scene registers its components first and then runs their callbacks through
 * refreshActive(), which walks down the tree after a change of parent or active flag. A
 * component's awake starts before its first onEnable, and enabledCalled_ keeps onEnable and
 * onDisable in pairs. Timers and routines are passed on to the current engine.
 */
#include "engine/core/object.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace eng {

// --- CloneMap ---

Object* CloneMap::map(Object* o) const {
    if (!o) return nullptr;
    auto it = objects_.find(o);
    // A pointer to something outside the copied tree comes back unchanged, so a copy can go on
    // referring to it.
    return it == objects_.end() ? o : it->second;
}

Component* CloneMap::map(Component* c) const {
    if (!c) return nullptr;
    auto it = components_.find(c);
    return it == components_.end() ? c : it->second;
}

// --- Component ---

Component::~Component() { token_->alive = false; }

const std::string& Component::name() const { return object_->name(); }

bool Component::isActiveAndEnabled() const {
    return enabled_ && object_ && object_->activeInHierarchy() && !pendingDestroy_;
}

void Component::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // Outside an active, awoken state only the flag is stored; refreshActive() reads it when the
    // object becomes active.
    if (!object_ || !object_->inScene() || !object_->activeInHierarchy() || !awoken_) return;
    if (e && !enabledCalled_) {
        // Set before the callback, so that a nested call from inside it cannot run onEnable twice.
        enabledCalled_ = true;
        onEnable();
    } else if (!e && enabledCalled_) {
        enabledCalled_ = false;
        onDisable();
    }
    object_->markDirty();
}

void Component::invoke(std::string name, float delaySeconds, std::function<void()> fn) {
    Engine::current().addInvoke(this, std::move(name), delaySeconds, 0, std::move(fn));
}

void Component::invokeRepeating(std::string name, float delaySeconds, float repeatSeconds, std::function<void()> fn) {
    // The engine takes a repeat of 0 or less as "once", so the floor keeps a zero interval
    // repeating.
    Engine::current().addInvoke(this, std::move(name), delaySeconds, std::max(repeatSeconds, 0.0001f), std::move(fn));
}

void Component::cancelInvoke(std::string_view name) { Engine::current().cancelInvoke(this, name, false); }
void Component::cancelInvoke() { Engine::current().cancelInvoke(this, {}, true); }
bool Component::isInvoking(std::string_view name) const { return Engine::current().isInvoking(this, name, false); }
bool Component::isInvoking() const { return Engine::current().isInvoking(this, {}, true); }

RoutineHandle Component::startRoutine(Routine routine, std::string name) {
    return Engine::current().startRoutine(this, std::move(routine), std::move(name));
}
void Component::stopRoutine(const RoutineHandle& handle) { Engine::current().stopRoutine(this, handle); }
void Component::stopRoutine(std::string_view name) { Engine::current().stopRoutine(this, name); }
void Component::stopAllRoutines() { Engine::current().stopRoutinesOf(this); }

// --- Object ---

Object::Object(std::string name) : name_(std::move(name)) {}

Object::~Object() {
    // Cleared first, so that holders of the token already see this object as dead while its
    // children and components are being torn down.
    token_->alive = false;
    // Children first, then own components, mirroring creation.
    children_.clear();
    components_.clear();
}

std::unique_ptr<Object> Object::makeTemplate(std::string name) {
    auto o = std::make_unique<Object>(std::move(name));
    o->activeInHierarchy_ = false;
    return o;
}

Object* Object::addTemplateChild(std::string name) {
    // Refused for an object in a scene, because the child added here is neither registered nor
    // refreshed.
    if (engine_) return nullptr;
    auto child = std::make_unique<Object>(std::move(name));
    child->activeInHierarchy_ = false;
    child->parent_ = this;
    children_.push_back(std::move(child));
    return children_.back().get();
}

namespace {
CloneRemapHook g_cloneRemapHook = nullptr;
}  // namespace

void setCloneRemapHook(CloneRemapHook hook) { g_cloneRemapHook = hook; }
CloneRemapHook cloneRemapHook() { return g_cloneRemapHook; }

std::string Object::path() const {
    std::string p = name_;
    // Built from the leaf upwards: "Play", then "HomeScreen/Play", then "Canvas/HomeScreen/Play".
    for (const Object* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
    return p;
}

const std::string& Object::sceneName() const {
    static const std::string empty;
    return engine_ ? engine_->sceneName() : empty;
}

void Object::markDirty() const {
    if (engine_) engine_->markDirty();
}

void Object::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // In a template only the flag changes; it takes effect once the tree enters a scene.
    if (!engine_) return;
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
    markDirty();
}

// Recomputes the active state from the parent's and passes it down. Callbacks run only for objects
// whose state really changed, so calling it again with nothing changed does no harm.
void Object::refreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_ && engine_ != nullptr;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        // Index loop: a callback may add components to this object.
        for (size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (c->pendingDestroy_) continue;
            if (now) {
                if (!c->awoken_) {
                    // Marked before the call, so a nested refresh from inside awake() does not
                    // wake the component again.
                    c->awoken_ = true;
                    c->awake();
                }
                // The object's state is read again because awake() may have deactivated it, and
                // onEnable must not follow then.
                if (c->enabled_ && !c->enabledCalled_ && activeInHierarchy_) {
                    c->enabledCalled_ = true;
                    c->onEnable();
                }
            } else {
                if (c->enabledCalled_) {
                    c->enabledCalled_ = false;
                    c->onDisable();
                }
                // Deactivating the object stops its components' routines; setEnabled(false) on a
                // component does not.
                engine_->stopRoutinesOf(c);
            }
        }
    }
    // Over a copy: a callback may reorder the children (bring one to the front), which would make an
    // index loop skip a sibling and leave it inactive. A child moved elsewhere meanwhile follows its
    // new parent; one added meanwhile was refreshed when it was added.
    std::vector<Object*> kids;
    kids.reserve(children_.size());
    for (auto& c : children_) kids.push_back(c.get());
    for (Object* child : kids)
        if (child->parent_ == this) child->refreshActive(activeInHierarchy_);
}

// Registers the whole subtree, parents before children, and runs no callbacks. The caller follows
// with refreshActive(), so every component here is registered before the first one wakes.
void Object::enterScene(Engine* e) {
    engine_ = e;
    for (auto& c : components_) e->registerComponent(c.get());
    for (auto& ch : children_) ch->enterScene(e);
}

// Takes ownership. On an active object awake and onEnable run before this returns, so values the
// caller sets through the returned pointer come too late for them.
Component* Object::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->object_ = this;
    components_.push_back(std::move(c));
    if (engine_) {
        engine_->registerComponent(raw);
        if (activeInHierarchy_) {
            raw->awoken_ = true;
            raw->awake();
            // awake() may have disabled the component, deactivated the object or asked for
            // destruction, so each is checked again.
            if (raw->enabled_ && !raw->enabledCalled_ && activeInHierarchy_ && !raw->pendingDestroy_) {
                raw->enabledCalled_ = true;
                raw->onEnable();
            }
        }
        markDirty();
    }
    return raw;
}

// Walks down one name at a time: "HomeScreen/Play" looks for HomeScreen among the children, then
// for Play among its children. An empty path gives this object, a missing name null, and of
// siblings with the same name the first wins. Inactive children count.
Object* Object::find(std::string_view path) const {
    const Object* cur = this;
    while (!path.empty() && cur) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Object* next = nullptr;
        for (auto& ch : cur->children_)
            if (ch->name_ == part) {
                next = ch.get();
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Object*>(cur);
}

// An object is not a child of itself; setParent() tests that case separately.
bool Object::isChildOf(const Object* ancestor) const {
    for (const Object* o = parent_; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

// Hands ownership to the caller; dropping the result destroys the child.
std::unique_ptr<Object> Object::detachChild(Object* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](auto& p) { return p.get() == child; });
    if (it == children_.end()) return nullptr;
    auto owned = std::move(*it);
    children_.erase(it);
    owned->parent_ = nullptr;
    return owned;
}

void Object::setParent(Object* newParent) {
    // Moving under itself or a descendant would cut the branch off from the tree in an ownership
    // cycle.
    if (newParent == parent_ || newParent == this || (newParent && newParent->isChildOf(this))) return;
    std::unique_ptr<Object> self;
    if (parent_) {
        self = parent_->detachChild(this);
    } else if (engine_) {
        auto& roots = engine_->roots_;
        auto it = std::find_if(roots.begin(), roots.end(), [&](auto& p) { return p.get() == this; });
        if (it != roots.end()) {
            self = std::move(*it);
            roots.erase(it);
        }
    }
    if (!self) return;  // a template root is owned by its creator and cannot be moved
    // Comes after detachChild(), which resets parent_ to null.
    parent_ = newParent;
    Engine* target = newParent ? newParent->engine_ : engine_;
    if (newParent) {
        newParent->children_.push_back(std::move(self));
    } else if (engine_) {
        engine_->roots_.push_back(std::move(self));
    }
    // Coming from a template: register first, because refreshActive() treats an object without an
    // engine as inactive.
    if (target && !engine_) enterScene(target);
    if (engine_) refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
    markDirty();
}

int Object::siblingIndex() const {
    // A root outside a scene has no sibling list; its own children stand in, the search finds
    // nothing and the result is 0.
    const auto& list = parent_ ? parent_->children_ : (engine_ ? engine_->roots_ : children_);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return 0;
}

void Object::setSiblingIndex(int index) {
    auto* list = parent_ ? &parent_->children_ : (engine_ ? &engine_->roots_ : nullptr);
    if (!list) return;
    auto it = std::find_if(list->begin(), list->end(), [&](auto& p) { return p.get() == this; });
    if (it == list->end()) return;
    auto self = std::move(*it);
    list->erase(it);
    // Clamped after the removal, so the index counts the other siblings: with three in the list, 9
    // becomes 2, the last place.
    index = std::clamp(index, 0, static_cast<int>(list->size()));
    list->insert(list->begin() + index, std::move(self));
    markDirty();
}

void Object::setAsLastSibling() { setSiblingIndex(1 << 30); }
void Object::setAsFirstSibling() { setSiblingIndex(0); }

// Copies this object's state and subtree into dst, recording each original and its copy in the
// map. No callbacks run and nothing is registered. The name of dst is left to the caller. The map
// is complete only when the outermost call returns, so pointers between copies can be translated
// only after that.
void Object::copyInto(Object& dst, CloneMap& map) const {
    map.objects_[this] = &dst;
    dst.activeSelf_ = activeSelf_;
    dst.rect = rect;
    for (auto& c : components_) {
        // Left out of the map too, so a pointer to it maps to the original.
        if (c->pendingDestroy_) continue;
        auto copy = c->clone();
        copy->enabled_ = c->enabled_;
        map.components_[c.get()] = copy.get();
        copy->object_ = &dst;
        dst.components_.push_back(std::move(copy));
    }
    for (auto& ch : children_) {
        if (ch->pendingDestroy_) continue;
        auto copy = std::make_unique<Object>(ch->name_);
        copy->parent_ = &dst;
        ch->copyInto(*copy, map);
        dst.children_.push_back(std::move(copy));
    }
}

}  // namespace eng
