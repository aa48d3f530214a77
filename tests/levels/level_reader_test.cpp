/*
 * Checks how a play position becomes a playable level. The fixture writes small episode files to a
 * temporary folder, sets the play position on a UIController and calls ReadLevel. Callbacks stand
 * in for the puzzle widgets and log what they are asked to show, so a test can compare both the
 * returned level and the order of the calls. The resource root, the preferences and the
 * controller's links are shared state, so SetUp resets them and TearDown restores the root and the
 * links. The last test leaves the fixture aside and reads the shipped episodes in six languages.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/resources.h"
#include "engine/store/key_value_store.h"
#include "levels/level_reader.h"
#include "localization/localization_manager.h"
#include "screens/ui_controller.h"
#include "services/first_start.h"

namespace fs = std::filesystem;

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Builds one level entry by joining strings. The arguments are pasted in without escaping: number
// and defaultAnswer must be plain text, while localized and pictures must already be JSON arrays.
// Passing "[]" as localized gives a level that has just its default answer.
std::string level(
    const std::string& number, const std::string& defaultAnswer,
    const std::string& localized = R"([{"languageCode":"EN","answer":"CAT"},{"languageCode":"SV","answer":"KATT"}])",
    const std::string& pictures = R"(["P/a","P/b","P/c","P/d"])") {
    return R"({"levelNumber":")" + number + R"(","allPictures":)" + pictures + R"(,"logo":"P/logo","defaultAnswer":")" +
           defaultAnswer + R"(","localizedAnswers":)" + localized + "}";
}

// Joins the entries with commas and takes them as raw text, so a test can also pass entries that
// are deliberately malformed.
std::string episode(int n, const std::vector<std::string>& levels) {
    std::string all;
    for (const auto& l : levels) all += (all.empty() ? "" : ",") + l;
    return R"({"episodeNumber":)" + std::to_string(n) + R"(,"episodeName":"Test","allLevels":[)" + all + "]}";
}

// Fixture episodes in a temporary content folder; the widgets record what the reader asks of them.
class Reader : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        root = fs::temp_directory_path() / ("ws-levels-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Levels");
        fs::create_directories(root / "Localization/Xmls");
        write("Localization/Xmls/strings-en.xml", R"(<Resources><string name="a" text="b"/></Resources>)");
        write("Levels/Episode-1.json", episode(1, {level("1", "CAT"), level("2", "Dog", "[]"),
                                                   level("3", "sun", R"([{"languageCode":"EN","answer":"Sun"}])")}));
        write("Levels/Episode-2.json", episode(2, {level("1", "TREE", R"([{"languageCode":"EN","answer":"TREE"}])")}));
        eng::Resources::setRoot(root.string());
        eng::KeyValueStore::prefs().deleteAll();
        // With empty links the controller is not wired to the real screens; TearDown puts the
        // default links back.
        UIController::links = {};

        ui = e.createObject("UIController")->addComponent<UIController>();
        ui->episodeLevelList = std::make_shared<EpisodeLevelsList>();
        reader = e.createObject("LevelReader")->addComponent<LevelReader>();
        reader->preparePuzzleGrid = [this](const std::vector<PictureRef>& pics) {
            std::string s = "grid";
            for (const auto& p : pics) s += " " + p.path;
            calls.push_back(s);
        };
        reader->prepareInputPanel = [this](const std::string& a) { calls.push_back("pool " + a); };
        // The row is looked up when the callback runs, not here, so it may be assigned a few lines
        // further down. The suffix " (hidden)" shows up in the log if the slots are requested
        // while the row is still inactive.
        reader->prepareAnswerPanel = [this](int n) {
            calls.push_back("slots " + std::to_string(n) + (answerRow->activeSelf() ? "" : " (hidden)"));
        };
        answerRow = e.createObject("AnswerPanel");
        answerRow->setActive(false);
        reader->answerPanelObject = answerRow;
        e.step(kFrame);
    }
    void TearDown() override {
        UIController::links = UIController::DefaultLinks();
        // The root outlives the test, so it has to point at the shipped content again before the
        // temporary folder goes.
        eng::Resources::setRoot(WS_SOURCE_DIR "/content");
        fs::remove_all(root);
    }
    void write(const std::string& rel, const std::string& text) { std::ofstream(root / rel, std::ios::binary) << text; }
    // ReadLevel takes no arguments: it works from the position held by the controller, so both
    // fields must be set before the call.
    std::shared_ptr<Level> read(int ep, int lvl) {
        ui->currentEpisode = ep;
        ui->currentLevel = lvl;
        return reader->ReadLevel();
    }

    fs::path root;
    eng::Engine e;
    // The three raw pointers refer to objects created through the engine above; the fixture never
    // deletes them.
    UIController* ui = nullptr;
    LevelReader* reader = nullptr;
    eng::Object* answerRow = nullptr;
    std::vector<std::string> calls;
};

}  // namespace

TEST_F(Reader, LaysOutTheLevelOfThePlayPositionInTheCurrentLanguage) {
    auto lvl = read(1, 1);
    ASSERT_TRUE(lvl);
    EXPECT_EQ(lvl->levelNumber, "1");
    EXPECT_EQ(lvl->answer, "CAT");
    EXPECT_EQ(lvl->logo.path, "P/logo");
    // The order matters as much as the values: grid, then letter pool, then slots. "slots 3"
    // without the suffix proves that the row was already active when its slots were requested.
    EXPECT_EQ(calls, (std::vector<std::string>{"grid P/a P/b P/c P/d", "pool CAT", "slots 3"}));
    EXPECT_TRUE(answerRow->activeSelf());

    LocalizationManager::Instance()->SetLanguage("SV");
    calls.clear();
    lvl = read(1, 1);
    EXPECT_EQ(lvl->answer, "KATT");
    EXPECT_EQ(lvl->defaultAnswer, "CAT");
    // KATT has four letters, so the slot count follows the localized answer and not the default
    // one, CAT.
    EXPECT_EQ(calls.back(), "slots 4");
}

TEST_F(Reader, WithoutAnAnswerForTheLanguageTheDefaultIsPlayed) {
    auto lvl = read(1, 2);
    ASSERT_TRUE(lvl);
    EXPECT_EQ(lvl->answer, "Dog");
    // calls[0] is the grid, so the pool is at index 1. Level 2 has an empty list of localized
    // answers, which leaves its default, Dog.
    EXPECT_EQ(calls[1], "pool DOG");
}

TEST_F(Reader, MixedCaseAnswerKeepsItsCaseButThePoolIsUpperCase) {
    auto lvl = read(1, 3);
    ASSERT_TRUE(lvl);
    EXPECT_EQ(lvl->answer, "Sun");
    EXPECT_EQ(calls, (std::vector<std::string>{"grid P/a P/b P/c P/d", "pool SUN", "slots 3"}));
}

TEST_F(Reader, OneEpisodeRecordIsHeldAndSharedAcrossReads) {
    auto first = read(1, 1);
    // The file changes on disk, but the held record is used: the asset is not read again.
    write("Levels/Episode-1.json", episode(1, {level("1", "XYZ", "[]")}));
    // Level 2 is chosen on purpose: the rewritten file holds a single level, so this read would
    // fail if the file were loaded again.
    auto second = read(1, 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(reader->currentEpisode().get(), LevelInfo::Load(1).get());
    EXPECT_EQ(reader->currentEpisode()->LevelsCount(), 3);
    // A write through the returned level is visible in the episode's own list, so the reader hands
    // out a pointer into the shared record and not a copy.
    first->answer = "changed";
    EXPECT_EQ(reader->currentEpisode()->allLevels[0].answer, "changed");

    auto other = read(2, 1);
    ASSERT_TRUE(other);
    EXPECT_EQ(reader->currentEpisode()->episodeNumber, 2);
    EXPECT_EQ(first->answer, "changed");  // the level handed out keeps its episode alive
}

TEST_F(Reader, AReorderWhileALevelIsPlayedLeavesThatLevelAndAppliesFromTheNextRead) {
    // The remote configuration can arrive seconds after start, when the player is already on a level.
    auto playing = read(1, 2);
    ASSERT_TRUE(playing);
    ASSERT_EQ(playing->defaultAnswer, "Dog");
    auto* start = e.createObject("Start");
    start->setActive(false);
    // This local hides the namespace alias fs for the rest of the test body.
    auto* fs = start->addComponent<FirstStart>();
    fs->lvlContent = LevelInfo::Load(1);
    // Entries are matched by default answer, here "sun", and newIdx counts from 1. The order CAT,
    // Dog, sun therefore becomes sun, CAT, Dog.
    eng::KeyValueStore::prefs().setString("levels_order_change", R"({"items":[{"levelResult":"sun","newIdx":1}]})");
    fs->ChangeLevelsOrder();

    // The held level is still the one on screen, number and all; the answer check compares with it.
    EXPECT_EQ(playing->defaultAnswer, "Dog");
    EXPECT_EQ(playing->answer, "Dog");
    EXPECT_EQ(playing->levelNumber, "2");
    EXPECT_EQ(playing->allPictures.size(), 4u);

    // The next load follows the new order: sun, CAT, Dog.
    auto next = read(1, 3);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->defaultAnswer, "Dog");
    // The numbers are reassigned along with the order: Dog was level 2 and is now found as level
    // 3, while the level still being played keeps its "2".
    EXPECT_EQ(next->levelNumber, "3");
    auto first = read(1, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->defaultAnswer, "sun");
}

// Letters are counted, not bytes: PÊCHE takes six bytes in UTF-8 but needs five slots. The German
// ß must become the single capital ẞ, because the common upper-case form SS would turn six letters
// into seven.
TEST_F(Reader, SixLanguagesKeepTheirLetterCounts) {
    write("Levels/Episode-3.json",
          episode(3, {level("1", "APPLE",
                            R"([{"languageCode":"EN","answer":"apple"},{"languageCode":"ES","answer":"manzana"},)"
                            R"({"languageCode":"FR","answer":"pêche"},{"languageCode":"IT","answer":"città"},)"
                            R"({"languageCode":"DE","answer":"Straße"},{"languageCode":"SV","answer":"äpple"}])")}));
    struct Case {
        const char* code;
        const char* pool;
        int letters;
    } cases[] = {{"EN", "APPLE", 5}, {"ES", "MANZANA", 7}, {"FR", "PÊCHE", 5},
                 {"IT", "CITTÀ", 5}, {"DE", "STRAẞE", 6},  {"SV", "ÄPPLE", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        LocalizationManager::Instance()->SetLanguage(c.code);
        // Without this the fixed indexes below would still point at the calls of the first
        // language.
        calls.clear();
        ASSERT_TRUE(read(3, 1));
        EXPECT_EQ(calls[1], std::string("pool ") + c.pool);
        EXPECT_EQ(calls[2], "slots " + std::to_string(c.letters));
    }
}

TEST_F(Reader, BadInputLoadsNothingAndNamesTheAssetAndLevel) {
    struct Case {
        const char* what;
        const char* file;  // nullptr: no episode file at all
        int level;
        const char* mentions;
    } cases[] = {
        {"missing episode", nullptr, 1, "Levels/Episode-9"},
        {"not JSON", "{ not json", 1, "Levels/Episode-9"},
        {"not an episode", R"({"levels":[]})", 1, "Levels/Episode-9"},
        {"level not found", nullptr, 7, "has no level 7"},
        {"leading zero does not match", nullptr, 1, "has no level 1"},
        {"three pictures", nullptr, 2, "3 pictures"},
        {"answer longer than the pool", nullptr, 3, "more than the 14 tiles"},
        {"answer with a space", nullptr, 4, "not a letter"},
        {"answer with a digit", nullptr, 5, "not a letter"},
        {"empty answer", nullptr, 6, "empty"},
    };
    // Levels are found by the text of their number, so "01" is no match for level 1. The answer of
    // level 3 has 15 letters, one more than the 14 tiles, and nothing here is numbered 7.
    const std::string good = episode(
        9, {level("01", "A"), level("2", "CAT", "[]", R"(["P/a","P/b","P/c"])"), level("3", "ABCDEFGHIJKLMNO", "[]"),
            level("4", "ICE CREAM", "[]"), level("5", "R2D2", "[]"), level("6", "", "[]")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case is told apart by its text, so that text and this comparison must change
        // together. The other cases with a null file use the good episode.
        const bool noFile = std::string(c.what) == "missing episode";
        fs::remove(root / "Levels/Episode-9.json");
        if (!noFile) write("Levels/Episode-9.json", c.file ? c.file : good);
        eng::Resources::setRoot(root.string());  // drop the cached record
        eng::LogCapture log;
        calls.clear();
        EXPECT_FALSE(read(9, c.level));
        // No widget was called, so the level is checked completely before anything on screen
        // changes.
        EXPECT_TRUE(calls.empty());
        EXPECT_TRUE(log.contains(eng::LogLevel::Warning, c.mentions))
            << (log.lines().empty() ? "" : log.lines().back().text);
        EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "Levels/Episode-9"));
        read(1, 1);  // switch away so the next case loads its episode again
    }
}

// Entry 1 has a number where a string is expected and lacks the other fields; entry 2 has a number
// as its answer. The third entry is still found as level 3 although it is the single one left, so
// the lookup goes by levelNumber and not by list index.
TEST_F(Reader, ABrokenLevelEntryIsSkippedAndTheRestLoads) {
    write("Levels/Episode-4.json",
          episode(4, {R"({"levelNumber":1})", R"({"levelNumber":"2","defaultAnswer":7})", level("3", "OWL", "[]")}));
    eng::LogCapture log;
    auto lvl = read(4, 3);
    ASSERT_TRUE(lvl);
    EXPECT_EQ(lvl->answer, "OWL");
    EXPECT_EQ(reader->currentEpisode()->LevelsCount(), 1);
    EXPECT_EQ(log.count(eng::LogLevel::Warning), 2u);
    // The warnings count entries from 1 by their place in the file.
    EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "Levels/Episode-4 level entry 1 skipped"));
    EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "Levels/Episode-4 level entry 2 skipped"));
}

TEST_F(Reader, UnloadLevelTakesFiftyMilliseconds) {
    // A routine is needed to await UnloadLevel; the flag turns true only after that wait has
    // ended.
    struct Waiter : eng::ComponentT<Waiter> {
        bool done = false;
        eng::Routine run(LevelReader* r) {
            co_await r->UnloadLevel();
            done = true;
        }
    };
    auto* w = e.createObject("W")->addComponent<Waiter>();
    w->startRoutine(w->run(reader));
    e.step(0.04);
    EXPECT_FALSE(w->done);
    // 0.04 s plus 0.01 s reaches the 0.05 s, so the routine resumes within this step.
    e.step(0.01);
    EXPECT_TRUE(w->done);
}

// No root is set here, so the content comes from whichever root is current; the Reader fixture
// puts the shipped one back after each of its tests.
TEST(ShippedEpisodes, EveryLevelOfEveryLanguageCanBePlayed) {
    eng::Engine e;
    eng::KeyValueStore::prefs().deleteAll();
    auto list = EpisodeLevelsList::Load();
    ASSERT_TRUE(list);
    auto* ui = e.createObject("UIController")->addComponent<UIController>();
    auto* reader = e.createObject("LevelReader")->addComponent<LevelReader>();
    // Empty callbacks are enough, since the return value and the log carry the result.
    reader->preparePuzzleGrid = [](const std::vector<PictureRef>&) {};
    reader->prepareInputPanel = [](const std::string&) {};
    reader->prepareAnswerPanel = [](int) {};
    eng::LogCapture log;
    for (const char* code : {"EN", "ES", "FR", "IT", "DE", "SV"}) {
        LocalizationManager::Instance()->SetLanguage(code);
        for (const auto& ep : list->episodes)
            for (int l = 1; l <= ep.levelsNumber; ++l) {
                ui->currentEpisode = ep.episodeNumber;
                ui->currentLevel = l;
                EXPECT_TRUE(reader->ReadLevel()) << code << " " << ep.episodeNumber << "/" << l;
            }
    }
    // Catches entries that were skipped with a warning even where the requested levels still
    // loaded.
    EXPECT_EQ(log.count(eng::LogLevel::Warning), 0u);
}
