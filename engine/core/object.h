#pragma once
// Scene objects and components. An object owns its components and its children; the engine owns
// the root objects of the scene. Templates are objects outside the scene: they get no lifecycle
// calls until copied into it.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"

namespace eng {

class Object;
class Component;
class Engine;
class Routine;
struct RoutineHandle;

// Shared by an object or component and the weak references to it; dead once it is destroyed.
struct LifeToken {
    bool alive = true;
};

// Weak reference: reads as empty once the target is destroyed (or was never set).
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { reset(p); }
    void reset(T* p = nullptr) {
        ptr_ = p;
        token_ = p ? p->lifeToken() : std::weak_ptr<LifeToken>{};
    }
    T* get() const {
        if (!ptr_) return nullptr;
        auto t = token_.lock();
        return (t && t->alive) ? ptr_ : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<LifeToken> token_;
};

// Rectangle-transform data of every scene object (the game is all UI). Layout lives in engine/ui.
struct RectTransform {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};  // design units, y up as in the authored layouts
    Vec2 sizeDelta{100, 100};
    Vec2 localScale{1, 1};
    float rotation = 0;  // degrees, counter-clockwise

    // Stretch to fill the parent.
    void stretch() {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        sizeDelta = {0, 0};
        anchoredPosition = {0, 0};
    }
};

// Maps originals to copies while a template is copied, so components can re-point their references.
class CloneMap {
public:
    Object* map(Object* o) const;
    Component* map(Component* c) const;
    template <typename T>
    void remap(T*& p) const {
        if constexpr (std::is_base_of_v<Object, T>) {
            p = static_cast<T*>(map(static_cast<Object*>(p)));
        } else {
            p = static_cast<T*>(map(static_cast<Component*>(p)));
        }
    }
    template <typename T>
    void remap(Ref<T>& r) const {
        T* p = r.get();
        remap(p);
        r.reset(p);
    }

private:
    friend class Object;
    std::unordered_map<const Object*, Object*> objects_;
    std::unordered_map<const Component*, Component*> components_;
};

// Called for every component of a copy after its own remap(): lets the UI re-point references that
// layout files bound on components whose remap() does not know of them.
using CloneRemapHook = void (*)(Component&, const CloneMap&);
void setCloneRemapHook(CloneRemapHook hook);
CloneRemapHook cloneRemapHook();

class Component {
public:
    Component() = default;
    // Copies authored values only; identity and lifecycle state start fresh.
    Component(const Component&) : Component() {}
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    Object* object() const { return object_; }
    Object& obj() const { return *object_; }
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool isActiveAndEnabled() const;
    bool destroyed() const { return !token_->alive || pendingDestroy_; }
    std::weak_ptr<LifeToken> lifeToken() const { return token_; }

    template <typename T>
    T* getComponent() const;

    // Lifecycle, in the order the engine calls them.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onApplicationQuit() {}

    // Copy for template instantiation; ComponentT<T> provides it through the copy constructor.
    virtual std::unique_ptr<Component> clone() const = 0;
    // Called on each copy once the whole tree is copied.
    virtual void remap(const CloneMap&) {}

    // Delayed calls by name (the method's name). They run while the component lives.
    void invoke(std::string name, float delaySeconds, std::function<void()> fn);
    void invokeRepeating(std::string name, float delaySeconds, float repeatSeconds, std::function<void()> fn);
    void cancelInvoke(std::string_view name);
    void cancelInvoke();
    bool isInvoking(std::string_view name) const;
    bool isInvoking() const;

    // Timed routines run on this component's object and stop when it is disabled or destroyed.
    RoutineHandle startRoutine(Routine routine, std::string name = {});
    void stopRoutine(const RoutineHandle& handle);
    void stopRoutine(std::string_view name);
    void stopAllRoutines();

private:
    friend class Object;
    friend class Engine;
    Object* object_ = nullptr;
    std::shared_ptr<LifeToken> token_ = std::make_shared<LifeToken>();
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // onEnable ran without a matching onDisable
    bool pendingDestroy_ = false;
};

// CRTP helper: clone() through the concrete type's copy constructor.
template <typename T, typename Base = Component>
class ComponentT : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> clone() const override { return std::make_unique<T>(static_cast<const T&>(*this)); }
};

class Object {
public:
    explicit Object(std::string name = "GameObject");
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // A detached object (a template): in no scene, no lifecycle calls.
    static std::unique_ptr<Object> makeTemplate(std::string name);
    // A new last child of an object outside the scene (building a template); nullptr in the scene,
    // where Engine::createObject is the way.
    Object* addTemplateChild(std::string name);

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    // Full path of names from the root, "Canvas/GameScreen/Back".
    std::string path() const;

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    // Scene membership: empty for templates.
    bool inScene() const { return engine_ != nullptr; }
    const std::string& sceneName() const;
    bool persistent() const { return persistent_; }
    void setPersistent(bool p) { persistent_ = p; }

    Object* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    Object* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    // Direct child by name, or a path "a/b/c" below this object.
    Object* find(std::string_view path) const;
    void setParent(Object* newParent);
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsLastSibling();
    void setAsFirstSibling();
    bool isChildOf(const Object* ancestor) const;

    RectTransform rect;
    // Layer ordering / dirty tracking helpers for the UI.
    void markDirty() const;

    template <typename T, typename... A>
    T* addComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    Component* addComponent(std::unique_ptr<Component> c) { return attach(std::move(c)); }

    template <typename T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->pendingDestroy_) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->pendingDestroy_) out.push_back(t);
        return out;
    }
    template <typename T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (auto* t = getComponent<T>(); t && (includeInactive || activeInHierarchy_)) return t;
        for (auto& ch : children_)
            if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collect<T>(out, includeInactive);
        return out;
    }
    template <typename T>
    T* getComponentInParent() const {
        for (const Object* o = this; o; o = o->parent_)
            if (auto* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    bool destroyed() const { return !token_->alive || pendingDestroy_; }
    std::weak_ptr<LifeToken> lifeToken() const { return token_; }
    Engine* engine() const { return engine_; }

private:
    friend class Engine;
    friend class Component;
    friend class CloneMap;
    Component* attach(std::unique_ptr<Component> c);
    template <typename T>
    void collect(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->pendingDestroy_) out.push_back(t);
        for (auto& ch : children_) ch->collect<T>(out, includeInactive);
    }
    void refreshActive(bool parentActive);
    void enterScene(Engine* e);  // recursively: registers components, runs awake/onEnable
    void copyInto(Object& dst, CloneMap& map) const;
    std::unique_ptr<Object> detachChild(Object* child);

    std::string name_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // true only in the scene under active ancestors
    bool persistent_ = false;
    bool pendingDestroy_ = false;
    Object* parent_ = nullptr;
    Engine* engine_ = nullptr;
    std::vector<std::unique_ptr<Object>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::shared_ptr<LifeToken> token_ = std::make_shared<LifeToken>();
};

template <typename T>
T* Component::getComponent() const {
    return object_ ? object_->getComponent<T>() : nullptr;
}

}  // namespace eng
