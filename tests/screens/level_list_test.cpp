// The level list from its layout file with an episode of 100 levels: the keys move it only while it
// is on top, and rows out of view hide their body but keep their place.
#include <gtest/gtest.h>

#include "app/layout_types.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/ui.h"
#include "foundation/ui_extentions.h"
#include "localization/localization_manager.h"
#include "screens/episode_screen.h"
#include "screens/ui_controller.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Opens the level screen on one episode of 100 levels with progress stored at level 60, so there
// are rows to scroll to in both directions.
class LongLevelList : public ::testing::Test {
protected:
    LongLevelList() {
        eng::Log::setEcho(false);
        auto& prefs = eng::KeyValueStore::prefs();
        prefs.deleteAll();
        prefs.setString("currentLangCode", "EN");
        // Stored before the controller is created, which has its first frame further down and
        // needs the value by then.
        prefs.setInt("currentLevel_EN", 60);
        // A fixed window, so that the length of a page and the rows in view are the same in every
        // run.
        e.setScreenSize({540, 960});
        ws::app::registerLayoutTypes();
        eng::Object* canvas = e.createObject("Canvas");
        canvas->addComponent<eng::ui::Canvas>();
        canvas->addComponent<eng::ui::CanvasScaler>();
        eng::Object* services = e.createObject("Services");
        services->addComponent<LocalizationManager>();
        ui = services->addComponent<UIController>();
        ui->episodeLevelList = std::make_shared<EpisodeLevelsList>();
        ui->episodeLevelList->episodes = {{1, 100}};
        screen = eng::ui::instantiateLayout("Prefabs/UIScreens/LevelScreen", canvas);
        other = e.createObject("Settings", canvas);
        other->setActive(false);
        e.step(kFrame);
        auto episode = std::make_shared<LevelInfo>();
        episode->episodeNumber = 1;
        for (int n = 1; n <= 100; ++n) {
            Level l;
            l.levelNumber = std::to_string(n);
            episode->allLevels.push_back(l);
        }
        UIExtentions::Activate(screen);
        screen->getComponent<LevelScreen>()->PrepareLevelScreen(1, episode);
        // Gives the opening time to settle before a test reads the scroll position.
        e.advance(0.2);
    }
    ~LongLevelList() override { eng::KeyValueStore::prefs().deleteAll(); }

    // Is 0 at the top and grows as the list moves down.
    float offset() { return screen->find("List/Content")->rect.anchoredPosition.y; }
    // Looks at the body's own flag; the row object around it is found by its path whether the body
    // shows or not.
    bool bodyShown(int level) {
        return screen->find("List/Content/Level-" + std::to_string(level) + "/Body")->activeSelf();
    }
    void press(eng::Key k) {
        e.input().pressKey(k);
        e.step(kFrame);
    }

    eng::Engine e;
    eng::ui::UiSystem uiSystem{e};
    UIController* ui = nullptr;
    eng::Object* screen = nullptr;
    eng::Object* other = nullptr;
};

}  // namespace

TEST_F(LongLevelList, OpensAtTheProgressRowWithOnlyRowsNearTheViewShown) {
    // 59 rows of 175 lie above row 60: 175 * 59 + 20 = 10345.
    EXPECT_FLOAT_EQ(offset(), 175.f * 59 + 20);
    EXPECT_TRUE(bodyShown(60));
    EXPECT_FALSE(bodyShown(1));
    EXPECT_FALSE(bodyShown(100));
    // The lock begins right after the progress level: 61 has it, 59 does not.
    EXPECT_TRUE(screen->find("List/Content/Level-61/Body/imgLock")->activeSelf());
    EXPECT_FALSE(screen->find("List/Content/Level-59/Body/imgLock")->activeSelf());
}

TEST_F(LongLevelList, KeysScrollOnlyWhileTheListIsOnTop) {
    // A page is the visible height of the list, measured here so that the test follows the layout
    // file.
    const float page = eng::ui::rectSize(*screen->find("List")).y;
    struct Case {
        eng::Key key;
        float moved;
    };
    // Each move is undone by the next one, so the list stays around row 60, far from both ends,
    // where a move could be cut short.
    for (Case c : {Case{eng::Key::Down, 175}, Case{eng::Key::Up, -175}, Case{eng::Key::PageDown, page},
                   Case{eng::Key::PageUp, -page}}) {
        const float before = offset();
        press(c.key);
        EXPECT_NEAR(offset() - before, c.moved, 0.5f) << static_cast<int>(c.key);
    }
    // A screen above it takes the keys.
    UIExtentions::Activate(other);
    // Read again once the other screen is up, so that only the key press lies between the two
    // values.
    const float before = offset();
    press(eng::Key::PageDown);
    EXPECT_FLOAT_EQ(offset(), before);
}

TEST_F(LongLevelList, ScrollingToTheEndShowsTheLastRowsAndHidesTheFirst) {
    // Twenty pages are enough to reach the last row from row 60, and below to come back to the
    // top. There the offset is exactly 0, so paging does not run past the start.
    for (int i = 0; i < 20; ++i) press(eng::Key::PageDown);
    EXPECT_TRUE(bodyShown(100));
    EXPECT_FALSE(bodyShown(60));
    for (int i = 0; i < 20; ++i) press(eng::Key::PageUp);
    EXPECT_FLOAT_EQ(offset(), 0);
    EXPECT_TRUE(bodyShown(1));
}
