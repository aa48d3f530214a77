/*
 * Turns runtime type information into readable class names and compares assets at object level,
 * where the exact class counts as well as the name.
 */
#include "foundation/assets.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace com::Tarvix::Common {

std::string FullTypeName(const std::type_info& type) {
    int status = 0;
    char* d = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && d) ? d : type.name();
    // The demangler allocates its result with malloc, so it is freed here after the copy; freeing
    // null is harmless.
    std::free(d);
    return out;
}

std::string ShortTypeName(const std::type_info& type) {
    std::string full = FullTypeName(type);
    // Drop template arguments, then the namespaces in front of the last "::".
    std::string outer;
    // "a::Holder<b::C>" becomes "a::Holder", then "Holder". Searching for "::" before dropping the
    // arguments would give "C>".
    int depth = 0;
    for (char ch : full) {
        if (ch == '<') ++depth;
        if (depth == 0) outer += ch;
        if (ch == '>') --depth;
    }
    auto pos = outer.rfind("::");
    return pos == std::string::npos ? outer : outer.substr(pos + 2);
}

bool IDAsset::EqualsObject(const DataAsset* obj) const {
    if (!obj) return false;
    if (obj == this) return true;
    if (typeid(*obj) != typeid(*this)) return false;
    return Equals(dynamic_cast<const IDAsset*>(obj));
}

}  // namespace com::Tarvix::Common
