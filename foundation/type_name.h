#pragma once
// Readable C++ type names for log lines ("com::Tarvix::Common::Foo" rather than a mangled name).
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

template <typename T>
std::string TypeNameOf() {
    const char* mangled = typeid(T).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && plain ? std::string(plain.get()) : std::string(mangled);
}

namespace eng {
class Object;
}

// How log lines print a scene object: its name and its kind, "Main Camera (eng::Object)".
std::string ObjectText(const eng::Object* o);
