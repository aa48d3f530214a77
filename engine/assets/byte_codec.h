#pragma once
// Bytes in and out for the caches this machine keeps for itself (host byte order). The reader
// never reads past its end: a short or damaged input only turns `ok` false.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace eng {

struct ByteWriter {
    std::string out;
    template <class T>
    void pod(T v) {
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void str(std::string_view s) {
        pod(static_cast<std::uint32_t>(s.size()));
        out += s;
    }
};

struct ByteReader {
    const char* p;
    const char* end;
    bool ok = true;

    explicit ByteReader(std::string_view s) : p(s.data()), end(s.data() + s.size()) {}

    template <class T>
    T pod() {
        T v{};
        if (static_cast<size_t>(end - p) < sizeof v) {
            ok = false;
            return v;
        }
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
        return v;
    }
    std::string_view bytes(size_t n) {
        if (!ok || static_cast<size_t>(end - p) < n) {
            ok = false;
            return {};
        }
        std::string_view s(p, n);
        p += n;
        return s;
    }
    std::string str() { return std::string(bytes(pod<std::uint32_t>())); }
    // A count of records each at least `minBytes` long: a damaged count cannot ask for more than
    // the input holds.
    std::uint32_t count(size_t minBytes) {
        auto n = pod<std::uint32_t>();
        if (ok && n > static_cast<size_t>(end - p) / minBytes) ok = false;
        return ok ? n : 0;
    }
    bool atEnd() const { return ok && p == end; }
};

}  // namespace eng
