/*
 * Checks how UIController keeps its stack of shown screens and answers the back key. The fixture
 * makes each screen a bare inactive object under one canvas and puts counters on the static links;
 * a test then shows screens with UIExtentions::Activate, presses Escape and reads the stack, the
 * active flags and the counts. Links, input lock and preferences are shared between tests, so
 * SetUp resets them and TearDown puts the default links back. The last two tests build their own
 * engine: one covers start-up, the other runs the real GamePlay through those default links.
 */
#include <gtest/gtest.h>

#include "engine/assets/resources.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/animator.h"
#include "foundation/ui_extentions.h"
#include "levels/profile_manager.h"
#include "puzzle/input_manager.h"
#include "screens/common_popup.h"
#include "screens/ui_controller.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Every screen of the back table, named as the scene names them, with counters on the links.
class ScreenController : public ::testing::Test {
protected:
    void SetUp() override {
        eng::KeyValueStore::prefs().deleteAll();
        InputManager::Instance()->EnableTouch();
        // Clearing first drops links left from elsewhere. Apart from the two set below, a link
        // stays empty until a test fills it, as the rate-us test does.
        UIController::links = {};
        // The clip is compared when the sound plays, not here, so escClip may be assigned further
        // down.
        UIController::links.playCustomSound = [this](const std::shared_ptr<eng::AudioClip>& clip) {
            EXPECT_EQ(clip, ui->escClip);
            ++sounds;
        };
        UIController::links.gameBackButton = [this] { ++gameBacks; };
        ui->escClip = std::make_shared<eng::AudioClip>();
        ui->UICanvas = canvas;
        ui->homeScreen = make("HomeScreen");
        ui->episodeScreen = make("EpisodeScreen");
        ui->levelScreen = make("LevelScreen");
        ui->gameScreen = make("GameScreen");
        ui->levelCompleteScreen = make("LevelComplete");
        ui->settingScreen = make("Settings");
        ui->quitGameScreen = make("QuitGame");
        ui->resetProgressConfirm = make("ResetProgressConfirmation");
        ui->commonPopup = make("CommonPopup");
        // ShowMessage hands its texts to this component, so the bare object needs it.
        ui->commonPopup->addComponent<CommonPopup>();
        ui->selectLanguageScreen = make("SelectLanguage");
        ui->rateUsScreen = make("RateUs");
        ui->revealLetterPopup = make("RevealCharacterPopup");
        ui->removeLettersPopup = make("RemoveLettersPopup");
        ui->getMoreCoinsPopup = make("GetMoreCoins");
        ui->moreGamesScreen = make("MoreGames");
        ui->privacyPolicyScreen = make("PrivacyPolicy");
        e.step(kFrame);  // first run of the controller
    }
    // The counters capture the fixture, which is about to be destroyed, and the wiring test below
    // depends on the default links.
    void TearDown() override { UIController::links = UIController::DefaultLinks(); }

    // Screens start inactive, so the stack is empty until a test activates one.
    eng::Object* make(const std::string& name) {
        auto* o = e.createObject(name, canvas);
        o->setActive(false);
        return o;
    }
    eng::Object* byName(const std::string& name) { return canvas->find(name); }
    // One back press, then enough frames for the input lock to open again.
    void back() {
        e.input().pressKey(eng::Key::Escape);
        e.step(kFrame);
        e.step(kFrame);
    }

    // The engine comes first because the initialisers below create objects in it. The controller
    // therefore exists before SetUp assigns its screens, and its first frame runs after that.
    eng::Engine e;
    eng::Object* canvas = e.createObject("Canvas");
    UIController* ui = e.createObject("UIController")->addComponent<UIController>();
    int sounds = 0;
    int gameBacks = 0;
};

}  // namespace

