// The wordsight command line: every option, both value spellings, and the mistakes it refuses.
#include <gtest/gtest.h>

#include "app/cli.h"

namespace {

using ws::app::Options;
using ws::app::parseCommandLine;

// Each row pairs arguments with its own check of the parsed options. A row that fails to parse
// ends the test, since its options would mean nothing.
TEST(CommandLine, Accepts) {
    struct Case {
        std::vector<std::string> args;
        std::function<void(const Options&)> check;
    } cases[] = {
        {{},
         [](const Options& o) {
             EXPECT_FALSE(o.headless);
             // -1 stands for no limit given; a command line cannot produce it, because zero and
             // negative counts are refused.
             EXPECT_EQ(o.frames, -1);
             EXPECT_EQ(o.width, 540);
             EXPECT_EQ(o.height, 960);
             EXPECT_EQ(o.autoplay, -1);
         }},
        {{"--headless", "--frames", "3"},
         [](const Options& o) {
             EXPECT_TRUE(o.headless);
             EXPECT_EQ(o.frames, 3);
         }},
        {{"--frames=12"}, [](const Options& o) { EXPECT_EQ(o.frames, 12); }},
        {{"--data-dir", "/tmp/x y"}, [](const Options& o) { EXPECT_EQ(o.dataDir, "/tmp/x y"); }},
        {{"--script=run.txt", "--content", "c"},
         [](const Options& o) {
             EXPECT_EQ(o.script, "run.txt");
             EXPECT_EQ(o.contentDir, "c");
         }},
        {{"--size", "1080x1920"},
         [](const Options& o) {
             EXPECT_EQ(o.width, 1080);
             EXPECT_EQ(o.height, 1920);
             // Tells a size the user asked for from the 540x960 default, which the numbers alone
             // could not do.
             EXPECT_TRUE(o.sizeGiven);
         }},
        {{"--set", "ads.loadDelaySeconds=0.5", "--set=name=a=b"},
         [](const Options& o) {
             // Must stop on a wrong count, as the lines below index both entries. Repeated --set
             // options add up in the order given.
             ASSERT_EQ(o.settings.size(), 2u);
             EXPECT_EQ(o.settings[0].first, "ads.loadDelaySeconds");
             EXPECT_EQ(o.settings[0].second, "0.5");
             // In --set=name=a=b the first '=' ends the option's name and the next one ends the
             // key, leaving a=b as the value.
             EXPECT_EQ(o.settings[1].first, "name");
             EXPECT_EQ(o.settings[1].second, "a=b") << "only the first '=' splits";
         }},
        {{"--set", "empty="}, [](const Options& o) { EXPECT_EQ(o.settings.at(0).second, ""); }},
        {{"--autoplay", "5", "--demo"},
         [](const Options& o) {
             EXPECT_EQ(o.autoplay, 5);
             EXPECT_TRUE(o.demo);
         }},
        {{"--help"}, [](const Options& o) { EXPECT_TRUE(o.help); }},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        auto r = parseCommandLine(c.args);
        // The message is dereferenced only when the assertion fails, which is when an error
        // exists.
        ASSERT_FALSE(r.error) << *r.error;
        c.check(r.options);
    }
}

// The rows cover unknown names, missing values and values out of form or range. An empty key such
// as =5 is refused, while an empty value such as empty= is accepted above.
TEST(CommandLine, Refuses) {
    struct Case {
        std::vector<std::string> args;
        // Matched as a substring, so the wording around it may change freely.
        std::string fragment;  // of the error message
    } cases[] = {
        {{"--fullscreen"}, "unknown option: --fullscreen"},
        {{"-h"}, "unknown option: -h"},
        {{"game.txt"}, "unknown option: game.txt"},
        {{"--headless=yes"}, "unknown option"},
        {{"--frames"}, "--frames needs"},
        {{"--frames", "ten"}, "not a positive number: ten"},
        {{"--frames", "0"}, "not a positive number"},
        {{"--frames", "-5"}, "not a positive number"},
        {{"--frames", "99999999999"}, "not a positive number"},
        {{"--frames", "3x"}, "not a positive number"},
        {{"--autoplay", "0"}, "--autoplay"},
        {{"--size", "540"}, "expected WxH"},
        {{"--size", "0x960"}, "expected WxH"},
        {{"--size", "540x-1"}, "expected WxH"},
        {{"--size", "100000x100"}, "expected WxH"},
        {{"--set", "novalue"}, "expected key=value"},
        {{"--set", "=5"}, "expected key=value"},
        {{"--data-dir"}, "--data-dir needs"},
        {{"--data-dir="}, "--data-dir needs"},
        {{"--script"}, "--script needs"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        auto r = parseCommandLine(c.args);
        // Ends the test if parsing succeeded, because the next check dereferences the error.
        ASSERT_TRUE(r.error.has_value());
        EXPECT_NE(r.error->find(c.fragment), std::string::npos) << *r.error;
    }
}

TEST(CommandLine, UsageNamesEveryOption) {
    std::string u = ws::app::usage();
    // The list is kept by hand: a new option is checked only once it is added here. Each name is
    // looked up separately, so one run reports all that are absent.
    for (const char* opt :
         {"--headless", "--frames", "--data-dir", "--script", "--size", "--content", "--set", "--autoplay", "--help"})
        EXPECT_NE(u.find(opt), std::string::npos) << opt;
}

}  // namespace
