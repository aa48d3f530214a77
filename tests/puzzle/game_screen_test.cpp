// The game screen as the scene builds it, played through the UI dispatcher on a headless engine with
// the shipped episodes (episode 1: level 1 SUN, level 2 CAT in English).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/scene_dialogs.h"
#include "app/scene_game.h"
#include "coins/currency_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/ui.h"
#include "foundation/text.h"
#include "foundation/ui_extentions.h"
#include "levels/level_reader.h"
#include "localization/localization_manager.h"
#include "platform/analytics.h"
#include "puzzle/game_play.h"
#include "puzzle/game_screen_widgets.h"
#include "puzzle/help.h"
#include "puzzle/input_manager.h"
#include "puzzle/puzzle_grid.h"
#include "puzzle/puzzle_keyboard.h"
#include "screens/ui_controller.h"

namespace {

// One frame at 60 Hz. Tests step by it so that queued input is handled and the per-frame input
// lock opens again.
constexpr double kFrame = 1.0 / 60.0;

// Sets up a home screen, the real game screen and the hint dialogs around one controller. Tests
// call Open to get a loaded level, then act with Tap, Spell or key input and look at the widgets,
// the stored preferences and the recorded events.
class GameScreen : public ::testing::Test {
protected:
    GameScreen() {
        eng::Log::setEcho(false);
        auto& prefs = eng::KeyValueStore::prefs();
        // Preferences are shared by the whole process: a saved level or a HelpShown key from
        // another test would change the first deal. The language is then fixed, because the
        // expected answers are the English ones.
        prefs.deleteAll();
        prefs.setString("currentLangCode", "EN");
        GamePlay::thisLevel.reset();
        platform::analytics::clearRecentEvents();
        e.setScreenSize({540, 960});

        canvas = e.createObject("Canvas");
        canvas->addComponent<eng::ui::Canvas>();
        canvas->addComponent<eng::ui::CanvasScaler>();
        home = e.createObject("HomeScreen", canvas);
        home->rect.stretch();
        UIController* ui = e.createObject("UIController")->addComponent<UIController>();
        ui->homeScreen = home;
        InputManager::Instance()->EnableTouch();

        ws::app::buildGameScreen(canvas, {}, &parts);
        dialogs = ws::app::buildHintDialogs(canvas, *ui);
        e.step(kFrame);  // controllers start: the play position is read
    }
    // The level and the preferences are static and outlive the fixture, so they are cleared here.
    // This body runs while the engine member is still alive.
    ~GameScreen() override {
        GamePlay::thisLevel.reset();
        eng::KeyValueStore::prefs().deleteAll();
    }

    // Shows the game screen as the home screen's play button does and waits for the level.
    void Open() {
        UIExtentions::Deactivate(home);
        UIExtentions::Activate(parts.gameScreen);
        // Just past the 0.1 s load delay, so thisLevel is set when Open returns.
        e.advance(0.12);
    }
    // A finger on the object's centre: the top-most widget there takes it.
    bool Tap(eng::Object* o) {
        bool clicked = dispatcher().tapAt(eng::ui::InputDispatcher::screenCenter(*o));
        // An accepted press closes input until the frame ends. Without this step the next Tap
        // would be refused.
        e.step(kFrame);
        return clicked;
    }
    eng::ui::InputDispatcher& dispatcher() { return ui.input(); }
    InputChar* Tile(int i) { return parts.inputPanel->tile(i); }
    AnswerChar* Slot(int i) { return parts.answerPanel->GetAnswerChar(i); }
    std::u32string RowText() {
        std::u32string s;
        for (int i = 0; i < parts.answerPanel->GetAnswerCharCount(); ++i) {
            auto c = Slot(i)->GetCharacter();
            s.push_back(c ? *c : U'_');
        }
        return s;
    }
    // Taps the first available tile of each letter of `word`.
    void Spell(std::u32string_view word) {
        for (char32_t c : word) {
            int found = -1;
            // A used tile still reports its letter, so isEmpty must be checked too; a word with a
            // repeated letter would otherwise pick the same tile twice.
            for (int i = 0; i < parts.inputPanel->poolSize() && found < 0; ++i)
                if (!Tile(i)->isEmpty() && Tile(i)->GetCharacter() == c) found = i;
            // A failed ASSERT leaves this helper but not the calling test, which goes on with its
            // next line.
            ASSERT_GE(found, 0) << "no tile for " << text::Encode(c);
            ASSERT_TRUE(Tap(Tile(found)->object())) << text::Encode(c);
        }
    }
    std::vector<std::string> EventNames() {
        std::vector<std::string> out;
        for (auto& ev : platform::analytics::recentEvents()) out.push_back(ev.name);
        return out;
    }
    // Call it before Open: loading the level reads the key and decides on tutorial and shuffling.
    void SkipTutorial() { eng::KeyValueStore::prefs().setInt("HelpShown", 1); }