// The stack holds plain names, which need not belong to a screen. Popping a missing name changes
// nothing, and popping "A" takes it from beneath "B", so removal is by name and not from the top.
TEST_F(ScreenController, StackKeepsOneOfEachNameInShowingOrder) {
    EXPECT_EQ(ui->Peek(), "");
    ui->Push("A");
    ui->Push("B");
    ui->Push("A");  // present: does not move to the top
    EXPECT_EQ(ui->ScreenStack(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(ui->Peek(), "B");
    EXPECT_EQ(UIController::TopOfStack(), "B");
    ui->Pop("missing");
    ui->Pop("A");
    EXPECT_EQ(ui->ScreenStack(), std::vector<std::string>{"B"});
    ui->Pop("B");
    EXPECT_EQ(ui->Peek(), "");
}

TEST_F(ScreenController, BackTableRows) {
    // The fields say whether back plays the escape clip and whether it hides the screen.
    // EpisodeScreen and CommonPopup close silently, and LevelComplete ignores back altogether.
    // HomeScreen and GameScreen react differently and have their own tests.
    struct Row {
        const char* screen;
        bool sound;
        bool hides;
    } rows[] = {
        {"EpisodeScreen", false, true},
        {"LevelScreen", true, true},
        {"Settings", true, true},
        {"QuitGame", true, true},
        {"ResetProgressConfirmation", true, true},
        {"CommonPopup", false, true},
        {"SelectLanguage", true, true},
        {"RateUs", true, true},
        {"RevealCharacterPopup", true, true},
        {"RemoveLettersPopup", true, true},
        {"GetMoreCoins", true, true},
        {"MoreGames", true, true},
        {"PrivacyPolicy", true, true},
        {"LevelComplete", false, false},
    };
    // Home lies beneath each row, so a screen that hides must uncover "HomeScreen" on the stack.
    UIExtentions::Activate(ui->homeScreen);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.screen);
        sounds = 0;
        eng::Object* s = byName(row.screen);
        UIExtentions::Activate(s);
        back();
        EXPECT_EQ(sounds, row.sound ? 1 : 0);
        EXPECT_EQ(s->activeSelf(), !row.hides);
        EXPECT_EQ(ui->Peek(), row.hides ? "HomeScreen" : row.screen);
        // A screen that ignored back is still on the stack and is taken off here, which keeps the
        // rows independent of their order.
        if (!row.hides) UIExtentions::Deactivate(s);
    }
    EXPECT_EQ(gameBacks, 0);
}

// The dialog opens over home, which stays active. Each of the two presses plays the clip once.
TEST_F(ScreenController, BackOnHomeShowsQuitDialogAndBackAgainHidesIt) {
    UIExtentions::Activate(ui->homeScreen);
    back();
    EXPECT_TRUE(ui->quitGameScreen->activeSelf());
    EXPECT_TRUE(ui->homeScreen->activeSelf());
    EXPECT_EQ(ui->Peek(), "QuitGame");
    back();
    EXPECT_FALSE(ui->quitGameScreen->activeSelf());
    EXPECT_EQ(ui->Peek(), "HomeScreen");
    EXPECT_EQ(sounds, 2);
}

// The controller plays the clip and calls the link, but leaves hiding the screen to the game.
TEST_F(ScreenController, BackOnGameScreenHandsOverToTheGame) {
    UIExtentions::Activate(ui->gameScreen);
    back();
    EXPECT_EQ(gameBacks, 1);
    EXPECT_EQ(sounds, 1);
    EXPECT_TRUE(ui->gameScreen->activeSelf());  // the game animates itself out
}

TEST_F(ScreenController, BackWithEmptyStackOrClosedLockDoesNothingAndIsNotRemembered) {
    back();
    EXPECT_EQ(sounds, 0);
    EXPECT_EQ(ui->Peek(), "");

    UIExtentions::Activate(ui->settingScreen);
    InputManager::Instance()->DisableTouch();
    back();
    InputManager::Instance()->EnableTouch();
    // These frames run with the lock open and no new key, so a press kept from the locked time
    // would show up here by closing the settings.
    e.stepFrames(3);
    EXPECT_TRUE(ui->settingScreen->activeSelf());
    EXPECT_EQ(sounds, 0);
}

