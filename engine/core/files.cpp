#include "engine/core/files.h"

#include <cstdio>

namespace eng {

// One read of the whole file (a stream copy through ostringstream costs several copies of every
// byte, which showed up in the start-up time for the music).
bool readWholeFile(const std::string& path, std::string& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    bool ok = true;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long size = std::ftell(f);
        if (size > 0) out.resize(static_cast<size_t>(size));
        std::rewind(f);
    }
    size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f);
    out.resize(got);
    // Whatever the size said (a file still growing, a pipe), read on to the end.
    char buf[65536];
    while (size_t n = std::fread(buf, 1, sizeof buf, f)) out.append(buf, n);
    if (std::ferror(f)) ok = false;
    std::fclose(f);
    return ok;
}

}  // namespace eng