    // Declaration order matters: the UI system is built on the engine and has to be destroyed
    // before it.
    eng::Engine e;
    eng::ui::UiSystem ui{e};
    eng::Object* canvas = nullptr;
    eng::Object* home = nullptr;
    ws::app::GameScreenParts parts;
    ws::app::HintDialogs dialogs;
};

}  // namespace

TEST_F(GameScreen, TheLevelLoadsATenthOfASecondAfterTheScreenIsShown) {
    UIExtentions::Activate(parts.gameScreen);
    // Activates the screen without Open to watch the delay: nothing at 0.09 s, loaded by 0.11 s.
    e.advance(0.09);
    EXPECT_FALSE(GamePlay::thisLevel);
    e.advance(0.02);
    ASSERT_TRUE(GamePlay::thisLevel);
    EXPECT_EQ(GamePlay::thisLevel->answer, "SUN");
    EXPECT_EQ(parts.answerPanel->GetAnswerCharCount(), 3);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(parts.puzzleGrid->pictureFrames[static_cast<size_t>(k)]->sprite()) << k;

    // Shown again: loaded again, again 0.1 s later.
    UIExtentions::Deactivate(parts.gameScreen);
    // Dropping the first level makes the second load visible; a stale level would satisfy the
    // check below at once.
    GamePlay::thisLevel.reset();
    UIExtentions::Activate(parts.gameScreen);
    e.advance(0.09);
    EXPECT_FALSE(GamePlay::thisLevel);
    e.advance(0.02);
    EXPECT_TRUE(GamePlay::thisLevel);
}

