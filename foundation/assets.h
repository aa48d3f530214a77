#pragma once
// Base types of authored data assets. A data asset is a plain record owned by whoever loaded or
// built it (usually through std::shared_ptr); it has a name, which for an IDAsset is its identity.
#include <memory>
#include <string>
#include <typeinfo>

namespace com::Tarvix::Common {

// Class name without namespaces or template arguments, as the logs print it:
// "GameEvent" for com::Tarvix::GameEvents::GameEvent, "Holder" for ns::Holder<int>.
std::string ShortTypeName(const std::type_info& type);
// Demangled name with namespaces, "com::Tarvix::GameEvents::GameEvent".
std::string FullTypeName(const std::type_info& type);

class DataAsset {
public:
    DataAsset() = default;
    explicit DataAsset(std::string name) : name_(std::move(name)) {}
    DataAsset(const DataAsset&) = default;
    DataAsset& operator=(const DataAsset&) = default;
    virtual ~DataAsset() = default;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

private:
    std::string name_;
};

// Reset hook for host tools; nothing in the game calls it.
class ResettableAsset : public DataAsset {
public:
    using DataAsset::DataAsset;
    virtual void ResetData() {}
};

class DescribedAsset : public ResettableAsset {
public:
    using ResettableAsset::ResettableAsset;
    std::string _description;  // authored note
    // For the authoring tool only.
    virtual bool HasCustomIcon() const { return false; }
    virtual std::string IconFileName() const { return {}; }
};

class ReloadedAsset : public DescribedAsset {
public:
    using DescribedAsset::DescribedAsset;
};

// Marker interfaces of the registries.
class IRegistrableID {
public:
    virtual ~IRegistrableID() = default;
};
class IRegistrableBase {
public:
    virtual ~IRegistrableBase() = default;
};
class IRegistererBase {
public:
    virtual ~IRegistererBase() = default;
};

// An asset identified by its name: two assets with the same name are equal whatever their class.
// Hashing stays by identity (the pointer), so hash-keyed containers match only the same object.
class IDAsset : public DescribedAsset, public IRegistrableID {
public:
    using DescribedAsset::DescribedAsset;

    // Names equal; false when `other` is missing.
    virtual bool Equals(const IDAsset* other) const { return other && other->name() == name(); }
    // The object-level test: same object, else same class and Equals(IDAsset).
    bool EqualsObject(const DataAsset* obj) const;

    // `a == b` with missing operands: both missing is equal, one missing is not.
    static bool Same(const IDAsset* a, const IDAsset* b) {
        if (!a || !b) return a == b;
        return a->name() == b->name();
    }
    static bool Same(const std::shared_ptr<const IDAsset>& a, const std::shared_ptr<const IDAsset>& b) {
        return Same(a.get(), b.get());
    }
};

inline bool operator==(const IDAsset& a, const IDAsset& b) { return IDAsset::Same(&a, &b); }

}  // namespace com::Tarvix::Common
