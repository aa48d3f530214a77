#pragma once
// Registries that collect scene components under identifiers. The first item registered under an
// identifier stays; duplicates and items without an identifier are ignored.
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/engine.h"
#include "foundation/assets.h"
#include "foundation/common_singleton.h"

namespace com::Tarvix::Common {

template <typename TRegistrableID>
class IRegistrable : public IRegistrableBase {
public:
    virtual const TRegistrableID* referenceID() const = 0;
};

template <typename TRegistrable, typename TRegistrableID>
class IRegisterer : public IRegistererBase {
public:
    virtual void Register(TRegistrable* registeredItem, std::function<void()> onRegistrationSucceed) = 0;
    virtual void Unregister(TRegistrable* registeredItem, std::function<void()> onUnregistrationSucceed) = 0;
};

// What both registries share: the bookkeeping and the register/unregister steps with their hooks.
// Identifiers are matched by identity, as their hash is.
template <typename TRegistrable, typename TRegistrableID>
class RegistryCore : public IRegisterer<TRegistrable, TRegistrableID> {
public:
    // 1. no identifier or already taken: nothing; 2. add; 3. registry hook; 4. success callback.
    void Register(TRegistrable* registeredItem, std::function<void()> onRegistrationSucceed) override {
        const TRegistrableID* id = registeredItem ? registeredItem->referenceID() : nullptr;
        if (!id || _registeredByID.count(id)) return;
        _registeredByID.emplace(id, registeredItem);
        _registered.push_back(registeredItem);
        ++_count;
        ReactToRegistration(registeredItem);
        if (onRegistrationSucceed) onRegistrationSucceed();
    }
    // Only the item that holds the identifier leaves: an ignored duplicate going away must not
    // take the registered item's entry with it.
    void Unregister(TRegistrable* registeredItem, std::function<void()> onUnregistrationSucceed) override {
        const TRegistrableID* id = registeredItem ? registeredItem->referenceID() : nullptr;
        if (!id || Get(id) != registeredItem) return;
        ReactToUnregistration(registeredItem);
        _registeredByID.erase(id);
        std::erase(_registered, registeredItem);
        --_count;
        if (onUnregistrationSucceed) onUnregistrationSucceed();
    }
    virtual void ReactToRegistration(TRegistrable*) {}
    virtual void ReactToUnregistration(TRegistrable*) {}

    const std::vector<TRegistrable*>& Registered() const { return _registered; }
    int Count() const { return _count; }

    // Item at a position, or nothing past the end.
    TRegistrable* At(int index) const {
        return index >= 0 && static_cast<size_t>(index) < _registered.size() ? _registered[index] : nullptr;
    }
    TRegistrable* Get(const TRegistrableID* id) const {
        auto it = _registeredByID.find(id);
        return it == _registeredByID.end() ? nullptr : it->second;
    }
    // An unregistered identifier answers false / nothing.
    template <typename T>
    bool IsType(const TRegistrableID* id) const {
        return dynamic_cast<T*>(Get(id)) != nullptr;
    }
    template <typename T>
    T* GetInstance(const TRegistrableID* id) const {
        return dynamic_cast<T*>(Get(id));
    }

protected:
    void Clear() {
        _registeredByID.clear();
        _registered.clear();
        _count = 0;
    }

    std::unordered_map<const TRegistrableID*, TRegistrable*> _registeredByID;
    std::vector<TRegistrable*> _registered;
    int _count = 0;
};

// A registry kept in a data asset; it starts empty whenever it is loaded.
template <typename TRegistrable, typename TRegistrableID>
class AssetRegisterer : public ResettableAsset, public RegistryCore<TRegistrable, TRegistrableID> {
public:
    AssetRegisterer() { OnEnable(); }
    explicit AssetRegisterer(std::string name) : ResettableAsset(std::move(name)) { OnEnable(); }

    // Loading the asset empties it.
    void OnEnable() { this->Clear(); }
    bool Exists(const TRegistrableID* id) const { return this->Get(id) != nullptr; }
};

// A registry kept in a single-instance scene component (TSingletonClass is the registry's own
// class); it starts empty whenever its object is enabled.
template <typename TSingletonClass, typename TRegistrable, typename TRegistrableID>
class SingletonRegisterer : public Singleton<TSingletonClass>, public RegistryCore<TRegistrable, TRegistrableID> {
public:
    void onEnable() override { this->Clear(); }
    bool ItemExists(const TRegistrableID* id) const { return this->Get(id) != nullptr; }
};

// Reference to a registry that reads as empty once a registry component is destroyed (a scene
// being torn down may take the registry before its members). Registry assets are plain pointers.
template <typename T>
class RegistryRef {
public:
    RegistryRef() = default;
    RegistryRef(T* p) { *this = p; }
    RegistryRef& operator=(T* p) {
        ptr_ = p;
        tracked_ = false;
        token_.reset();
        if constexpr (std::is_base_of_v<eng::Component, T>) {
            if (p) {
                token_ = p->lifeToken();
                tracked_ = true;
            }
        }
        return *this;
    }
    T* get() const {
        if (!tracked_) return ptr_;
        auto t = token_.lock();
        return t && t->alive ? ptr_ : nullptr;
    }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T* ptr_ = nullptr;
    bool tracked_ = false;
    std::weak_ptr<eng::LifeToken> token_;
};

// A scene component that joins the registry `_registerList` under `_referenceID` while enabled.
// TRegistrable is the deriving component class itself.
template <typename TRegisterer, typename TRegistrable, typename TRegistrableId>
class RegisteredComponent : public eng::ComponentT<TRegistrable>, public IRegistrable<TRegistrableId> {
public:
    RegistryRef<TRegisterer> _registerList;        // authored: the registry to join
    std::shared_ptr<TRegistrableId> _referenceID;  // authored

    const TRegistrableId* referenceID() const override { return _referenceID.get(); }
    virtual bool CanRegister() { return true; }
    virtual bool CanUnregister() { return true; }
    virtual void HandleOnEnable() {}
    virtual void HandleOnDisable() {}
    virtual void ReactToRegistration() {}
    virtual void ReactToUnregistration() {}

    void onEnable() override {
        if (CanRegister() && registerList()) registerList()->Register(self(), [this] { ReactToRegistration(); });
        HandleOnEnable();
    }
    void onDisable() override {
        HandleOnDisable();
        if (CanUnregister() && registerList()) registerList()->Unregister(self(), [this] { ReactToUnregistration(); });
    }

private:
    TRegistrable* self() { return static_cast<TRegistrable*>(this); }
    TRegisterer* registerList() {
        TRegisterer* r = _registerList.get();
        if (!r && !this->object()->destroyed())
            eng::Log::warning("RegisteredComponent on '" + this->name() + "' has no registry to join");
        return r;
    }
};

}  // namespace com::Tarvix::Common