TEST_F(GameScreen, FirstLevelRunsTheTutorialAndIsSolvedByTaps) {
    Open();
    // Unshuffled deal: the answer lies on the first tiles.
    EXPECT_EQ(Tile(0)->GetCharacter(), U'S');
    EXPECT_EQ(Tile(1)->GetCharacter(), U'U');
    EXPECT_EQ(Tile(2)->GetCharacter(), U'N');
    Help* help = parts.help;
    ASSERT_TRUE(help->object()->activeInHierarchy());
    EXPECT_EQ(parts.gamePlay->helpStep(), 1);
    // A lifted object sits above the overlay and can be tapped. Each step lifts the one object the
    // player has to touch next.
    EXPECT_TRUE(Help::IsLifted(Tile(0)->object()));
    // The whole list is compared, so an additional event or a different order fails too.
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"level_start", "tutorial_begin"}));

    // The overlay covers the pool: only tile 0 takes a finger.
    EXPECT_FALSE(Tap(Tile(5)->object()));
    EXPECT_EQ(RowText(), U"___");
    EXPECT_TRUE(Tap(Tile(0)->object()));
    EXPECT_EQ(RowText(), U"S__");
    EXPECT_EQ(parts.gamePlay->helpStep(), 2);
    EXPECT_FALSE(Help::IsLifted(Tile(0)->object()));
    // The lift moves from the tile to the slot that took its letter.
    EXPECT_TRUE(Help::IsLifted(Slot(0)->object()));
    EXPECT_EQ(help->firstAnswer(), Slot(0)->object());

    // Step 2 -> 3: the letter goes back, the answer's tiles are coloured, the play area uncovered.
    EXPECT_TRUE(Tap(Slot(0)->object()));
    EXPECT_EQ(RowText(), U"___");
    EXPECT_EQ(parts.gamePlay->helpStep(), 3);
    // The key is stored on reaching step 3, not when the overlay closes.
    EXPECT_TRUE(eng::KeyValueStore::prefs().hasKey("HelpShown"));
    auto* label0 = Tile(0)->txtChar.get();
    auto* label5 = Tile(5)->txtChar.get();
    // Tile 0 belongs to the answer and tile 5 is a filler. Comparing the two labels avoids fixing
    // actual colours here.
    EXPECT_NE(label0->color(), label5->color());
    eng::Object* playArea = parts.answerPanel->object()->parent();
    // A lower sibling index is drawn earlier, so the overlay now lies behind the play area and
    // taps reach the tiles.
    EXPECT_LT(help->object()->siblingIndex(), playArea->siblingIndex());

    Spell(U"SUN");
    EXPECT_EQ(RowText(), U"SUN");
    UIController* ui = UIController::Instance();
    EXPECT_EQ(ui->currentLevel, 2);
    // Progress is saved per language, under a key that ends in the language code.
    EXPECT_EQ(eng::KeyValueStore::prefs().getInt("currentLevel_EN"), 2);
    EXPECT_TRUE(parts.levelCompleteScreen->activeInHierarchy());
    auto names = EventNames();
    // Both events are looked up by name because others may lie between them. The iterators are
    // checked against end() before their order is compared.
    auto complete = std::find(names.begin(), names.end(), "tutorial_complete");
    auto end = std::find(names.begin(), names.end(), "level_end");
    ASSERT_NE(complete, names.end());
    ASSERT_NE(end, names.end());
    EXPECT_LT(complete, end);
    // The tutorial colours are gone once its level is solved.
    EXPECT_EQ(label0->color(), label5->color());

    // The overlay closes itself three seconds after the last step.
    e.advance(3.1);
    EXPECT_FALSE(help->object()->activeInHierarchy());

    // Continue loads level 2, now dealt in a shuffled order.
    eng::Object* cont = parts.levelCompleteScreen->find("Card/Continue");
    ASSERT_TRUE(cont);
    EXPECT_TRUE(Tap(cont));
    e.advance(0.4);
    EXPECT_FALSE(parts.levelCompleteScreen->activeInHierarchy());
    ASSERT_TRUE(GamePlay::thisLevel);
    EXPECT_EQ(GamePlay::thisLevel->answer, "CAT");
    // The shuffled order is not predictable, so the test asks only that the answer's letters are
    // somewhere in the pool.
    std::multiset<char32_t> letters;
    for (int i = 0; i < 14; ++i) letters.insert(*Tile(i)->GetCharacter());
    for (char32_t c : std::u32string(U"CAT")) EXPECT_TRUE(letters.count(c)) << text::Encode(c);
    EXPECT_FALSE(help->object()->activeInHierarchy());
}

TEST_F(GameScreen, LeavingBeforeTheLastStepRunsTheTutorialAgain) {
    Open();
    ASSERT_TRUE(Tap(Tile(0)->object()));
    EXPECT_EQ(parts.gamePlay->helpStep(), 2);
    EXPECT_FALSE(eng::KeyValueStore::prefs().hasKey("HelpShown"));
    // Loads again at step 2, with the S still in the row. The deal starts over: step 1,
    // unshuffled, S back on tile 0.
    parts.gamePlay->LoadLevel();  // the next load still finds no key
    EXPECT_EQ(parts.gamePlay->helpStep(), 1);
    EXPECT_EQ(Tile(0)->GetCharacter(), U'S');
}

TEST_F(GameScreen, KeysDuringTheTutorialFollowItsStepsAsFingersDo) {
    Open();
    // Typed text is queued and handled in the next step, so the row changes only after it.
    auto type = [&](const char* letters) {
        e.input().typeText(letters);
        e.step(kFrame);
    };
    // Step 1: only tile 0 is uncovered; the U on tile 1 lies under the overlay.
    type("u");
    EXPECT_EQ(RowText(), U"___");
    type("s");
    EXPECT_EQ(RowText(), U"S__");
    EXPECT_EQ(parts.gamePlay->helpStep(), 2);
    // Step 2: only slot 0 is uncovered; the rest of the word cannot be typed past it.
    type("un");
    EXPECT_EQ(RowText(), U"S__");
    // Backspace does what a tap on the lifted slot would: it takes the S out and moves the
    // tutorial on to step 3.
    e.input().pressKey(eng::Key::Backspace);
    e.step(kFrame);
    EXPECT_EQ(RowText(), U"___");
    EXPECT_EQ(parts.gamePlay->helpStep(), 3);
    EXPECT_TRUE(eng::KeyValueStore::prefs().hasKey("HelpShown"));
    // Step 3 uncovers the play area: the word types through.
    type("sun");
    ASSERT_TRUE(parts.levelCompleteScreen->activeInHierarchy());
    // No slot or tile may stay lifted once the level is solved, or it would still be drawn above
    // its neighbours.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Help::IsLifted(Slot(i)->object())) << i;
    EXPECT_FALSE(Help::IsLifted(Tile(0)->object()));
    e.advance(3.1);
    EXPECT_FALSE(parts.help->object()->activeInHierarchy());
}

