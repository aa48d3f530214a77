// libcurl is opened on first use; a missing or wrong library gives a clear reason, never a crash.
#include "engine/net/curl_library.h"

#include <gtest/gtest.h>

#include "engine/net/http_client.h"

namespace {

TEST(CurlLibraryTest, OpeningReportsWhatIsMissing) {
    struct Case {
        const char* file;
        bool opens;
        const char* errorMentions;
    };
    const Case cases[] = {
        {"libcurl.so.4", true, ""},
        {"libwordsight-no-such-curl.so.4", false, "libwordsight-no-such-curl.so.4"},
        {"libc.so.6", false, "curl_easy_init"},  // a library, but not libcurl
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        const eng::net::CurlLibrary* lib = eng::net::openCurlLibrary(c.file, &error);
        EXPECT_EQ(lib != nullptr, c.opens);
        if (c.opens) {
            EXPECT_TRUE(error.empty());
        } else {
            EXPECT_NE(error.find("HTTP is unavailable"), std::string::npos) << error;
            EXPECT_NE(error.find(c.errorMentions), std::string::npos) << error;
        }
    }
}

TEST(CurlLibraryTest, SharedLibraryIsLoadedOnceAndWorks) {
    std::string error;
    const eng::net::CurlLibrary* a = eng::net::curl(&error);
    ASSERT_NE(a, nullptr) << error;
    EXPECT_EQ(eng::net::curl(), a);
    // A local file goes through the loaded library end to end.
    eng::HttpResult r = eng::HttpClient::fetch("file://" WS_SOURCE_DIR "/CMakeLists.txt");
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_NE(r.body.find("project(Wordsight"), std::string::npos);
}

}  // namespace