TEST_F(ScreenController, SecondBackInTheSameFrameAsAnAcceptedTapIsRefused) {
    UIExtentions::Activate(ui->settingScreen);
    // A true result means the lock was open and is now taken for this frame. The first back() is
    // refused in that frame, its second step reopens the lock, and the next back() gets through.
    ASSERT_TRUE(InputManager::Instance()->canInput(0, true));  // a button took this frame
    back();
    EXPECT_TRUE(ui->settingScreen->activeSelf());
    back();
    EXPECT_FALSE(ui->settingScreen->activeSelf());
}

TEST_F(ScreenController, ClosingScreenStaysOnTopAndAnswersBackAgain) {
    // The bare screens hide at once; a "Close" state of 0.3 seconds makes hiding take time, so the
    // moments in between can be tested.
    auto* a = ui->settingScreen->addComponent<eng::ui::Animator>();
    auto close = std::make_shared<eng::ui::AnimationClip>();
    close->name = "Close";
    close->duration = 0.3f;
    a->addState("Close", close);
    UIExtentions::Activate(ui->homeScreen);
    UIExtentions::Activate(ui->settingScreen);
    back();
    EXPECT_EQ(ui->Peek(), "Settings");
    // Two back() calls are four frames, about 0.07 seconds, well within the 0.3 of the clip. The
    // screen is still on top, so the clip sounds a second time.
    back();  // the same row again, still within the closing time
    EXPECT_EQ(sounds, 2);
    e.advance(0.3);
    EXPECT_FALSE(ui->settingScreen->activeSelf());
    EXPECT_EQ(ui->Peek(), "HomeScreen");
}

TEST_F(ScreenController, SpawnUIScreenCopiesTheTemplateUnderTheCanvas) {
    eng::LogCapture log;
    EXPECT_EQ(ui->SpawnUIScreen("NoSuchScreen"), nullptr);
    EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "Prefabs/UIScreens/NoSuchScreen"));
    EXPECT_EQ(ui->Peek(), "");

    // Name, position, scale and size all differ from what a spawned screen should have, so each
    // reset shows: scale 2 becomes 1, and the offset and size become 0.
    auto tmpl = eng::Object::makeTemplate("Template");
    tmpl->rect.anchoredPosition = {30, 40};
    tmpl->rect.localScale = {2, 2};
    tmpl->rect.sizeDelta = {100, 100};
    // Ownership of the template passes to the registry, so tmpl must not be used after this.
    eng::Resources::registerTemplate("Prefabs/UIScreens/Toast", std::move(tmpl));
    eng::Object* s = ui->SpawnUIScreen("Toast");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name(), "Toast");
    EXPECT_EQ(s->parent(), canvas);
    EXPECT_TRUE(s->activeInHierarchy());
    EXPECT_EQ(s->rect.anchoredPosition, eng::Vec2(0, 0));
    EXPECT_EQ(s->rect.localScale, eng::Vec2(1, 1));
    EXPECT_EQ(s->rect.sizeDelta, eng::Vec2(0, 0));
    EXPECT_EQ(ui->Peek(), "Toast");
    // The registry is static, and without this "Toast" would remain registered for later tests.
    eng::Resources::clearTemplates();
}

TEST_F(ScreenController, QuitGameEndsTheGameHalfASecondLater) {
    int toBack = 0;
    e.onMoveToBack = [&] { ++toBack; };
    UIExtentions::Activate(ui->homeScreen);
    ui->QuitGame();
    // 0.49 and then 0.51 seconds in total bracket the half-second delay.
    e.advance(0.49);
    EXPECT_FALSE(e.exitRequested());
    e.advance(0.02);
    EXPECT_TRUE(e.exitRequested());
    // The desktop game ends instead of going to the background.
    EXPECT_EQ(toBack, 0);
}