TEST_F(GameScreen, GoingHomeAndBackMidTutorialShowsOneStepAgain) {
    Open();
    ASSERT_TRUE(Tap(Tile(0)->object()));
    ASSERT_EQ(parts.gamePlay->helpStep(), 2);
    parts.gamePlay->OnBackButtonPressed();
    // Long enough for the quarter-second way home to finish before the home screen is checked.
    e.advance(0.4);
    ASSERT_TRUE(home->activeInHierarchy());
    Open();
    Help* help = parts.help;
    EXPECT_EQ(parts.gamePlay->helpStep(), 1);
    EXPECT_TRUE(help->helpContent_1->activeSelf());
    // Step 2 was showing when the screen was left, so its content has to be switched off and not
    // just covered by that of step 1.
    EXPECT_FALSE(help->helpContent_2->activeSelf());
    EXPECT_FALSE(help->helpContent_3->activeSelf());
    EXPECT_TRUE(Help::IsLifted(Tile(0)->object()));
    // Slot 0 was lifted in step 2; after the return the lift belongs to tile 0 alone.
    for (int i = 0; i < parts.answerPanel->GetAnswerCharCount(); ++i)
        EXPECT_FALSE(Help::IsLifted(Slot(i)->object())) << i;
    // And it still plays through.
    ASSERT_TRUE(Tap(Tile(0)->object()));
    ASSERT_TRUE(Tap(Slot(0)->object()));
    EXPECT_EQ(parts.gamePlay->helpStep(), 3);
}

TEST_F(GameScreen, AFinishedTutorialStillClosingDoesNotComeBackWithTheScreen) {
    Open();
    ASSERT_TRUE(Tap(Tile(0)->object()));
    ASSERT_TRUE(Tap(Slot(0)->object()));
    ASSERT_TRUE(eng::KeyValueStore::prefs().hasKey("HelpShown"));
    parts.gamePlay->OnBackButtonPressed();
    e.advance(0.4);  // home before the overlay's three seconds are up
    Open();
    // The key was stored at step 3, so the reload skips the tutorial although the old overlay
    // never reached its own closing time.
    EXPECT_FALSE(parts.help->object()->activeInHierarchy());
    EXPECT_FALSE(Help::IsLifted(Tile(0)->object()));
    // With the key stored the pool is shuffled, so the letters are searched for and not taken from
    // tiles 0 to 2.
    Spell(U"SUN");
    EXPECT_EQ(UIController::Instance()->currentLevel, 2);
}

TEST_F(GameScreen, AWrongWordShakesTheRowAndTakingALetterOutResetsIt) {
    SkipTutorial();
    Open();
    Spell(U"NUS");
    // Every Tap steps the engine, so the animator has already entered its state; here the state is
    // read and not the trigger.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Slot(i)->animator->currentState(), "Wrong") << i;
    EXPECT_EQ(EventNames().back(), "icon_error");
    ASSERT_TRUE(Tap(Slot(1)->object()));
    // Taking out one letter resets all three slots, not just the one that was tapped.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Slot(i)->animator->currentState(), "Reset") << i;
    EXPECT_EQ(RowText(), U"N_S");
}

