/*
 * Walks UTF-8 text one code point at a time and builds decoding, validation, counting and case
 * changes on that single walk. Because they share it, they agree on where a broken byte ends and
 * the next code point starts. Case changes map and re-encode each code point, so the byte length
 * may change while the number of code points stays.
 */
#include "foundation/text.h"

#include <utf8proc.h>

namespace text {
namespace {

// A char32_t can also hold surrogates and values past U+10FFFF, so callers check here before
// passing one to utf8proc.
bool isCodePoint(char32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

template <typename F>
void eachCodePoint(std::string_view utf8, F&& f) {
    auto* p = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(utf8.size());
    while (left > 0) {
        utf8proc_int32_t cp = 0;
        utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
        // Bad input gives a negative count, so the step is forced to one byte; otherwise the loop
        // would move backwards. The bytes 61 FF 62 yield 'a', U+FFFD flagged false, then 'b', so
        // Length is 3.
        if (n <= 0) {
            f(kReplacement, false);
            n = 1;
        } else {
            f(static_cast<char32_t>(cp), true);
        }
        p += n;
        left -= n;
    }
}

}  // namespace

std::u32string Decode(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    eachCodePoint(utf8, [&](char32_t c, bool) { out.push_back(c); });
    return out;
}

std::string Encode(char32_t codePoint) {
    if (!isCodePoint(codePoint)) codePoint = kReplacement;
    // Four bytes hold the longest UTF-8 form of a code point.
    utf8proc_uint8_t buf[4];
    auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(codePoint), buf);
    return std::string(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

std::string Encode(std::u32string_view codePoints) {
    std::string out;
    out.reserve(codePoints.size());
    for (char32_t c : codePoints) out += Encode(c);
    return out;
}

bool IsValid(std::string_view utf8) {
    bool ok = true;
    // The flag tells a genuine U+FFFD in the text from one put in for a bad byte.
    eachCodePoint(utf8, [&](char32_t, bool valid) { ok = ok && valid; });
    return ok;
}

size_t Length(std::string_view utf8) {
    size_t n = 0;
    eachCodePoint(utf8, [&](char32_t, bool) { ++n; });
    return n;
}

char32_t ToUpper(char32_t c) {
    if (!isCodePoint(c)) return c;
    return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
}

char32_t ToLower(char32_t c) {
    if (!isCodePoint(c)) return c;
    return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
}

bool IsLetter(char32_t c) {
    if (!isCodePoint(c)) return false;
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO: return true;
        default: return false;
    }
}

std::u32string ToUpper(std::u32string_view codePoints) {
    std::u32string out(codePoints);
    for (char32_t& c : out) c = ToUpper(c);
    return out;
}

std::string ToUpper(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    eachCodePoint(utf8, [&](char32_t c, bool) { out += Encode(ToUpper(c)); });
    return out;
}

std::string ToLower(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    eachCodePoint(utf8, [&](char32_t c, bool) { out += Encode(ToLower(c)); });
    return out;
}

std::string FoldCase(std::string_view utf8) { return ToLower(utf8); }

}  // namespace text
