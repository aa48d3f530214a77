/*
 * Opens a library at construction and gathers load and lookup failures into one readable message
 * instead of throwing.
 */
#include "engine/core/shared_library.h"

#include <dlfcn.h>

namespace eng {

SharedLibrary::SharedLibrary(const char* file) : file_(file) {
    handle_ = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = "cannot load " + file_ + " (" + (why ? why : "not found") + ")";
    }
}

void* SharedLibrary::symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

void SharedLibrary::addMissing(const char* name) {
    if (!handle_) return;  // the reason is already that it did not load
    // The first miss names the file, later ones only append: "x.so lacks a, b".
    error_ += error_.empty() ? file_ + " lacks " + name : std::string(", ") + name;
}

}  // namespace eng