TEST_F(GameScreen, AnAcceptedPressClosesInputForTheRestOfTheFrame) {
    SkipTutorial();
    Open();
    // Two presses in the same frame: the dialog opens once and the second press is refused.
    eng::Vec2 at = eng::ui::InputDispatcher::screenCenter(*parts.hintReveal);
    EXPECT_TRUE(dispatcher().tapAt(at));
    EXPECT_FALSE(dispatcher().tapAt(at));
    EXPECT_FALSE(InputManager::touchAvailable());
    EXPECT_TRUE(dialogs.revealLetter->activeInHierarchy());
    e.step(kFrame);
    EXPECT_TRUE(InputManager::touchAvailable());
    // Yes twice in one frame pays once.
    eng::Vec2 yes = eng::ui::InputDispatcher::screenCenter(*dialogs.revealLetter->find("Panel/Yes"));
    e.advance(0.3);
    EXPECT_TRUE(dispatcher().tapAt(yes));
    EXPECT_FALSE(dispatcher().tapAt(yes));
    // The balance starts at 100 and a reveal costs 50. A second payment would leave 0.
    EXPECT_EQ(CurrencyManager::Instance()->GetCoinBalance(), 50);
    e.advance(0.6);
    // Two of three slots are still empty, so one letter came for the one payment.
    EXPECT_EQ(parts.answerPanel->GetAllEmptyChar().size(), 2u);

    // The same lock guards the picture zoom.
    eng::Object* frame = parts.puzzleGrid->pictureFrames[0]->object()->parent();
    auto* zoom = frame->getComponent<PictureZoom>();
    at = eng::ui::InputDispatcher::screenCenter(*frame);
    EXPECT_TRUE(dispatcher().tapAt(at));
    EXPECT_FALSE(dispatcher().tapAt(at));
    // A tap on a zoomed picture zooms it out again, so a second accepted press would leave this
    // false.
    EXPECT_TRUE(zoom->zoomed());
    e.step(kFrame);
}

TEST_F(GameScreen, HintButtonsRunBothHintsOncePaidFor) {
    SkipTutorial();
    // Added to the starting 100, which gives 1100: enough for every hint bought below.
    CurrencyManager::Instance()->AddCoinBalance(1000);
    Open();
    // Through its dialog: yes pays, the hint comes half a second later.
    auto buy = [&](eng::Object* hint, eng::Object* dialog) {
        ASSERT_TRUE(Tap(hint));
        ASSERT_TRUE(dialog->activeInHierarchy());
        e.advance(0.3);
        ASSERT_TRUE(Tap(dialog->find("Panel/Yes")));
        // Covers the half-second delay between paying and the hint.
        e.advance(0.6);
    };
    buy(parts.hintRemove, dialogs.removeLetters);
    int inPlay = 0;
    for (int i = 0; i < 14; ++i) inPlay += Tile(i)->txtChar->enabled() ? 1 : 0;
    // SUN has three different letters, so three of the 14 labels stay visible.
    EXPECT_EQ(inPlay, 3);
    EXPECT_FALSE(Tap(parts.hintRemove));  // used up until the next level
    // Each reveal fills one empty slot; the third completes the word and solves the level without
    // a tile tap.
    for (int i = 0; i < 3; ++i) buy(parts.hintReveal, dialogs.revealLetter);
    EXPECT_EQ(RowText(), U"SUN");
    EXPECT_EQ(UIController::Instance()->currentLevel, 2);
    // 1100 less 100 for the removal and 150 for three reveals leaves 850.
    EXPECT_EQ(CurrencyManager::Instance()->GetCoinBalance(), 1100 - 100 - 3 * 50);
}

TEST_F(GameScreen, AZoomedPictureZoomsOutWhenTheLevelIsSolved) {
    SkipTutorial();
    Open();
    eng::Object* frame = parts.puzzleGrid->pictureFrames[2]->object()->parent();
    ASSERT_TRUE(Tap(frame));
    auto* zoom = frame->getComponent<PictureZoom>();
    EXPECT_TRUE(zoom->zoomed());
    e.advance(0.3);
    // The zoomed picture covers the grid; a tap on it zooms out.
    EXPECT_EQ(frame->parent()->siblingIndex(), static_cast<int>(frame->parent()->parent()->childCount()) - 1);
    // The tiles can still be tapped while the picture is zoomed, and solving the level is what
    // zooms it out.
    Spell(U"SUN");
    EXPECT_FALSE(zoom->zoomed());
    EXPECT_EQ(frame->getComponent<eng::ui::Animator>()->currentState(), "ZoomOut");
}

