#pragma once
// A 16-bit mono WAV file of `frames` silent samples at `rate` Hz, as bytes.
#include <cstdint>
#include <string>

namespace wstest {

inline std::string wav(int rate, int frames) {
    auto le = [](std::uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        return s;
    };
    std::uint32_t data = static_cast<std::uint32_t>(frames) * 2;
    return "RIFF" + le(36 + data, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(static_cast<std::uint32_t>(rate), 4) + le(static_cast<std::uint32_t>(rate) * 2, 4) + le(2, 2) +
           le(16, 2) + "data" + le(data, 4) + std::string(data, '\0');
}

}  // namespace wstest
