// Analytics events: what each game operation sends, the JSON lines on disk and their order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "platform/analytics.h"
#include "services/firebase_analytics_handler.h"

namespace fs = std::filesystem;
namespace fa = platform::analytics;

namespace {

// Gives each test its own events file and a fresh handler. The output path and the list of recent
// events live outside the fixture, so they are set up and put back by hand. `handler_` is a plain
// pointer to a component created in `e_` and must not be used after the engine is gone.
class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::setEcho(false);
        // Process id plus test name keeps test processes running side by side out of each other's
        // folder.
        dir_ = fs::temp_directory_path() / ("ws-analytics-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = (dir_ / fa::kFileName).string();
        fa::setOutputPath(file_);
        // Creating the handler must send nothing: later tests expect exactly the events they cause
        // themselves.
        fa::clearRecentEvents();
        handler_ = e_.createObject("Analytics")->addComponent<FirebaseAnalyticsHandler>();
    }
    void TearDown() override {
        // The path is reset before the folder goes, so no later event is aimed at a deleted place.
        fa::setOutputPath("");
        fa::clearRecentEvents();
        fs::remove_all(dir_);
    }

    // Reads the file afresh on each call, so an event has to be on disk as soon as its call
    // returns. A missing file gives an empty list, and a line that is not valid JSON makes parse
    // throw, which fails the test.
    std::vector<nlohmann::json> lines() const {
        std::vector<nlohmann::json> out;
        std::ifstream in(file_);
        for (std::string l; std::getline(in, l);) out.push_back(nlohmann::json::parse(l));
        return out;
    }

    fs::path dir_;
    std::string file_;
    eng::Engine e_;
    FirebaseAnalyticsHandler* handler_ = nullptr;
};

// One row of the table below. Parameters are written as an array of name and value pairs because a
// JSON object in this library sorts its keys, and a wrong order would then go unnoticed.
struct Case {
    const char* name;
    std::function<void(FirebaseAnalyticsHandler&)> call;
    // Each expected event as its name and its parameters as JSON, in order.
    std::vector<std::pair<std::string, nlohmann::json>> events;
};