TEST_F(GameScreen, KeyboardTypesLettersAndBackspaceTakesTheLastOneOut) {
    SkipTutorial();
    Open();
    // Both letters go in within one step. The lock that refuses a second press in a frame does not
    // hold back typed text.
    e.input().typeText("su");
    e.step(kFrame);
    EXPECT_EQ(RowText(), U"SU_");
    e.input().pressKey(eng::Key::Backspace);
    e.step(kFrame);
    EXPECT_EQ(RowText(), U"S__");
    e.input().typeText("x");  // no tile for it, or a filler: never a crash, at most one letter
    e.step(kFrame);
    // The row is S__ or, if X happens to be a filler, SX_: two empty slots or one.
    EXPECT_LE(parts.answerPanel->GetAllEmptyChar().size(), 2u);
    // Two presses clear either case. If X was never placed, the second finds an empty row and does
    // nothing.
    e.input().pressKey(eng::Key::Backspace);
    e.step(kFrame);
    e.input().pressKey(eng::Key::Backspace);
    e.step(kFrame);
    EXPECT_EQ(RowText(), U"___");
    e.input().typeText("sun");
    e.step(kFrame);
    EXPECT_EQ(UIController::Instance()->currentLevel, 2);
    // The level-complete screen is on top now: typing no longer reaches the pool.
    std::u32string before = RowText();
    e.input().pressKey(eng::Key::Backspace);
    e.step(kFrame);
    // The solved word stays in the row behind the level-complete screen, where Backspace would
    // otherwise take its last letter.
    EXPECT_EQ(RowText(), before);
}

TEST_F(GameScreen, BackReportsTheLevelEndAndShowsHomeAQuarterSecondLater) {
    SkipTutorial();
    Open();
    // Drops the level_start of the load, so that the exact count below covers leaving alone.
    platform::analytics::clearRecentEvents();
    ASSERT_TRUE(Tap(parts.backButton));
    EXPECT_TRUE(Tap(parts.backButton) || true);  // a second press changes nothing
    // The two taps took a frame each, about 0.03 s. With this 0.2 s that makes 0.23 s, short of
    // the quarter second; the next 0.1 s passes it.
    e.advance(0.2);
    EXPECT_TRUE(parts.gameScreen->activeInHierarchy());
    e.advance(0.1);
    EXPECT_FALSE(parts.gameScreen->activeInHierarchy());
    EXPECT_TRUE(home->activeInHierarchy());
    auto events = platform::analytics::recentEvents();
    // Two presses still give one level_end, and its last parameter marks the level as not solved.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "level_end");
    EXPECT_EQ(events[0].params.back(), platform::analytics::Parameter("success", "0"));
}

TEST_F(GameScreen, PicturesAreNeverMissingAFrameWithoutAWarning) {
    eng::LogCapture log;
    // Called directly, with no level loaded. Two pictures for four frames fill the frames from the
    // front; the last one stays without a sprite and a warning is logged.
    parts.puzzleGrid->PreparePuzzleGrid({PictureRef("Pictures/Levels/sun_1"), PictureRef("Pictures/Levels/sun_2")});
    EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "2 of the 4 pictures"));
    EXPECT_TRUE(parts.puzzleGrid->pictureFrames[0]->sprite());
    EXPECT_FALSE(parts.puzzleGrid->pictureFrames[3]->sprite());
}

TEST(FillerAlphabet, AddsEachLanguagesOwnLetters) {
    auto sv = puzzle::FillerAlphabet("SV");
    // The 26 basic letters plus Å, Ä and Ö.
    EXPECT_EQ(sv.size(), 29u);
    EXPECT_NE(std::find(sv.begin(), sv.end(), U'Ö'), sv.end());
    EXPECT_EQ(puzzle::FillerAlphabet("EN").size(), 26u);
    for (const char* code : {"EN", "ES", "FR", "IT", "DE", "SV"}) {
        auto set = puzzle::FillerAlphabet(code);
        // A set drops repeats, so equal sizes prove that no letter is listed twice.
        EXPECT_EQ(std::set<char32_t>(set.begin(), set.end()).size(), set.size()) << code;
        // The pool has 14 tiles, so each language needs at least that many different fillers.
        EXPECT_GE(set.size(), 14u) << code;
    }
}

