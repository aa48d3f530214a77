/*
 * Plain records that share a label and tooltip through one polymorphic base, most adding only
 * settings with defaults. The bound types at the end also carry behaviour: they remember whether
 * an int or a float was set, and a getter of the other kind throws with a message naming the
 * concrete class.
 */
#pragma once
// Annotations for authored fields. Only the authoring tool reads them; at run time they merely
// hold their settings, so they are plain records here.
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "foundation/assets.h"

namespace com::Tarvix::Common {

struct PropertyAttributeBase {
    // The virtual destructor lets a record be deleted through this base and makes typeid report
    // the derived class, which the bound error message relies on. It also means the derived
    // records are not aggregates, so their fields are assigned after construction.
    virtual ~PropertyAttributeBase() = default;
    std::string label;
    std::string tooltip;
};

struct AllSceneNameAttribute : PropertyAttributeBase {
    std::string selectedValue;
    bool noPath = false;
};

struct SceneNameAttribute : PropertyAttributeBase {
    std::string selectedValue;
    bool enableOnly = true;
    bool noPath = false;
};

enum class HelpBoxType { None = 0, Info = 1, Warning = 2, Error = 3 };

struct HelpBoxAttribute : PropertyAttributeBase {
    std::string Message;
    HelpBoxType Type = HelpBoxType::None;
};

struct ButtonAttribute : PropertyAttributeBase {
    std::string buttonName;
    std::string method;
};

struct ButtonEnumAttribute : PropertyAttributeBase {};

enum class QueryColor {
    // Lies outside the colour values, which start at 0, so an unset colour cannot be confused with
    // BLACK.
    NOT_SET = -1,
    BLACK = 0,
    BLUE = 1,
    CLEAR = 2,
    CYAN = 3,
    GRAY = 4,
    GREEN = 5,
    MAGENTA = 6,
    RED = 7,
    WHITE = 8,
    YELLOW = 9
};

struct ColorQueryAttribute : PropertyAttributeBase {
    QueryColor NullColor = QueryColor::NOT_SET;
    QueryColor NotNullColor = QueryColor::NOT_SET;
};

struct CustomRangeAttribute : PropertyAttributeBase {
    float min = 0;
    float max = 0;
    bool reflected = false;
    bool IsInt = false;
    std::string minPropertyName;
    std::string maxPropertyName;
};

struct MinMaxRangeAttribute : PropertyAttributeBase {
    float minLimit = 0;
    float maxLimit = 0;
    std::string minPropertyName;
    std::string maxPropertyName;
    bool IsInt = false;
    bool reflected = false;
};

// These add no settings of their own; the type itself is the information.
struct EnumAliasAttribute : PropertyAttributeBase {};
struct EnumFlagsAttribute : PropertyAttributeBase {};
struct LabelAliasAttribute : PropertyAttributeBase {};
struct LayerAttribute : PropertyAttributeBase {};
struct TagAttribute : PropertyAttributeBase {};

struct NameRefAttribute : PropertyAttributeBase {
    std::string type;
};

struct ObjectTypeAttribute : PropertyAttributeBase {
    std::string FilterType;
};

struct ObserveAttribute : PropertyAttributeBase {
    std::vector<std::string> callbackNames;
};

struct PopupAttribute : PropertyAttributeBase {
    std::vector<std::string> list;
};

struct RedNullAttribute : PropertyAttributeBase {};

struct ResourceReferenceAttribute : PropertyAttributeBase {
    std::string filter;
    std::string type;
};

struct RotorzHeaderAttribute : PropertyAttributeBase {
    std::string headerText;
};

struct ShortAttribute : PropertyAttributeBase {};
struct ToggleBooleanAttribute : PropertyAttributeBase {};

// One bound, an integer or a float; setting one kind fixes the type, and reading the other kind
// is an error.
class SingleBoundAttribute : public PropertyAttributeBase {
public:
    // None holds until a setter runs; neither setter goes back to it.
    enum class BoundType { None, Int, Float };

    BoundType FixedType() const { return fixed_; }

    // The last setter wins: after SetFloat(2.5f) and then SetInt(3), GetInt returns 3 and GetFloat
    // throws, although the old float is still stored.
    void SetInt(int v) {
        fixed_ = BoundType::Int;
        int_ = v;
    }
    void SetFloat(float v) {
        fixed_ = BoundType::Float;
        float_ = v;
    }
    // Throws only when the other kind was set. With nothing set, both getters return 0, so check
    // FixedType to tell an unset bound from a real 0.
    int GetInt() const {
        if (fixed_ == BoundType::Float) throw std::logic_error(mismatch("int"));
        return int_;
    }
    float GetFloat() const {
        if (fixed_ == BoundType::Int) throw std::logic_error(mismatch("float"));
        return float_;
    }

private:
    // Both callers have ruled out None, so anything but Int is a float here. SetInt on a
    // NotLessThanAttribute followed by GetFloat gives "int is set, asked for float in
    // NotLessThanAttribute".
    std::string mismatch(const char* asked) const {
        const char* fixed = fixed_ == BoundType::Int ? "int" : "float";
        return std::string(fixed) + " is set, asked for " + asked + " in " + ShortTypeName(typeid(*this));
    }

    BoundType fixed_ = BoundType::None;
    int int_ = 0;
    float float_ = 0;
};

// Lower bound.
struct NotLessThanAttribute : SingleBoundAttribute {
    NotLessThanAttribute() = default;
    // The argument's type picks the kind: 5 stores an int, 5.0f a float. A double such as 5.0
    // matches both overloads equally and does not compile.
    explicit NotLessThanAttribute(int v) { SetInt(v); }
    explicit NotLessThanAttribute(float v) { SetFloat(v); }
};

// Upper bound.
struct NotMoreThanAttribute : SingleBoundAttribute {
    // Stores its bound exactly as NotLessThanAttribute does; only the type tells the two
    // directions apart.
    NotMoreThanAttribute() = default;
    explicit NotMoreThanAttribute(int v) { SetInt(v); }
    explicit NotMoreThanAttribute(float v) { SetFloat(v); }
};

}  // namespace com::Tarvix::Common
