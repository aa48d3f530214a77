#pragma once
// A shared library opened while the program runs (dlopen), for the functions one feature needs.
// The heavier media and network libraries come in this way on first use, off the start-up path;
// their headers still give the types.
#include <string>

namespace eng {

class SharedLibrary {
public:
    // Opens `file`; it stays open for the life of the process (its functions are used until exit).
    explicit SharedLibrary(const char* file);

    bool loaded() const { return handle_ != nullptr; }
    // Why it could not be opened, or the functions it lacks; empty while all is well.
    const std::string& error() const { return error_; }

    // Points `fn` at the function `name`; a missing one goes into error().
    template <class Fn>
    void bind(Fn& fn, const char* name) {
        fn = reinterpret_cast<Fn>(symbol(name));
        if (!fn) addMissing(name);
    }
    // A function that may be missing (nullptr then, and no error).
    void* symbol(const char* name) const;

private:
    void addMissing(const char* name);
    void* handle_ = nullptr;
    std::string file_, error_;
};

}  // namespace eng