// Does its own setup in place of the fixture, because the fixture places a live controller before
// the screen is built and here the services have to wake after it.
TEST(GameScreenWiring, BuiltBeforeTheServicesWakeItUsesTheirReaderAndController) {
    eng::Log::setEcho(false);
    eng::KeyValueStore::prefs().deleteAll();
    eng::KeyValueStore::prefs().setString("currentLangCode", "EN");
    eng::Engine e;
    eng::ui::UiSystem ui(e);
    eng::Object* canvas = e.createObject("Canvas");
    canvas->addComponent<eng::ui::Canvas>();
    canvas->addComponent<eng::ui::CanvasScaler>();
    // As the full scene does: services are placed inactive and woken after the screens exist.
    eng::Object* services = e.createObject("Services");
    services->setActive(false);
    auto* controller = services->addComponent<UIController>();
    auto* reader = services->addComponent<LevelReader>();
    ws::app::GameScreenParts parts;
    ws::app::buildGameScreen(canvas, {}, &parts);
    services->setActive(true);
    e.step(kFrame);

    EXPECT_FALSE(services->destroyed());
    // Services the test does not place (language, input lock) may be made on demand; these two not.
    for (const auto& root : e.roots()) {
        // The placed services are expected to hold both components. Any other root holding one
        // would mean that building the screen had made a second instance.
        if (root.get() == services) continue;
        EXPECT_FALSE(root->getComponentInChildren<UIController>(true)) << root->name();
        EXPECT_FALSE(root->getComponentInChildren<LevelReader>(true)) << root->name();
    }
    EXPECT_EQ(UIController::Instance(), controller);
    // The link also runs back: the controller knows the screen although it was inactive while the
    // screen was built.
    EXPECT_EQ(controller->gameScreen, parts.gameScreen);
    EXPECT_TRUE(reader->prepareInputPanel);
    EXPECT_EQ(GamePlay::Instance(), parts.gamePlay);

    // Proves the wiring in use: the woken reader delivers a level and the row is laid out for it.
    UIExtentions::Activate(parts.gameScreen);
    e.advance(0.12);
    ASSERT_TRUE(GamePlay::thisLevel);
    EXPECT_EQ(parts.answerPanel->GetAnswerCharCount(), 3);
    // No fixture destructor runs for this test, so the static level and the preferences are
    // cleared by hand.
    GamePlay::thisLevel.reset();
    eng::KeyValueStore::prefs().deleteAll();
}

TEST_F(GameScreen, AResetOutsideAWrongWordDoesNotCutTheNextShakeShort) {
    SkipTutorial();
    Open();
    // A reset trigger left waiting here would fire as soon as the wrong-word animation starts and
    // end it early.
    Slot(0)->ResetWrongAnswerAnimation();  // nothing wrong yet
    e.step(kFrame);
    Spell(U"NUS");
    // Looks 0.1 s into the shake: a leftover reset would have shown by then.
    e.advance(0.1);
    EXPECT_EQ(Slot(0)->animator->currentState(), "Wrong");
}

TEST_F(GameScreen, APictureZoomedWhenTheScreenWasLeftComesBackUnzoomed) {
    SkipTutorial();
    Open();
    eng::Object* frame = parts.puzzleGrid->pictureFrames[1]->object()->parent();
    ASSERT_TRUE(Tap(frame));
    e.advance(0.3);
    // The zoom has visibly grown, so the return to scale 1 below is a real change.
    EXPECT_GT(frame->rect.localScale.x, 1.5f);
    // Hides the screen directly, in the middle of the zoom, so nothing gets the chance to zoom out
    // first.
    UIExtentions::Deactivate(parts.gameScreen);
    Open();
    EXPECT_FALSE(frame->getComponent<PictureZoom>()->zoomed());
    // Flag and scale must both go back: with the flag alone the picture would stay large, with the
    // scale alone the next tap would zoom out instead of in.
    EXPECT_FLOAT_EQ(frame->rect.localScale.x, 1.f);
    ASSERT_TRUE(Tap(frame));
    EXPECT_TRUE(frame->getComponent<PictureZoom>()->zoomed());
}