// The texts are read from the component's fields, as these bare screens have no labels.
TEST_F(ScreenController, ShowMessageOpensThePopupWithTheTexts) {
    ui->ShowMessage("Title", "Body");
    EXPECT_EQ(ui->Peek(), "CommonPopup");
    auto* popup = ui->commonPopup->getComponent<CommonPopup>();
    EXPECT_EQ(popup->title, "Title");
    EXPECT_EQ(popup->message, "Body");
}

TEST_F(ScreenController, CloseRateUsRecordsTheRatingAndLoadsTheNextLevel) {
    std::vector<std::string> calls;
    UIController::links.clearAnswerPanel = [&] { calls.push_back("clear"); };
    UIController::links.gameLoadLevel = [&] { calls.push_back("load"); };
    // The unrated pass has to come first, because the 1 stored by the rated pass would stay in the
    // preferences. Both passes clear the answer panel before loading the level.
    for (bool rated : {false, true}) {
        ui->ShowRateUs();
        EXPECT_EQ(ui->Peek(), "RateUs");
        ui->CloseRateUs(rated);
        EXPECT_FALSE(ui->rateUsScreen->activeSelf());
        EXPECT_EQ(eng::KeyValueStore::prefs().getInt("rateUsViewed", 0), rated ? 1 : 0);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"clear", "load", "clear", "load"}));
}

TEST(ScreenControllerStart, AspectIsAnnouncedAndFrameRateSet) {
    eng::KeyValueStore::prefs().deleteAll();
    eng::Engine e;
    e.setScreenSize({1080, 2400});
    // Starting from 30 makes the change to 60 visible; it is checked after the first frame.
    e.setTargetFrameRate(30);
    std::vector<float> heard;
    // The listener is added before the controller is created, because the aspect is announced
    // while the component is being added, before any frame runs. It is height over width: 2400 /
    // 1080 is about 2.22.
    auto token = UIController::OnScreenAsectDetected.add([&](float a) { heard.push_back(a); });
    auto* ui = e.createObject("UIController")->addComponent<UIController>();
    EXPECT_FLOAT_EQ(ui->screenAspect, 2400.f / 1080.f);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_FLOAT_EQ(heard[0], 2400.f / 1080.f);
    e.step(kFrame);
    EXPECT_EQ(e.targetFrameRate(), 60);
    // The event is static and the listener refers to a local vector, so it must be removed before
    // the test returns.
    UIController::OnScreenAsectDetected.remove(token);
}

#include "puzzle/game_play.h"

// The real gameplay controller on the game screen, reached through the default links.
TEST(ScreenControllerWiring, BackOnTheGameScreenReturnsHomeThroughTheGame) {
    eng::KeyValueStore::prefs().deleteAll();
    eng::Engine e;
    InputManager::Instance()->EnableTouch();
    auto* canvas = e.createObject("Canvas");
    auto* ui = e.createObject("UIController")->addComponent<UIController>();
    ui->homeScreen = e.createObject("HomeScreen", canvas);
    ui->gameScreen = e.createObject("GameScreen", canvas);
    ui->gameScreen->setActive(false);
    ui->gameScreen->addComponent<GamePlay>();
    e.step(kFrame);
    UIExtentions::Activate(ui->homeScreen);
    // Home is hidden before the game is shown, so finding it on top at the end means that leaving
    // the game showed it again.
    UIExtentions::Deactivate(ui->homeScreen);
    UIExtentions::Activate(ui->gameScreen);
    e.advance(0.2);
    e.input().pressKey(eng::Key::Escape);
    e.step(kFrame);
    // With the frame of the key press this is about 0.22 seconds, when the game is still animating
    // out. The next 0.1 brings it to about 0.32, when it has gone.
    e.advance(0.2);
    EXPECT_EQ(ui->Peek(), "GameScreen");  // the game animates out first
    e.advance(0.1);
    EXPECT_EQ(ui->Peek(), "HomeScreen");
    EXPECT_FALSE(ui->gameScreen->activeSelf());
}
