// The settings screen and the message popup from their layout files: the switches mirror the
// profile (toggles made elsewhere included) and a press flips the flag only when the input lock is
// open; the popup shows the texts it is given and each of its buttons closes it; the language button
// says so when the scene has no picker.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/layout_types.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"
#include "foundation/ui_extentions.h"
#include "levels/profile_manager.h"
#include "localization/localization_manager.h"
#include "puzzle/input_manager.h"
#include "screens/common_popup.h"
#include "screens/ui_controller.h"

namespace {

constexpr double kFrame = 1.0 / 60;

class SettingsScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ws::app::registerLayoutTypes();
        eng::KeyValueStore::prefs().deleteAll();
        LocalizationManager::Instance()->SetLanguage("EN");
        InputManager::Instance()->EnableTouch();
        canvas->addComponent<eng::ui::Canvas>();
        ui->settingScreen = eng::ui::instantiateLayout("Prefabs/UIScreens/Settings", canvas);
        ui->commonPopup = eng::ui::instantiateLayout("Prefabs/UIScreens/CommonPopup", canvas);
        ASSERT_NE(ui->settingScreen, nullptr);
        ASSERT_NE(ui->commonPopup, nullptr);
        profile->initProfileStatus();
        step(2);
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) e.step(kFrame);
    }
    eng::ui::Button* button(const std::string& path) {
        eng::Object* o = e.findPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->getComponent<eng::ui::Button>() : nullptr;
    }
    bool active(const std::string& path) {
        eng::Object* o = e.findPath(path);
        return o && o->activeInHierarchy();
    }
    std::string label(const std::string& path) { return e.findPath(path)->getComponent<eng::ui::Label>()->text(); }

    eng::Engine e;
    eng::ui::UiSystem uiSystem{e};
    eng::Object* canvas = e.createObject("Canvas");
    UIController* ui = e.createObject("UIController")->addComponent<UIController>();
    ProfileManager* profile = e.createObject("Profile")->addComponent<ProfileManager>();
};

}  // namespace

TEST_F(SettingsScreen, SwitchesMirrorTheProfileAndFlipOnlyWhenInputIsOpen) {
    struct Case {
        const char* name;
        const char* key;
        bool ProfileManager::*flag;
        // A plain function, not a member-function pointer: GCC 12's UBSan misreads calls through those
        // as misaligned accesses.
        void (*toggle)(ProfileManager&);
    } cases[] = {
        {"Sound", ProfileManager::kSoundKey, &ProfileManager::isSoundEnabled,
         [](ProfileManager& p) { p.ToggleSoundStatus(); }},
        {"Music", ProfileManager::kMusicKey, &ProfileManager::isMusicEnabled,
         [](ProfileManager& p) { p.ToggleMusicStatus(); }},
        {"Notifications", ProfileManager::kNotificationKey, &ProfileManager::isNotificationEnabled,
         [](ProfileManager& p) { p.ToggleNotificationStatus(); }},
    };
    UIExtentions::Activate(ui->settingScreen);
    step(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("Canvas/Settings/Panel/") + c.name;
        EXPECT_TRUE(active(path + "/txtOn"));
        EXPECT_FALSE(active(path + "/txtOff"));
        // A press flips the stored flag and the caption at once.
        ASSERT_TRUE(button(path)->click());
        EXPECT_FALSE(profile->*c.flag);
        EXPECT_EQ(eng::KeyValueStore::prefs().getInt(c.key, 0), 1);
        EXPECT_FALSE(active(path + "/txtOn"));
        EXPECT_TRUE(active(path + "/txtOff"));
        // A second press in the same frame finds the lock closed.
        button(path)->click();
        EXPECT_FALSE(profile->*c.flag);
        step(2);
        // A toggle made elsewhere shows too.
        c.toggle(*profile);
        EXPECT_TRUE(active(path + "/txtOn"));
        EXPECT_FALSE(active(path + "/txtOff"));
    }
    // Hidden, the switches no longer listen; shown again, they read the profile.
    ui->settingScreen->setActive(false);
    profile->ToggleSoundStatus();
    ui->settingScreen->setActive(true);
    EXPECT_TRUE(active("Canvas/Settings/Panel/Sound/txtOff"));
}

TEST_F(SettingsScreen, MessagePopupShowsItsTextsAndEachButtonClosesIt) {
    for (const char* which : {"Yes", "No", "Close"}) {
        SCOPED_TRACE(which);
        ui->ShowMessage("Saved game", "Your progress was restored.");
        step(1);
        EXPECT_EQ(ui->Peek(), "CommonPopup");
        EXPECT_EQ(label("Canvas/CommonPopup/Panel/txtTitle"), "Saved game");
        EXPECT_EQ(label("Canvas/CommonPopup/Panel/txtMessage"), "Your progress was restored.");
        step(20);  // the opening animation and the input lock
        ASSERT_TRUE(button(std::string("Canvas/CommonPopup/Panel/") + which)->click());
        step(20);  // its closing animation
        EXPECT_FALSE(ui->commonPopup->activeSelf());
        EXPECT_EQ(ui->Peek(), "");
    }
}

TEST_F(SettingsScreen, LanguageButtonWithoutAPickerSaysSoAndKeepsTheSettings) {
    const auto logFile = std::filesystem::temp_directory_path() / ("ws_settings_log_" + std::to_string(::getpid()));
    eng::Log::setFile(logFile.string());
    UIExtentions::Activate(ui->settingScreen);
    step(20);
    ASSERT_TRUE(button("Canvas/Settings/Panel/Language")->click());
    step(20);
    eng::Log::setFile("");
    std::ifstream in(logFile);
    std::string log(std::istreambuf_iterator<char>(in), {});
    std::filesystem::remove(logFile);
    EXPECT_NE(log.find("there is no language picker"), std::string::npos) << log;
    EXPECT_EQ(ui->Peek(), "Settings");
}
