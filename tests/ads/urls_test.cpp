/*
 * Checks which addresses may be opened, what opening does in record-only mode, and how mail and
 * file addresses are built. The record-only switch and the list of opened addresses are shared
 * state, so the test that opens addresses sets the switch and clears the list before its first
 * call.
 */
#include "platform/urls.h"

#include <gtest/gtest.h>

namespace {

using platform::urls::Outcome;

TEST(Urls, OnlyWhatAPlayersTapMayReachOpens) {
    // Schemes match in any letter case, a scheme with nothing after it is refused, and a line
    // break spoils an otherwise good address.
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://example.com/wordsight", true},
        {"HTTP://example.com", true},
        {"mailto:support@wordsight.example", true},
        {"file:///home/p/Pictures/shared%20img.png", true},
        {"https:", false},
        {"mailto:", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com", false},
        {"/etc/passwd", false},
        {"https://example.com/\nrm -rf /", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::urls::allowed(c.url), c.allowed) << c.url;
}

TEST(Urls, HeadlessRecordsInsteadOfOpeningAndRefusedOnesAreNotRecorded) {
    platform::urls::clearOpened();
    platform::urls::setRecordOnly(true);
    EXPECT_EQ(platform::urls::open("https://example.com/a"), Outcome::Recorded);
    EXPECT_EQ(platform::urls::open("smb://server/share"), Outcome::Refused);
    ASSERT_EQ(platform::urls::opened().size(), 1u);
    EXPECT_EQ(platform::urls::opened()[0], "https://example.com/a");
    platform::urls::clearOpened();
}

TEST(Urls, MailtoAndFileAddressesEncodeWhatWouldChangeTheirMeaning) {
    // A raw & would start a new field; Ä becomes its two UTF-8 bytes, C3 84.
    EXPECT_EQ(platform::urls::mailto("help@x.example", "Hi & bye?", "Line 1\nÄ"),
              "mailto:help@x.example?subject=Hi%20%26%20bye%3F&body=Line%201%0A%C3%84");
    EXPECT_EQ(platform::urls::mailto("a@b.example", "", ""), "mailto:a@b.example");
    EXPECT_EQ(platform::urls::fileUrl("/tmp/cache/shared img.png"), "file:///tmp/cache/shared%20img.png");
}

}  // namespace
