/*
 * Checks when the text stored remotely under "crosspromotion" may replace the list in a
 * CrosspromoAsset. A table row supplies the text as a remote default; the test gives a FirstStart
 * on an inactive object a one-item list, calls ConfigCrossPromo directly, then compares the list,
 * the kept text and the log. A separate test covers loading the shipped asset.
 */
#include "startup_fixture.h"

using eng::LogLevel;

namespace {

struct PromoCase {
    const char* name;
    std::string remote;
    std::vector<std::string> games;  // expected list after ConfigCrossPromo
    bool logsData;
    std::string warning;
};

class CrossPromo : public StartupTest, public ::testing::WithParamInterface<PromoCase> {};

}  // namespace

TEST_P(CrossPromo, RemoteDataOverwritesOnlyWhenUsable) {
    const PromoCase& c = GetParam();
    platform::firebase::RemoteConfig::DefaultInstance().SetDefaultsAsync({{"crosspromotion", c.remote}});
    e.step(0.016);
    auto promo = std::make_shared<CrosspromoAsset>();
    promo->items.push_back({"Garden", "https://e.com/g.png", "https://p.e/g", "https://a.e/g"});
    auto* o = e.createObject("Idle");
    // The object is inactive before the component is added, so the direct call below is meant to
    // be the only run of the operation.
    o->setActive(false);
    auto* fs = o->addComponent<FirstStart>();
    fs->crosspromo = promo;
    eng::LogCapture cap;
    fs->ConfigCrossPromo();
    // The raw text is kept even when it is refused: for the cut-off "{\"items\": [" the field
    // holds that text while the list stays at Garden.
    EXPECT_EQ(fs->crosspromodata, c.remote);
    std::vector<std::string> games;
    for (auto& i : promo->items) games.push_back(i.game);
    EXPECT_EQ(games, c.games);
    EXPECT_EQ(cap.contains(" Firebase RemoteConfig:  found crosspromo data:\n " + c.remote), c.logsData);
    if (c.warning.empty()) {
        // A row with no warning text demands a silent log; the other branch only looks for its
        // fragment. In BadEntriesLeftOutTheRestShown two entries are dropped, and the fragment
        // names the second one, as items are counted from 1.
        EXPECT_EQ(cap.count(LogLevel::Warning), 0u);
    } else {
        EXPECT_TRUE(cap.contains(LogLevel::Warning, c.warning)) << c.warning;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CrossPromo,
    ::testing::Values(
        PromoCase{"Empty", "", {"Garden"}, false, ""},
        PromoCase{
            "Replaces",
            R"({"items":[{"game":"Orbit","urlIcon":"https://e.com/o.png","urlDownloadGP":"https://p.e/o","urlDownloadApple":"https://a.e/o"},{"game":"Tiles"}]})",
            {"Orbit", "Tiles"},
            true,
            ""},
        PromoCase{"EmptyItemsEmptiesTheList", R"({"items":[]})", {}, true, ""},
        PromoCase{"NoItemsKeepsTheList", R"({"other":1})", {"Garden"}, true, ""},
        PromoCase{"EmptyArrayMeansNothing", "[]", {"Garden"}, true, ""},
        PromoCase{"NotJson", "{\"items\": [", {"Garden"}, true, "not valid JSON"},
        PromoCase{"LocalAddress",
                  R"({"items":[{"game":"X","urlDownloadGP":"file:///etc/passwd"}]})",
                  {"Garden"},
                  true,
                  "is not http or https"},
        PromoCase{"WrongType", R"({"items":[{"game":5}]})", {"Garden"}, true, "\"game\" is not a string"},
        PromoCase{
            "BadEntriesLeftOutTheRestShown",
            R"({"items":[{"game":"Orbit","urlDownloadGP":"https://p.e/o"},{"game":"Bad","urlIcon":"ftp://e/b.png"},)"
            R"("text",{"game":"Tiles","urlDownloadGP":"https://p.e/t"}]})",
            {"Orbit", "Tiles"},
            true,
            "item 2: address \"ftp://e/b.png\" is not http or https (\"Bad\"); left out"}),
    [](const ::testing::TestParamInfo<PromoCase>& info) { return info.param.name; });

TEST(CrosspromoAssetFile, ShippedListLoads) {
    eng::Log::setEcho(false);
    auto promo = CrosspromoAsset::Load();
    ASSERT_TRUE(promo);
    EXPECT_FALSE(promo->items.empty());
    EXPECT_EQ(CrosspromoAsset::Load().get(), promo.get());
}
