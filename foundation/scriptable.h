#pragma once
// Integer enumerations whose values are defined by data assets: an author picks a ScriptableValue
// asset, and the field holding the choice (a ScriptableEnum) carries its integer.
#include <memory>
#include <string>
#include <typeindex>

#include "foundation/assets.h"

namespace com::Tarvix::Common::ScriptableEnum {

class ScriptableEnum;

class ScriptableValue : public DataAsset {
public:
    using DataAsset::DataAsset;
    int enumValue = 0;  // authored

    operator int() const { return enumValue; }
};

class ScriptableEnum {
public:
    ScriptableEnum() = default;
    explicit ScriptableEnum(int value) : _enumValue(value) {}
    virtual ~ScriptableEnum() = default;

    int enumValue() const { return _enumValue; }
    void setEnumValue(int v) { _enumValue = v; }
    operator int() const { return _enumValue; }

    // Values compared; a missing other side is never equal.
    virtual bool Equals(const ScriptableEnum* other) const { return other && other->_enumValue == _enumValue; }
    virtual bool Equals(const ScriptableValue* other) const { return other && other->enumValue == _enumValue; }
    // The kind of data asset an author picks the value from.
    virtual std::type_index GetEnumType() const { return typeid(ScriptableValue); }
    // Label of the empty choice in the authoring tool.
    virtual std::string GetNoneLabel() const { return "none"; }

    int _enumValue = 0;
};

inline bool operator==(const ScriptableEnum& a, const ScriptableEnum& b) { return a.Equals(&b); }
inline bool operator==(const ScriptableEnum& a, const ScriptableValue& b) { return a.Equals(&b); }
inline bool operator==(const ScriptableValue& a, const ScriptableValue& b) { return a.enumValue == b.enumValue; }

// `==` with possibly missing operands, as authored references are: missing never equals.
inline bool Same(const ScriptableEnum* a, const ScriptableEnum* b) { return a && a->Equals(b); }
inline bool Same(const ScriptableEnum* a, const ScriptableValue* b) { return a && a->Equals(b); }
inline bool Same(const ScriptableValue* a, const ScriptableEnum* b) { return b && b->Equals(a); }
inline bool Same(const ScriptableValue* a, const ScriptableValue* b) { return a && b && a->enumValue == b->enumValue; }

}  // namespace com::Tarvix::Common::ScriptableEnum
