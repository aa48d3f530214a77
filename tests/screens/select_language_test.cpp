// The language picker from its layout file, and the per-language progress it relies on: rows for
// the available languages only, in list order; the check mark follows every switch; each row shows
// its own language's saved level; a switch reads the new language's progress (so a solved level
// never writes one language's position over another's); the all-solved state.
#include <gtest/gtest.h>

#include "app/layout_types.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"
#include "foundation/ui_extentions.h"
#include "localization/localization_manager.h"
#include "puzzle/input_manager.h"
#include "screens/select_language.h"
#include "screens/ui_controller.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

class Picker : public ::testing::Test {
protected:
    // The preferences are written before any component exists, so whatever reads them at start
    // finds them. English stands at episode 2, level 4 and German at episode 1, level 9, while
    // Spanish has no keys and shows the defaults.
    Picker() {
        eng::Log::setEcho(false);
        auto& prefs = eng::KeyValueStore::prefs();
        prefs.deleteAll();
        prefs.setString("currentLangCode", "EN");
        prefs.setInt("currentEpisode_EN", 2);
        prefs.setInt("currentLevel_EN", 4);
        prefs.setInt("currentEpisode_DE", 1);
        prefs.setInt("currentLevel_DE", 9);
        e.setScreenSize({540, 960});
        ws::app::registerLayoutTypes();
        eng::Object* canvas = e.createObject("Canvas");
        canvas->addComponent<eng::ui::Canvas>();
        canvas->addComponent<eng::ui::CanvasScaler>();
        eng::Object* services = e.createObject("Services");
        // The object stays inactive while its components are added, so the language list and the
        // episode list are in place before it is activated.
        services->setActive(false);
        loc = services->addComponent<LocalizationManager>();
        loc->localizationInfo = std::make_shared<LocalizationInfo>();
        // French is unavailable and sits between available languages, so the rows come out right
        // only if it is skipped in the middle of the list.
        for (auto [name, code, available] : {std::tuple{"English", "EN", true},
                                             {"Español", "ES", true},
                                             {"Français", "FR", false},
                                             {"Deutsch", "DE", true}})
            loc->localizationInfo->LanguageList.push_back({name, code, nullptr, "", available, ""});
        ui = services->addComponent<UIController>();
        ui->episodeLevelList = std::make_shared<EpisodeLevelsList>();
        // Each entry is an episode number and its count of levels, so German level 9 still has one
        // level after it in episode 1.
        ui->episodeLevelList->episodes = {{1, 10}, {2, 10}};
        services->addComponent<InputManager>();
        services->setActive(true);
        picker = eng::ui::instantiateLayout("Prefabs/UIScreens/SelectLanguage", canvas);
        ui->selectLanguageScreen = picker;
        e.step(kFrame);
        UIExtentions::Activate(picker);
        e.step(kFrame);
        e.step(kFrame);
    }
    // The store is reached through a static function and outlives the fixture, so its keys are
    // wiped for the next test.
    ~Picker() override { eng::KeyValueStore::prefs().deleteAll(); }

    // Rows are named by the language's own name, accents included. The helpers below use the
    // result unchecked, so pass an available language.
    eng::Object* row(const std::string& name) { return picker->find("Panel/List/Content/btn-" + name); }
    bool checked(const std::string& name) { return row(name)->find("CheckMark")->activeSelf(); }
    std::string levelLine(const std::string& name) {
        return row(name)->find("txtLanguageLevel")->getComponent<eng::ui::Label>()->text();
    }
    // A failed ASSERT leaves this helper, not the calling test. The frame after the tap lets the
    // input lock open again, so two presses in a row both count.
    void press(const std::string& name) {
        ASSERT_TRUE(eng::ui::InputDispatcher::current()->tap(row(name)));
        e.step(kFrame);
    }

    // The engine is declared first because uiSystem is built from it, and members are destroyed in
    // reverse order. The raw pointers refer to objects made through the engine and are not deleted
    // here.
    eng::Engine e;
    eng::ui::UiSystem uiSystem{e};
    LocalizationManager* loc = nullptr;
    UIController* ui = nullptr;
    eng::Object* picker = nullptr;
};

}  // namespace