TEST_F(AnalyticsTest, EachOperationSendsItsEventsWithParametersInOrder) {
    using J = nlohmann::json;
    // Some rows pin down surprising details: LevelStart is given a word but sends only the level,
    // IconError sends the level under `level_name`, and UseCrosspromo writes two lines with the
    // same event name but different parameters.
    const Case cases[] = {
        {"TutorialBegin", [](auto& h) { h.TutorialBegin(); }, {{"tutorial_begin", J::array()}}},
        {"TutorialComplete", [](auto& h) { h.TutorialComplete(); }, {{"tutorial_complete", J::array()}}},
        {"LevelStart", [](auto& h) { h.LevelStart("3", "TREE"); }, {{"level_start", J::parse(R"([["level","3"]])")}}},
        {"LevelEndSolved",
         [](auto& h) { h.LevelEnd("3", "tree", "1"); },
         {{"level_end", J::parse(R"([["level","3"],["level_name","tree"],["success","1"]])")}}},
        {"LevelEndLeft",
         [](auto& h) { h.LevelEnd("4", "moon", "0"); },
         {{"level_end", J::parse(R"([["level","4"],["level_name","moon"],["success","0"]])")}}},
        {"IconErrorPutsTheLevelInLevelName",
         [](auto& h) { h.IconError("7", "sun"); },
         {{"icon_error", J::parse(R"([["level_name","7"],["respuesta_id","sun"]])")}}},
        {"SpendVirtualCurrencyValueIsAnInteger",
         [](auto& h) { h.SpendVirtualCurrency("Reveal", 50, "COINS"); },
         {{"spend_virtual_currency",
           J::parse(R"([["item_name","Reveal"],["virtual_currency_name","COINS"],["value",50]])")}}},
        {"ShowCrosspromo", [](auto& h) { h.ShowCrosspromo(); }, {{"crosspromo_show_store", J::array()}}},
        {"UseCrosspromoLogsTwoDifferentEvents",
         [](auto& h) { h.UseCrosspromo("Other Game", "https://store.example/other"); },
         {{"crosspromo_goto_store", J::parse(R"([["game","Other Game"]])")},
          {"crosspromo_goto_store",
           J::parse(R"([["game_name","Other Game"],["game_url","https://store.example/other"]])")}}},
    };
    size_t expectedLines = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file keeps growing through the loop, so each row looks only at the lines added after
        // `before`.
        size_t before = lines().size();
        c.call(*handler_);
        auto all = lines();
        ASSERT_EQ(all.size(), before + c.events.size());
        for (size_t i = 0; i < c.events.size(); ++i) {
            const auto& line = all[before + i];
            EXPECT_EQ(line.at("event"), c.events[i].first);
            EXPECT_EQ(line.at("params"), c.events[i].second);
            // The time differs on every run, so only its type is checked.
            EXPECT_TRUE(line.at("t").is_number_integer());
        }
        expectedLines += c.events.size();
    }
    // The list in memory must keep pace with the file: nine rows, the last with two events, make
    // ten.
    EXPECT_EQ(fa::recentEvents().size(), expectedLines);
}

TEST_F(AnalyticsTest, LineKeepsFieldAndParameterOrder) {
    // A fixed time lets the whole line be compared as text. The parameter names are not in
    // alphabetical order, so sorting them would show, and "1" keeps its quotes while the number 1
    // has none.
    fa::Event ev{"level_start", {{"level", "1"}, {"episode", 1}, {"a", "x"}}, 1718000000123};
    EXPECT_EQ(fa::toJsonLine(ev),
              R"({"event":"level_start","params":[["level","1"],["episode",1],["a","x"]],"t":1718000000123})");
}

TEST_F(AnalyticsTest, FileIsAppendedAcrossRunsNotTruncated) {
    handler_->TutorialBegin();
    // Setting the same path again must not empty the file; if it did, one line would be left
    // instead of two.
    fa::setOutputPath(file_);  // as a new run of the app does
    handler_->TutorialComplete();
    auto all = lines();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].at("event"), "tutorial_begin");
    EXPECT_EQ(all[1].at("event"), "tutorial_complete");
}

TEST_F(AnalyticsTest, TextsThatNeedEscapingOrAreNotUtf8StillGiveOneValidLine) {
    handler_->LevelEnd("1", "quote\" back\\slash\nline", "1");
    // The byte FF never occurs in valid UTF-8, and the JSON library throws on it by default when
    // writing. What the text turns into is left open here; the line just has to exist and parse.
    handler_->IconError("2", std::string("bad \xff byte"));
    handler_->IconError("3", "ÅÄÖ ñ");
    auto all = lines();
    ASSERT_EQ(all.size(), 3u);
    // `[1][1]` is the value of the second parameter. The line break in it must be escaped on disk,
    // or the event would spread over two lines.
    EXPECT_EQ(all[0]["params"][1][1], "quote\" back\\slash\nline");
    EXPECT_EQ(all[2]["params"][1][1], "ÅÄÖ ñ");
}

TEST_F(AnalyticsTest, UnwritableFileWarnsOnceAndKeepsEventsInMemory) {
    // The parent folder is never created, so the file cannot be opened. The capture starts after
    // this call, so the one warning counted comes from sending the two events.
    fa::setOutputPath((dir_ / "missing-folder" / fa::kFileName).string());
    eng::LogCapture log;
    handler_->TutorialBegin();
    handler_->TutorialComplete();
    EXPECT_EQ(log.count(eng::LogLevel::Warning), 1u);
    EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "cannot write events"));
    EXPECT_EQ(fa::recentEvents().size(), 2u);
}

TEST_F(AnalyticsTest, WithoutAnOutputPathNothingIsWritten) {
    fa::setOutputPath("");
    handler_->TutorialBegin();
    // The path given in SetUp must not have created the file by itself either.
    EXPECT_FALSE(fs::exists(file_));
    ASSERT_EQ(fa::recentEvents().size(), 1u);
    EXPECT_EQ(fa::recentEvents()[0].name, "tutorial_begin");
}

}  // namespace
