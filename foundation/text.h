#pragma once
// UTF-8 text as the game uses it: answers and tiles work on Unicode code points, and changing case
// maps each code point on its own (utf8proc), so a word keeps its number of letters in every language.
#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// Stands in for every byte sequence that is not valid UTF-8.
inline constexpr char32_t kReplacement = 0xFFFD;

// Code points of a UTF-8 text; an invalid byte becomes one U+FFFD and decoding goes on after it.
std::u32string Decode(std::string_view utf8);
// UTF-8 of code points; a value that is no code point (a surrogate, above U+10FFFF) becomes U+FFFD.
std::string Encode(std::u32string_view codePoints);
std::string Encode(char32_t codePoint);

// Whether the text is well-formed UTF-8.
bool IsValid(std::string_view utf8);
// Number of code points (an invalid byte counts as one).
size_t Length(std::string_view utf8);

// Simple one-to-one case mappings of a single code point ("ß" stays "ß").
char32_t ToUpper(char32_t c);
char32_t ToLower(char32_t c);
// Whether the code point is a letter of any script (general category L*).
bool IsLetter(char32_t c);

// The text with each code point upper-cased on its own: same number of code points.
std::string ToUpper(std::string_view utf8);
std::u32string ToUpper(std::u32string_view codePoints);
std::string ToLower(std::string_view utf8);
// Lower case per code point, for comparisons that ignore case.
std::string FoldCase(std::string_view utf8);

}  // namespace text