TEST_F(Picker, ListsOnlyAvailableLanguagesInListOrderNamedByTheirOwnName) {
    eng::Object* content = picker->find("Panel/List/Content");
    std::vector<std::string> names;
    for (const auto& c : content->children()) names.push_back(c->name());
    EXPECT_EQ(names, (std::vector<std::string>{"btn-English", "btn-Español", "btn-Deutsch"}));
    EXPECT_EQ(row("Deutsch")->getComponent<LanguageButton>()->LanguageCode, "DE");
    EXPECT_TRUE(checked("English"));
    EXPECT_FALSE(checked("Deutsch"));
    // Built once: showing the picker again adds no rows.
    UIExtentions::Deactivate(picker);
    // Half a second is enough for the picker to finish closing, so the next Activate is a real
    // second showing.
    e.advance(0.5);
    UIExtentions::Activate(picker);
    e.step(kFrame);
    EXPECT_EQ(content->children().size(), 3u);
}

// The level and episode come from the row's own language, the words from the current one. English
// at 2/4 gives "Level 4" with the name of episode 2, and Spanish without stored progress falls
// back to level 1 of episode 1.
TEST_F(Picker, EachRowShowsItsLanguagesSavedLevelInTheCurrentLanguagesWords) {
    EXPECT_EQ(levelLine("English"), "Level 4 · Morning");
    EXPECT_EQ(levelLine("Deutsch"), "Level 9 · Sunrise");
    EXPECT_EQ(levelLine("Español"), "Level 1 · Sunrise");
    press("Español");
    // After the switch the English row keeps its 4 and its episode 2, but both words are now
    // Spanish.
    EXPECT_EQ(levelLine("English"), "Nivel 4 · " + *loc->GetLocalizedTextForTag("txtEpisode2"));
}

TEST_F(Picker, APressSwitchesAtOnceMovesTheCheckMarkAndReadsThatLanguagesProgress) {
    press("Deutsch");
    EXPECT_EQ(loc->getCurrentLanguageCode(), "DE");
    EXPECT_EQ(eng::KeyValueStore::prefs().getString("currentLangCode", ""), "DE");
    EXPECT_TRUE(checked("Deutsch"));
    EXPECT_FALSE(checked("English"));
    // With no game screen set, the play position follows the progress just read, so currentLevel
    // becomes 9 too.
    EXPECT_EQ(ui->currentProgressEpisode, 1);
    EXPECT_EQ(ui->currentProgressLevel, 9);
    EXPECT_EQ(ui->currentLevel, 9);
    EXPECT_TRUE(picker->activeSelf()) << "the picker stays open";
    // The current language again: still checked.
    press("Deutsch");
    EXPECT_TRUE(checked("Deutsch"));

    // Solving German level 9 writes German progress and leaves the English one alone.
    Level solved;
    solved.levelNumber = "9";
    ui->OnLevelCompleted(solved);
    auto& prefs = eng::KeyValueStore::prefs();
    // 9 + 1 = 10 still lies within the ten levels of episode 1. The default of 0 in these reads
    // would expose a missing key.
    EXPECT_EQ(prefs.getInt("currentLevel_DE", 0), 10);
    EXPECT_EQ(prefs.getInt("currentEpisode_EN", 0), 2);
    EXPECT_EQ(prefs.getInt("currentLevel_EN", 0), 4);
}

// Here a game screen exists, unlike in the switch test above: progress moves to German level 9,
// but currentLevel stays 2.
TEST_F(Picker, ASwitchWhileALevelIsPlayedKeepsThatLevelAsThePlayPosition) {
    eng::Object* game = e.createObject("GameScreen");
    ui->gameScreen = game;
    ui->currentEpisode = 1;
    ui->currentLevel = 2;  // a replay
    loc->SetLanguage("DE");
    EXPECT_EQ(ui->currentProgressLevel, 9);
    EXPECT_EQ(ui->currentLevel, 2);
    Level solved;
    // The finished position, 1/2, lies behind the progress, 1/9, so nothing advances.
    ui->OnLevelCompleted(solved);
    EXPECT_EQ(eng::KeyValueStore::prefs().getInt("currentLevel_DE", 0), 9) << "a replay leaves progress";
}

TEST_F(Picker, CloseHidesThePicker) {
    ASSERT_TRUE(eng::ui::InputDispatcher::current()->tap(picker->find("Panel/Close")));
    e.advance(0.5);
    EXPECT_FALSE(picker->activeSelf());
    // The picker was the sole screen shown, so closing it leaves the stack empty.
    EXPECT_EQ(ui->Peek(), "");
}

