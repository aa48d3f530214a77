/*
 * Checks reading settings by dotted key from a JSON file, with typed defaults and overrides that
 * take precedence. The fixture loads a small file of its own before each test and afterwards drops
 * both the overrides and the loaded values, since both are shared by the process. The last test
 * uses no fixture: it resets first and then reads the settings shipped with the program.
 */
#include "engine/assets/settings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "engine/assets/resources.h"
#include "engine/core/log.h"

namespace fs = std::filesystem;
using eng::Settings;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::setEcho(false);
        file = fs::temp_directory_path() / ("ws-settings-" + std::to_string(::getpid()) + ".json");
        std::ofstream(file) << R"({
            "productName": "Wordsight", "count": 7, "ratio": 0.25, "flag": true, "numText": "12",
            "ads": {"loadFails": false, "loadDelaySeconds": 0.5},
            "adUnits": {"banner": {"live": "house-banner"}},
            "url": "file://{content}/Data/x.json", "list": [1, 2]
        })";
        ASSERT_TRUE(Settings::loadFrom(file.string()));
    }
    void TearDown() override {
        // Overrides survive a reload of the file, so they have to be cleared separately from the
        // loaded values.
        Settings::clearOverrides();
        Settings::reset();
        fs::remove(file);
        eng::Log::setEcho(true);
    }
    fs::path file;
};

TEST_F(SettingsTest, TypedReadsWithDefaults) {
    EXPECT_EQ(Settings::getString("productName"), "Wordsight");
    EXPECT_EQ(Settings::getInt("count"), 7);
    EXPECT_DOUBLE_EQ(Settings::getDouble("ratio"), 0.25);
    EXPECT_TRUE(Settings::getBool("flag"));
    // A number stored as text is converted, whereas text that is not a number, such as the product
    // name below, gives the default.
    EXPECT_EQ(Settings::getInt("numText"), 12);
    EXPECT_DOUBLE_EQ(Settings::getDouble("ads.loadDelaySeconds"), 0.5);
    // The default is the opposite of the stored value, so a read that missed the key would fail
    // here.
    EXPECT_FALSE(Settings::getBool("ads.loadFails", true));
    EXPECT_EQ(Settings::getString("adUnits.banner.live"), "house-banner");
    EXPECT_EQ(Settings::get("list").size(), 2u);
    // Absent keys and keys of another shape give the default.
    EXPECT_EQ(Settings::getString("missing", "d"), "d");
    EXPECT_EQ(Settings::getInt("productName", -1), -1);
    // The path tries to step inside a boolean, which has no members; that counts as absent and is
    // not an error.
    EXPECT_EQ(Settings::getInt("ads.loadFails.deeper", 5), 5);
    EXPECT_FALSE(Settings::has("adUnits.banner.test"));
    // The `{content}` placeholder is replaced by the current content root when the value is read.
    EXPECT_EQ(Settings::getString("url"), "file://" + eng::Resources::root() + "/Data/x.json");
}

TEST_F(SettingsTest, OverridesWinAndParseLiterals) {
    // The text after the equals sign becomes a boolean or a number when it reads as one, and
    // otherwise stays a string. An argument with no equals sign, or with no key before it, is
    // rejected.
    EXPECT_TRUE(Settings::setFromArgument("ads.loadFails=true"));
    EXPECT_TRUE(Settings::setFromArgument("ads.loadDelaySeconds=2.5"));
    EXPECT_TRUE(Settings::setFromArgument("productName=Other Name"));
    EXPECT_TRUE(Settings::setFromArgument("newKey="));
    EXPECT_FALSE(Settings::setFromArgument("noEquals"));
    EXPECT_FALSE(Settings::setFromArgument("=value"));
    EXPECT_TRUE(Settings::getBool("ads.loadFails"));
    EXPECT_DOUBLE_EQ(Settings::getDouble("ads.loadDelaySeconds"), 2.5);
    EXPECT_EQ(Settings::getString("productName"), "Other Name");
    EXPECT_TRUE(Settings::has("newKey"));
    EXPECT_EQ(Settings::getString("newKey", "d"), "");
    // Overrides outlive a reload of the file.
    Settings::loadFrom(file.string());
    EXPECT_TRUE(Settings::getBool("ads.loadFails"));
}

TEST_F(SettingsTest, MissingOrMalformedFileGivesDefaults) {
    eng::LogCapture log;
    EXPECT_FALSE(Settings::loadFrom((file.string() + ".none")));
    // A failed load also discards what the set-up had loaded; otherwise the old product name would
    // still be returned.
    EXPECT_EQ(Settings::getString("productName", "d"), "d");
    EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "not found"));
    std::ofstream(file) << "{ broken";
    EXPECT_FALSE(Settings::loadFrom(file.string()));
    EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "malformed"));
    EXPECT_EQ(Settings::getInt("count", 3), 3);
}

TEST(ShippedSettings, NameTheApplicationAndItsServices) {
    Settings::reset();
    eng::LogCapture log;
    EXPECT_EQ(Settings::getString("productName"), "Wordsight");
    EXPECT_EQ(Settings::getString("version"), "1.0.0");
    EXPECT_FALSE(Settings::getString("storeUrl").empty());
    EXPECT_FALSE(Settings::getString("supportEmail").empty());
    for (const char* unit : {"banner", "interstitial", "rewarded"})
        for (const char* which : {"live", "test"})
            EXPECT_FALSE(Settings::getString(std::string("adUnits.") + unit + "." + which).empty()) << unit;
    // The remote defaults address points at a file that exists.
    std::string url = Settings::getString("remoteConfigUrl");
    // `rfind` at position 0 is a prefix test. The prefix is 7 characters long, so `substr(7)`
    // below leaves the plain path.
    ASSERT_EQ(url.rfind("file://", 0), 0u);
    EXPECT_TRUE(fs::exists(url.substr(7))) << url;
    EXPECT_TRUE(Settings::getBool("remoteDependencyAvailable"));
    EXPECT_DOUBLE_EQ(Settings::getDouble("ads.loadDelaySeconds"), 0.5);
    EXPECT_EQ(Settings::getInt("ads.rewardedCountdownSeconds"), 5);
    EXPECT_TRUE(Settings::getBool("review.completes"));
    EXPECT_FALSE(Settings::getBool("consent.required", true));
    // Counts over the whole test, so none of the reads above may have logged a warning either.
    EXPECT_EQ(log.count(eng::LogLevel::Warning), 0u);
}

}  // namespace
