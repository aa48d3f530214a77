/*
 * Checks the UTF-8 helpers that let words be handled letter by letter. Upper-casing must keep the
 * number of letters, decoding and encoding must round-trip, and bad input must turn into
 * replacement characters instead of failing.
 */
#include <gtest/gtest.h>

#include "foundation/text.h"

TEST(Text, UpperCasingKeepsTheLengthInEveryLanguage) {
    struct Case {
        const char* language;
        const char* word;
        const char* upper;
        size_t letters;
    } cases[] = {
        {"EN", "cat", "CAT", 3},
        {"ES", "niño", "NIÑO", 4},
        {"FR", "école", "ÉCOLE", 5},
        {"FR", "cœur", "CŒUR", 4},
        {"IT", "città", "CITTÀ", 5},
        {"DE", "straße", "STRAẞE", 6},  // the one-letter capital ẞ, not "SS": the word keeps 6 letters
        {"DE", "über", "ÜBER", 4},
        {"SV", "åsna", "ÅSNA", 4},
        {"SV", "äpple", "ÄPPLE", 5},
        {"SV", "öga", "ÖGA", 3},
        {"EN", "MiXeD", "MIXED", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.word);
        std::string up = text::ToUpper(c.word);
        EXPECT_EQ(up, c.upper);
        // Letters are counted, not bytes: "straße" has 7 bytes and "STRAẞE" 8, but both have 6
        // letters.
        EXPECT_EQ(text::Length(up), c.letters);
        EXPECT_EQ(text::Length(c.word), c.letters);
        EXPECT_EQ(text::ToUpper(text::Decode(c.word)).size(), c.letters);
    }
}

TEST(Text, DecodeEncodeRoundTripAndCodePointCount) {
    const std::string word = "ÅÄÖéñü€😀";
    std::u32string cps = text::Decode(word);
    ASSERT_EQ(cps.size(), 8u);
    EXPECT_EQ(cps[0], U'Å');
    EXPECT_EQ(cps[7], U'\U0001F600');
    EXPECT_EQ(text::Encode(cps), word);
    EXPECT_EQ(text::Encode(U'ß'), "ß");
    EXPECT_TRUE(text::IsValid(word));
}

TEST(Text, InvalidBytesBecomeOneReplacementEach) {
    // 0xC3 opens a two-byte sequence, but 'B' cannot continue it. Only the opening byte is
    // replaced and 'B' is kept, so four bytes give four characters.
    const std::string bad = std::string("A") + '\xC3' + "B" + '\xFF';
    EXPECT_FALSE(text::IsValid(bad));
    EXPECT_EQ(text::Decode(bad), (std::u32string{U'A', text::kReplacement, U'B', text::kReplacement}));
    EXPECT_EQ(text::Length(bad), 4u);
    // 0xD800 is a surrogate and 0x110000 lies just past the last code point, 0x10FFFF, so neither
    // can be encoded.
    EXPECT_EQ(text::Encode(char32_t{0xD800}), text::Encode(text::kReplacement));
    EXPECT_EQ(text::Encode(char32_t{0x110000}), text::Encode(text::kReplacement));
}

TEST(Text, LettersOfEveryScriptAndNothingElse) {
    for (char32_t c : {U'A', U'z', U'Å', U'ß', U'Ñ', U'Œ', U'ü'}) EXPECT_TRUE(text::IsLetter(c)) << int(c);
    for (char32_t c : {U' ', U'1', U'-', U'\'', U'\n', text::kReplacement}) EXPECT_FALSE(text::IsLetter(c)) << int(c);
}
