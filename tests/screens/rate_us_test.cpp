// The rate-us dialog from its layout file: each number of stars lights the right ones and takes
// the right path on the game clock (store page and rated after 0.5 s for four or five, thanks and
// rated after 1.5 s for fewer), every way out through its buttons loads the next level exactly
// once, and nothing is taken while a rating waits or the input lock is closed.
#include <gtest/gtest.h>

#include <string>

#include "app/layout_types.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"
#include "foundation/ui_extentions.h"
#include "levels/profile_manager.h"
#include "localization/localization_manager.h"
#include "platform/urls.h"
#include "puzzle/input_manager.h"
#include "screens/rate_us.h"
#include "screens/ui_controller.h"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr const char* kStore = "https://store.example/wordsight";

class RateUsDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ws::app::registerLayoutTypes();
        eng::KeyValueStore::prefs().deleteAll();
        LocalizationManager::Instance()->SetLanguage("EN");
        InputManager::Instance()->EnableTouch();
        platform::urls::setRecordOnly(true);
        platform::urls::clearOpened();
        UIController::links = {};
        UIController::links.gameLoadLevel = [this] { ++loads; };
        canvas->addComponent<eng::ui::Canvas>();
        ui->rateUsScreen = eng::ui::instantiateLayout("Prefabs/UIScreens/RateUs", canvas);
        ASSERT_NE(ui->rateUsScreen, nullptr);
        dialog = ui->rateUsScreen->getComponent<RateUs>();
        ASSERT_NE(dialog, nullptr);
        dialog->SetStoreUrl(kStore);
        step(2);
    }
    void TearDown() override { UIController::links = UIController::DefaultLinks(); }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) e.step(kFrame);
    }
    void seconds(double s) { step(static_cast<int>(s * 60 + 0.5)); }
    bool active(const std::string& path) {
        eng::Object* o = e.findPath("Canvas/RateUs/Panel/" + path);
        EXPECT_NE(o, nullptr) << path;
        return o && o->activeInHierarchy();
    }
    bool press(const std::string& path) {
        eng::Object* o = e.findPath("Canvas/RateUs/Panel/" + path);
        auto* b = o ? o->getComponent<eng::ui::Button>() : nullptr;
        EXPECT_NE(b, nullptr) << path;
        return b && b->click();
    }
    // Which stars are lit, as "YYYWW"; a star showing both or neither is '?'.
    std::string stars() {
        std::string s;
        for (int n = 1; n <= 5; ++n) {
            bool y = active("Star" + std::to_string(n) + "/Yellow"), w = active("Star" + std::to_string(n) + "/White");
            s += y && !w ? 'Y' : w && !y ? 'W' : '?';
        }
        return s;
    }
    void show() {
        ui->ShowRateUs();
        step(20);
    }
    int rated() { return eng::KeyValueStore::prefs().getInt(ProfileManager::kRateUsViewedKey, 0); }

    eng::Engine e;
    eng::ui::UiSystem uiSystem{e};
    eng::Object* canvas = e.createObject("Canvas");
    UIController* ui = e.createObject("UIController")->addComponent<UIController>();
    ProfileManager* profile = e.createObject("Profile")->addComponent<ProfileManager>();
    RateUs* dialog = nullptr;
    int loads = 0;
};

}  // namespace

TEST_F(RateUsDialog, EachNumberOfStarsLightsItsStarsAndTakesItsPathOnTheGameClock) {
    struct Case {
        int stars;
        const char* lit;
        bool good;
    } cases[] = {{1, "YWWWW", false}, {2, "YYWWW", false}, {3, "YYYWW", false}, {4, "YYYYW", true}, {5, "YYYYY", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stars);
        eng::KeyValueStore::prefs().deleteAll();
        platform::urls::clearOpened();
        loads = 0;
        show();
        EXPECT_EQ(stars(), "YYYYY") << "every showing starts with all five lit";
        EXPECT_TRUE(active("text1"));
        EXPECT_FALSE(active("text3"));
        ASSERT_TRUE(press("Star" + std::to_string(c.stars)));
        step(1);
        EXPECT_EQ(stars(), c.lit);
        EXPECT_EQ(active("text3"), !c.good);
        EXPECT_EQ(active("text1"), c.good);
        EXPECT_TRUE(dialog->Rating());
        const double wait = c.good ? RateUs::kGoodDelay : RateUs::kBadDelay;
        seconds(wait - 0.05);
        EXPECT_EQ(rated(), 0);
        EXPECT_EQ(loads, 0);
        seconds(0.1);
        EXPECT_EQ(rated(), 1);
        EXPECT_EQ(loads, 1);
        EXPECT_EQ(platform::urls::opened(), c.good ? std::vector<std::string>{kStore} : std::vector<std::string>{});
        step(30);  // the closing animation
        EXPECT_FALSE(ui->rateUsScreen->activeInHierarchy());
        EXPECT_EQ(loads, 1);
    }
}

TEST_F(RateUsDialog, NothingIsTakenWhileARatingWaitsOrTheLockIsClosed) {
    show();
    // The lock is closed for the rest of a frame after an accepted press.
    ASSERT_TRUE(InputManager::Instance()->canInput(0, true));
    press("Star2");
    EXPECT_FALSE(dialog->Rating());
    EXPECT_EQ(stars(), "YYYYY");
    step(1);
    press("Star5");
    step(1);
    // Waiting for the store page: other stars, Later and Close do nothing.
    press("Star1");
    step(1);
    EXPECT_EQ(stars(), "YYYYY");
    press("Close");
    step(1);
    press("Later");
    seconds(1);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(platform::urls::opened().size(), 1u);
}

TEST_F(RateUsDialog, CloseAndLaterLoadTheNextLevelOnceWithoutRating) {
    for (const char* way : {"Close", "Later"}) {
        SCOPED_TRACE(way);
        loads = 0;
        show();
        ASSERT_TRUE(press(way));
        EXPECT_EQ(loads, 1);
        // A second tap during the closing animation would load a level more.
        step(1);
        press("Close");
        step(1);
        press("Later");
        step(30);
        EXPECT_EQ(loads, 1);
        EXPECT_EQ(rated(), 0);
        EXPECT_FALSE(ui->rateUsScreen->activeInHierarchy());
        EXPECT_TRUE(platform::urls::opened().empty());
    }
}

TEST_F(RateUsDialog, TheBackKeysHideLeavesNoRatingAndTheNextShowingAsksAfresh) {
    show();
    press("Star2");
    step(2);
    // The back row only hides it: the waiting rating goes with it, and no level loads.
    UIExtentions::Deactivate(ui->rateUsScreen);
    seconds(2);
    EXPECT_FALSE(ui->rateUsScreen->activeInHierarchy());
    EXPECT_EQ(rated(), 0);
    EXPECT_EQ(loads, 0);
    show();
    EXPECT_EQ(stars(), "YYYYY");
    EXPECT_TRUE(active("text1"));
    EXPECT_TRUE(active("text2"));
    EXPECT_FALSE(active("text3"));
    EXPECT_FALSE(dialog->Rating());
    ASSERT_TRUE(press("Star4"));
    seconds(0.6);
    EXPECT_EQ(rated(), 1);
    EXPECT_EQ(loads, 1);
}