// --- all solved ---

class AllSolved : public ::testing::Test {
protected:
    // Two episodes of three levels make 2/3 the final position. No canvas or picker is needed,
    // since these tests read just the controller and the store.
    AllSolved() {
        eng::Log::setEcho(false);
        eng::KeyValueStore::prefs().deleteAll();
        eng::KeyValueStore::prefs().setString("currentLangCode", "EN");
        eng::Object* services = e.createObject("Services");
        services->setActive(false);
        services->addComponent<LocalizationManager>();
        ui = services->addComponent<UIController>();
        ui->episodeLevelList = std::make_shared<EpisodeLevelsList>();
        ui->episodeLevelList->episodes = {{1, 3}, {2, 3}};
        services->setActive(true);
        e.step(kFrame);
    }
    ~AllSolved() override { eng::KeyValueStore::prefs().deleteAll(); }
    // Stores an English position and has the controller read it back. The solved flag is left as
    // it is, so a test that wants it set must do so before calling this.
    void at(int episode, int level) {
        auto& prefs = eng::KeyValueStore::prefs();
        prefs.setInt("currentEpisode_EN", episode);
        prefs.setInt("currentLevel_EN", level);
        ui->SetCurrentLevel();
    }
    eng::Engine e;
    UIController* ui = nullptr;
};

// From 2/2 the first completion moves to 2/3 without a flag. The second has no level to move to,
// so the position stays and the flag is stored.
TEST_F(AllSolved, SolvingTheFinalLevelIsStoredBesideAnUnchangedPosition) {
    auto& prefs = eng::KeyValueStore::prefs();
    at(2, 2);
    ui->OnLevelCompleted(Level{});
    EXPECT_FALSE(ui->allLevelsSolved);
    // The default of -1 tells an absent key from a stored 0.
    EXPECT_EQ(prefs.getInt("allLevelsSolved_EN", -1), -1);
    ui->OnLevelCompleted(Level{});
    EXPECT_TRUE(ui->allLevelsSolved);
    EXPECT_EQ(prefs.getInt("allLevelsSolved_EN", 0), 1);
    EXPECT_EQ(prefs.getInt("currentEpisode_EN", 0), 2);
    EXPECT_EQ(prefs.getInt("currentLevel_EN", 0), 3);
    // Read back at the next start; other languages are not finished.
    ui->SetCurrentLevel();
    EXPECT_TRUE(ui->allLevelsSolved);
    EXPECT_FALSE(ui->StoredProgress("DE").allSolved);
    EXPECT_TRUE(ui->StoredProgress("EN").allSolved);
}

TEST_F(AllSolved, LevelsAddedByAnUpdateComeNextAndResetForgetsIt) {
    auto& prefs = eng::KeyValueStore::prefs();
    prefs.setInt("allLevelsSolved_EN", 1);
    at(2, 3);
    EXPECT_TRUE(ui->allLevelsSolved);
    ui->episodeLevelList->episodes = {{1, 3}, {2, 3}, {3, 5}};
    // The stored position is still 2/3, but with the flag set and a third episode present,
    // progress resolves to the start of episode 3. SetCurrentLevel then stores that and drops the
    // flag.
    EXPECT_EQ(ui->StoredProgress("EN").episode, 3);
    ui->SetCurrentLevel();
    EXPECT_FALSE(ui->allLevelsSolved);
    EXPECT_EQ(ui->currentProgressEpisode, 3);
    EXPECT_EQ(ui->currentProgressLevel, 1);
    EXPECT_EQ(prefs.getInt("currentEpisode_EN", 0), 3);
    EXPECT_EQ(prefs.getInt("allLevelsSolved_EN", -1), -1);

    prefs.setInt("allLevelsSolved_EN", 1);
    // 3/5 is the final position of the longer list, so the flag holds again until the reset
    // removes it.
    at(3, 5);
    EXPECT_TRUE(ui->allLevelsSolved);
    ui->ResetProgress();
    EXPECT_FALSE(ui->allLevelsSolved);
    EXPECT_EQ(prefs.getInt("allLevelsSolved_EN", -1), -1);
    EXPECT_EQ(ui->currentProgressEpisode, 1);
}
