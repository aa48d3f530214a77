/*
 * Runs the rich text parser and its helpers on strings alone, with no window or engine. A table
 * pairs each input with the runs it should split into, each run carrying its text, style bits,
 * size and optional colour. Tags that cannot be understood must come back as ordinary text, and
 * the plain text and colour name tests hold the helpers to the same strictness.
 */
#include <gtest/gtest.h>

#include "engine/ui/text.h"

using namespace eng;
using namespace eng::ui;

namespace {

// The expected form of one run. The defaults describe unstyled text, so {"plain"} is enough in the
// table; size 0 means that no size tag applies, and color counts only when hasColor is set.
struct Expect {
    Expect(std::string t, int st = 0, float sz = 0, bool has = false, Color c = {})
        : text(std::move(t)), style(st), size(sz), hasColor(has), color(c) {}
    std::string text;
    int style;
    float size;
    bool hasColor;
    Color color;
};

// Lists the runs for a failure message; an unstyled run "a" reads [a|0|0.000000]. Colours are left
// out.
std::string describe(const std::vector<TextRun>& runs) {
    std::string s;
    for (auto& r : runs) s += "[" + r.text + "|" + std::to_string(r.style) + "|" + std::to_string(r.size) + "]";
    return s;
}

}  // namespace

TEST(RichText, ParsesTagsAndKeepsBadOnesAsText) {
    // The eight-digit form ends in alpha, so #11223380 has alpha 0x80.
    const Color red = Color::rgba8(255, 0, 0), half = Color::rgba8(0x11, 0x22, 0x33, 0x80);
    struct Case {
        const char* input;
        std::vector<Expect> want;
    } cases[] = {
        {"plain", {{"plain"}}},
        {"", {}},
        {"a <b>bold</b> c", {{"a "}, {"bold", kBold}, {" c"}}},
        {"<i>x</i>", {{"x", kItalic}}},
        {"<b><i>both</i></b>", {{"both", kBold | kItalic}}},
        {"<color=#FF0000>r</color>", {{"r", 0, 0, true, red}}},
        {"<color=#11223380>h</color>", {{"h", 0, 0, true, half}}},
        {"<color=red>r</color>n", {{"r", 0, 0, true, red}, {"n"}}},
        {"<color=\"#ff0000\">q</color>", {{"q", 0, 0, true, red}}},
        {"<size=60>big</size>", {{"big", 0, 60}}},
        {"<color=red><color=#112233>in</color>out</color>",
         {{"in", 0, 0, true, Color::rgba8(0x11, 0x22, 0x33)}, {"out", 0, 0, true, red}}},
        // Unclosed tags run to the end.
        {"<b>open", {{"open", kBold}}},
        // Malformed or unknown: shown as written.
        {"<u>x</u>", {{"<u>x</u>"}}},
        {"<color=#GG0000>x</color>", {{"<color=#GG0000>x</color>"}}},
        {"<color=#FFF>x", {{"<color=#FFF>x"}}},
        {"<color=purple>x", {{"<color=purple>x"}}},
        {"<size=abc>x", {{"<size=abc>x"}}},
        {"<size=-3>x", {{"<size=-3>x"}}},
        {"</b>stray", {{"</b>stray"}}},
        {"a < b > c", {{"a < b > c"}}},
        {"<b", {{"<b"}}},
        {"<<b>x</b>", {{"<"}, {"x", kBold}}},
        {"x</color>", {{"x</color>"}}},
        {"<b>a<i>b</b>c</i>", {{"a", kBold}, {"b", kBold | kItalic}, {"c", kItalic}}},
    };
    // The table also fixes how tags nest: closing an inner colour returns to the outer one, and a
    // closing tag may end a style that is not the innermost, so in "<b>a<i>b</b>c</i>" the c is
    // still italic.
    for (auto& c : cases) {
        auto runs = parseRichText(c.input);
        // The counts must match before the loop, since it uses the same index for both lists.
        ASSERT_EQ(runs.size(), c.want.size()) << c.input << " -> " << describe(runs);
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.want[i].text) << c.input;
            EXPECT_EQ(runs[i].style, c.want[i].style) << c.input;
            EXPECT_EQ(runs[i].size, c.want[i].size) << c.input;
            EXPECT_EQ(runs[i].hasColor, c.want[i].hasColor) << c.input;
            if (c.want[i].hasColor) {
                EXPECT_EQ(runs[i].color, c.want[i].color) << c.input;
            }
        }
    }
}

TEST(RichText, PlainTextDropsOnlyRealTags) {
    EXPECT_EQ(plainText("<color=#00FF00>Level</color> <b>12</b>"), "Level 12");
    // Neither the lone "<" nor the unknown tag is removed.
    EXPECT_EQ(plainText("2 < 3 <x>"), "2 < 3 <x>");
    RichLabel l("<size=20>small</size> print");
    EXPECT_EQ(l.plainText(), "small print");
}

TEST(RichText, NamedColours) {
    for (const char* n :
         {"red", "green", "blue", "white", "black", "yellow", "orange", "grey", "gray", "cyan", "magenta", "RED"})
        EXPECT_TRUE(parseColor(n).has_value()) << n;
    // An empty name, a "#" without digits and seven hex digits give no colour at all, not a
    // default one.
    EXPECT_FALSE(parseColor("").has_value());
    EXPECT_FALSE(parseColor("#").has_value());
    EXPECT_FALSE(parseColor("#1234567").has_value());
}
