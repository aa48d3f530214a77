/*
 * Checks how progress through the episodes and the profile switches are kept in the preferences. A
 * controller reads the stored position of the current language on its first frame, fits it to the
 * episode list, and moves on from there when a level is solved. The play position and the furthest
 * progress are separate pairs of numbers, and many of the tests are about when they differ. The
 * preferences, the controller's links and the win counter are shared between tests, so the
 * fixtures reset them. Values that a test wants found at start must be stored before the component
 * is created.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/store/key_value_store.h"
#include "levels/episode_levels_list.h"
#include "levels/profile_manager.h"
#include "localization/localization_manager.h"
#include "screens/ui_controller.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Each EpisodeData is written as its episode number and its level count, so {3, 25} is episode 3
// with 25 levels.
std::shared_ptr<EpisodeLevelsList> listOf(std::vector<EpisodeData> eps) {
    auto l = std::make_shared<EpisodeLevelsList>();
    l->episodes = std::move(eps);
    return l;
}

eng::KeyValueStore& prefs() { return eng::KeyValueStore::prefs(); }

class Progress : public ::testing::Test {
protected:
    void SetUp() override {
        prefs().deleteAll();
        UIController::links = {};
        // The win counter is a static member and would otherwise carry over from an earlier test.
        ProfileManager::levelsWon = 0;
    }
    void TearDown() override { UIController::links = UIController::DefaultLinks(); }

    // A controller on a given episode list, after its first run.
    UIController* controller(std::vector<EpisodeData> eps) {
        auto* ui = e.createObject("UIController")->addComponent<UIController>();
        // The list has to be there before the step, because the stored position is checked against
        // it during that first frame.
        ui->episodeLevelList = listOf(std::move(eps));
        e.step(kFrame);
        return ui;
    }
    // The controller reacts to the switch by itself, so the tests make no further call on it.
    void language(const std::string& code) { LocalizationManager::Instance()->SetLanguage(code); }

    eng::Engine e;
};

}  // namespace

TEST(EpisodeList, PositionsAndCounts) {
    auto l = listOf({{1, 20}, {2, 20}, {3, 25}});
    // The arguments are level, then episode. Level 5 of episode 3 gives 20 + 20 + 5 = 45, with the
    // level itself counted in.
    EXPECT_EQ(l->GetCompletedLevels(5, 3), 45);
    EXPECT_EQ(l->GetCompletedLevels(1, 1), 1);
    EXPECT_EQ(l->GetLevels(3), 25);
    // An unknown episode number gives -1, which callers can tell from an episode that has zero
    // levels.
    EXPECT_EQ(l->GetLevels(4), -1);
    EXPECT_EQ(l->totalEpisodes(), 3);
    // With episode 2 listed twice, the running count adds both entries, 5 + 10 + 10 + 1 = 26,
    // while GetLevels reports the size of a single entry.
    auto twice = listOf({{1, 5}, {2, 10}, {2, 10}});
    EXPECT_EQ(twice->GetCompletedLevels(1, 3), 26);
    EXPECT_EQ(twice->GetLevels(2), 10);
}

// The level count may be stored as levelsCount or levelsNumber, and the name may be missing. An
// episode list that is not an array, or an episode without a count, makes Parse throw.
TEST(EpisodeList, ReadsTheShippedFormat) {
    auto l = EpisodeLevelsList::Parse(nlohmann::json::parse(
        R"({"episodes":[{"episodeNumber":1,"episodeName":"Sunrise","levelsCount":20},{"episodeNumber":2,"levelsNumber":7}]})"));
    ASSERT_EQ(l->totalEpisodes(), 2);
    EXPECT_EQ(l->GetLevels(1), 20);
    EXPECT_EQ(l->GetLevels(2), 7);
    EXPECT_THROW(EpisodeLevelsList::Parse(nlohmann::json::parse(R"({"episodes":{}})")), std::exception);
    EXPECT_THROW(EpisodeLevelsList::Parse(nlohmann::json::parse(R"({"episodes":[{"episodeNumber":1}]})")),
                 std::exception);
}

// No keys are stored, so both positions fall back to episode 1, level 1. The running totals start
// at 1 as well, since they include the current level.
TEST_F(Progress, FirstRunStartsAtTheFirstLevel) {
    auto* ui = controller({{1, 20}, {2, 20}});
    EXPECT_EQ(ui->currentProgressEpisode, 1);
    EXPECT_EQ(ui->currentProgressLevel, 1);
    EXPECT_EQ(ui->currentEpisode, 1);
    EXPECT_EQ(ui->currentLevel, 1);
    EXPECT_EQ(ui->currentPlayingLevel, 1);
    EXPECT_EQ(ui->totalPlayedLevel, 1);
}

TEST_F(Progress, StartResumesTheStoredPositionWithRealEpisodeSizes) {
    prefs().setInt("currentEpisode_EN", 3);
    prefs().setInt("currentLevel_EN", 5);
    auto* ui = controller({{1, 20}, {2, 20}, {3, 25}});
    EXPECT_EQ(ui->currentEpisode, 3);
    EXPECT_EQ(ui->currentLevel, 5);
    // 20 + 20 levels of the earlier episodes plus 5. The sum uses the size of each episode, so the
    // stored position alone is not enough to compute it.
    EXPECT_EQ(ui->currentPlayingLevel, 45);
    EXPECT_EQ(ui->totalPlayedLevel, 45);
}

// Too high an episode ends at the last playable level, too low a one at the very first, whatever
// level was stored with it. Inside a known episode just the level is limited: 2/21 becomes 2/20
// and 2/-7 becomes 2/1. Episode 5 falls in the gap between 3 and 6 and goes back to the end of
// episode 3.
TEST_F(Progress, SavedProgressOutsideTheContentPlaysTheNearestLevelAndIsNotWrittenBack) {
    struct Case {
        const char* what;
        int episode, level;          // stored
        int playEpisode, playLevel;  // played
    } cases[] = {
        {"an episode the content no longer has", 99, 5, 3, 25},
        {"episode zero", 0, 4, 1, 1},
        {"a negative episode", -3, 4, 1, 1},
        {"a negative level", 2, -7, 2, 1},
        {"level zero", 2, 0, 2, 1},
        {"the largest int as level", 1, 2147483647, 1, 20},
        {"the largest int as episode", 2147483647, 1, 3, 25},
        {"one past the episode's last level", 2, 21, 2, 20},
        {"a gap in the numbering", 5, 3, 3, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prefs().setInt("currentEpisode_EN", c.episode);
        prefs().setInt("currentLevel_EN", c.level);
        eng::LogCapture log;
        // Episode 6 has no levels, so it must never be chosen, although it has the highest number
        // in the list.
        UIController* ui = controller({{1, 20}, {2, 20}, {3, 25}, {6, 0}});
        EXPECT_EQ(ui->currentProgressEpisode, c.playEpisode);
        EXPECT_EQ(ui->currentProgressLevel, c.playLevel);
        EXPECT_EQ(ui->currentEpisode, c.playEpisode);
        EXPECT_EQ(ui->currentLevel, c.playLevel);
        EXPECT_EQ(ui->currentPlayingLevel, ui->episodeLevelList->GetCompletedLevels(c.playLevel, c.playEpisode));
        // The warning quotes the stored values and not the corrected ones, so the log shows what
        // was found.
        EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "points at episode " + std::to_string(c.episode) + ", level " +
                                                             std::to_string(c.level)));
        // Nothing is written until a level is solved.
        EXPECT_EQ(prefs().getInt("currentEpisode_EN"), c.episode);
        EXPECT_EQ(prefs().getInt("currentLevel_EN"), c.level);
        // The engine lives on through the loop, so the old controller must be gone before the next
        // case creates its own.
        eng::destroy(ui->object());
        e.step(kFrame);
    }
}

// The stored -7 is played as level 1, and solving that stores 2. Counting on from the raw value
// would have stored -6.
TEST_F(Progress, ASolvedLevelAfterClampingSavesAPlayablePosition) {
    prefs().setInt("currentEpisode_EN", 1);
    prefs().setInt("currentLevel_EN", -7);
    UIController* ui = controller({{1, 20}, {2, 20}});
    ui->OnLevelCompleted(Level{});
    EXPECT_EQ(prefs().getInt("currentEpisode_EN"), 1);
    EXPECT_EQ(prefs().getInt("currentLevel_EN"), 2);
}

// 3/25 is the very last level of the list, so this also checks that the upper limit is inclusive.
TEST_F(Progress, ProgressInsideTheContentIsTakenAsItIsWithoutANotice) {
    prefs().setInt("currentEpisode_EN", 3);
    prefs().setInt("currentLevel_EN", 25);
    eng::LogCapture log;
    UIController* ui = controller({{1, 20}, {2, 20}, {3, 25}});
    EXPECT_EQ(ui->currentProgressEpisode, 3);
    EXPECT_EQ(ui->currentProgressLevel, 25);
    EXPECT_EQ(log.count(eng::LogLevel::Warning), 0u);
}

// Solving a level moves the play position by one, across the episode border if needed, while the
// stored progress never moves back. Replaying 1/3 with progress at 1/10 leads to 1/4 and keeps
// 1/10 stored. After 2/20, the end of the list, the position stays where it is, and so does 3/2
// when the list has no episode 3.
TEST_F(Progress, SolvingALevelTable) {
    struct Case {
        const char* what;
        std::vector<EpisodeData> eps;
        int progressEpisode, progressLevel;  // stored before
        int episode, level;                  // the level solved
        int nextEpisode, nextLevel;          // play position after
        int savedEpisode, savedLevel;        // stored after
    } cases[] = {
        {"next level of the furthest episode", {{1, 20}, {2, 20}}, 1, 5, 1, 5, 1, 6, 1, 6},
        {"last level of an episode", {{1, 20}, {2, 20}}, 1, 20, 1, 20, 2, 1, 2, 1},
        {"into a shorter episode", {{1, 20}, {2, 10}, {3, 10}}, 1, 20, 1, 20, 2, 1, 2, 1},
        {"on in the shorter episode", {{1, 20}, {2, 10}, {3, 10}}, 2, 1, 2, 1, 2, 2, 2, 2},
        {"into a longer episode", {{1, 10}, {2, 20}}, 1, 10, 1, 10, 2, 1, 2, 1},
        {"last level of the last episode", {{1, 20}, {2, 20}}, 2, 20, 2, 20, 2, 20, 2, 20},
        {"replay behind the progress", {{1, 20}, {2, 20}}, 1, 10, 1, 3, 1, 4, 1, 10},
        {"replay of an earlier episode's last level", {{1, 20}, {2, 20}}, 2, 5, 1, 20, 2, 1, 2, 5},
        {"episode not in the list", {{1, 20}}, 3, 2, 3, 2, 3, 2, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh engine for each case, so no controller from the previous row is still around.
        eng::Engine local;
        prefs().deleteAll();
        prefs().setInt("currentEpisode_EN", c.progressEpisode);
        prefs().setInt("currentLevel_EN", c.progressLevel);
        auto* ui = local.createObject("UIController")->addComponent<UIController>();
        ui->episodeLevelList = listOf(c.eps);
        local.step(kFrame);
        // Set by hand after the first frame, because start-up puts the play position on the stored
        // progress and the replay rows need the two to differ.
        ui->currentEpisode = c.episode;
        ui->currentLevel = c.level;
        ui->OnLevelCompleted(Level{});
        EXPECT_EQ(ui->currentEpisode, c.nextEpisode);
        EXPECT_EQ(ui->currentLevel, c.nextLevel);
        EXPECT_EQ(ui->currentProgressEpisode, c.savedEpisode);
        EXPECT_EQ(ui->currentProgressLevel, c.savedLevel);
        // Worked out on a new list, for example 20 + 1 = 21 after the step from 1/20 to 2/1.
        EXPECT_EQ(ui->currentPlayingLevel, listOf(c.eps)->GetCompletedLevels(c.nextLevel, c.nextEpisode));
        // The default of -1 makes a key that was never written fail the check.
        EXPECT_EQ(prefs().getInt("currentEpisode_EN", -1), c.savedEpisode);
        EXPECT_EQ(prefs().getInt("currentLevel_EN", -1), c.savedLevel);
    }
}

TEST_F(Progress, ProgressSurvivesARestartAfterAShorterEpisode) {
    auto* ui = controller({{1, 20}, {2, 10}, {3, 10}});
    // Sets progress and play position together, so the controller behaves as if the player had
    // really got this far.
    ui->currentEpisode = ui->currentProgressEpisode = 1;
    ui->currentLevel = ui->currentProgressLevel = 20;
    for (int i = 0; i < 4; ++i) ui->OnLevelCompleted(Level{});  // ep 1 level 20, then ep 2 levels 1-3
    // 1/20 leads to 2/1, and three more solved levels lead to 2/4. Episode 2 has ten levels, fewer
    // than the 20 just reached in episode 1, so levels must be compared together with their
    // episode.
    EXPECT_EQ(ui->currentEpisode, 2);
    EXPECT_EQ(ui->currentLevel, 4);
    // The old run ends before the new one starts, as a process would.
    eng::destroy(ui->object());
    e.step(kFrame);
    // The second engine plays the part of the new process; the preferences are what links the two
    // runs.
    eng::Engine restart;
    auto* again = restart.createObject("UIController")->addComponent<UIController>();
    again->episodeLevelList = listOf({{1, 20}, {2, 10}, {3, 10}});
    restart.step(kFrame);
    EXPECT_EQ(again->currentEpisode, 2);
    EXPECT_EQ(again->currentLevel, 4);
    // 20 levels of episode 1 plus 4.
    EXPECT_EQ(again->currentPlayingLevel, 24);
}

TEST_F(Progress, CompletingShowsTheScreenLogoAndSound) {
    auto* ui = controller({{1, 20}});
    ui->levelCompleteScreen = e.createObject("LevelComplete");
    ui->levelCompleteScreen->setActive(false);
    std::vector<std::string> calls;
    // Both links write to the same list, so the last check covers their order too: the logo is set
    // before the sound plays. They hold references to locals of this test, and TearDown replaces
    // them.
    UIController::links.setLevelCompleteLogo = [&](const PictureRef& logo) { calls.push_back("logo " + logo.path); };
    UIController::links.playLevelUpSound = [&] { calls.push_back("sound"); };
    Level lvl;
    lvl.logo = PictureRef("Pictures/Levels/cat_logo");
    ui->OnLevelCompleted(lvl);
    EXPECT_TRUE(ui->levelCompleteScreen->activeSelf());
    // The completed screen is also the one on top for the controller, named after its object.
    EXPECT_EQ(ui->Peek(), "LevelComplete");
    EXPECT_EQ(calls, (std::vector<std::string>{"logo Pictures/Levels/cat_logo", "sound"}));
}

TEST_F(Progress, KeysFollowTheCurrentLanguage) {
    auto* ui = controller({{1, 20}, {2, 20}});
    ui->OnLevelCompleted(Level{});  // EN: level 2
    ui->OnLevelCompleted(Level{});  // EN: level 3
    language("ES");
    // A switch reads the new language's own position: carrying English level 3 over would write it
    // over Spanish progress at the next solved level.
    EXPECT_EQ(ui->currentLevel, 1);
    ui->OnLevelCompleted(Level{});
    EXPECT_EQ(prefs().getInt("currentLevel_EN", -1), 3);
    EXPECT_EQ(prefs().getInt("currentLevel_ES", -1), 2);
    EXPECT_EQ(prefs().getInt("currentEpisode_ES", -1), 1);

    language("SV");  // a language without keys starts at the beginning
    EXPECT_EQ(ui->currentLevel, 1);
    language("EN");
    // Two solved levels took English from 1 to 3. The steps through Spanish and Swedish must not
    // have touched that.
    EXPECT_EQ(ui->currentLevel, 3);
    // Reading the stored position again changes nothing when it is already current.
    ui->SetCurrentLevel();
    EXPECT_EQ(ui->currentLevel, 3);
}

TEST_F(Progress, ResetForgetsOnlyTheCurrentLanguageAndTheTutorialFlag) {
    prefs().setInt("currentEpisode_EN", 2);
    prefs().setInt("currentLevel_EN", 7);
    prefs().setInt("currentEpisode_DE", 1);
    prefs().setInt("currentLevel_DE", 9);
    prefs().setInt("HelpShown", 1);
    prefs().setInt("coinBalance", 300);
    prefs().setInt("rateUsViewed", 1);
    auto* ui = controller({{1, 20}, {2, 20}});
    // The switch makes German the language that gets reset; the controller had started in English.
    language("DE");
    ui->ResetProgress();
    EXPECT_EQ(ui->currentEpisode, 1);
    EXPECT_EQ(ui->currentLevel, 1);
    EXPECT_EQ(ui->currentProgressLevel, 1);
    EXPECT_EQ(ui->currentPlayingLevel, 1);
    // The keys are removed, not set to 1, so German is again a language that was never played. The
    // English level, the coins and the rating flag stay.
    EXPECT_FALSE(prefs().hasKey("currentEpisode_DE"));
    EXPECT_FALSE(prefs().hasKey("currentLevel_DE"));
    EXPECT_FALSE(prefs().hasKey("HelpShown"));
    EXPECT_EQ(prefs().getInt("currentLevel_EN"), 7);
    EXPECT_EQ(prefs().getInt("coinBalance"), 300);
    EXPECT_EQ(prefs().getInt("rateUsViewed"), 1);
}

TEST_F(Progress, LoadSelectedLevelMovesOnlyThePlayPosition) {
    prefs().setInt("currentEpisode_EN", 2);
    prefs().setInt("currentLevel_EN", 4);
    auto* ui = controller({{1, 20}, {2, 15}});
    int loads = 0;
    UIController::links.gameLoadLevel = [&] { ++loads; };
    // Picks a level behind the progress, which stands at 2/4. The play position moves and the game
    // is told once to load, but nothing is stored.
    ui->LoadSelectedLevel(1, 7);
    EXPECT_EQ(ui->currentEpisode, 1);
    EXPECT_EQ(ui->currentLevel, 7);
    EXPECT_EQ(ui->currentPlayingLevel, 7);
    EXPECT_EQ(ui->currentProgressEpisode, 2);
    EXPECT_EQ(ui->currentProgressLevel, 4);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(prefs().getInt("currentLevel_EN"), 4);
    // 20 is the size of episode 1, the one now played; the progress episode has 15.
    EXPECT_EQ(ui->levelsPerEpisode(), 20);
}

// --- profile ---

class Profile : public ::testing::Test {
protected:
    void SetUp() override {
        prefs().deleteAll();
        ProfileManager::levelsWon = 0;
        // Subscribed before a profile exists, so announcements made during its start are recorded
        // too.
        tokens[0] = ProfileManager::OnSoundStatusChangedEvent.add([this](bool v) { heard.push_back({"sound", v}); });
        tokens[1] = ProfileManager::OnMusicStatusChangedEvent.add([this](bool v) { heard.push_back({"music", v}); });
        tokens[2] = ProfileManager::OnNotificationStatusChangedEvent.add([this](bool v) {
            heard.push_back({"notification", v});
        });
    }
    void TearDown() override {
        // The events are static and the handlers hold a pointer to this fixture, so they must be
        // removed before it is destroyed.
        ProfileManager::OnSoundStatusChangedEvent.remove(tokens[0]);
        ProfileManager::OnMusicStatusChangedEvent.remove(tokens[1]);
        ProfileManager::OnNotificationStatusChangedEvent.remove(tokens[2]);
    }
    ProfileManager* profile() { return e.createObject("Profile")->addComponent<ProfileManager>(); }

    eng::Engine e;
    std::vector<std::pair<std::string, bool>> heard;
    eng::NotificationToken tokens[3] = {};
};

TEST_F(Profile, FirstRunHasEverythingOnAndSaysNothing) {
    eng::LogCapture log;
    auto* p = profile();
    EXPECT_TRUE(p->isSoundEnabled);
    EXPECT_TRUE(p->isMusicEnabled);
    EXPECT_TRUE(p->isNotificationEnabled);
    EXPECT_TRUE(heard.empty());
    // The complete list is compared, so one extra info line at start would fail the test.
    EXPECT_EQ(log.texts(eng::LogLevel::Info), std::vector<std::string>{"initProfileStatus"});
}

// The stored values are inverted: 1 means switched off, and a missing key means on. Switches that
// are on are not announced, so sound does not appear, and music comes before notification.
TEST_F(Profile, StoredOffSwitchesAreAnnouncedInOrderAtStart) {
    prefs().setInt("isNotificationEnabled", 1);
    prefs().setInt("isMusicEnabled", 1);
    auto* p = profile();
    EXPECT_TRUE(p->isSoundEnabled);
    EXPECT_FALSE(p->isMusicEnabled);
    EXPECT_FALSE(p->isNotificationEnabled);
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, bool>>{{"music", false}, {"notification", false}}));
}

TEST_F(Profile, TogglesStoreTheOppositeAndAnnounce) {
    prefs().setInt("isMusicEnabled", 1);
    auto* p = profile();
    // Drops the announcement that start-up made for the stored music setting.
    heard.clear();
    eng::LogCapture log;
    p->ToggleMusicStatus();
    EXPECT_TRUE(p->isMusicEnabled);
    // Switching music on stores 0, switching sound off stores 1. The default of -1 tells a stored
    // 0 from a missing key.
    EXPECT_EQ(prefs().getInt("isMusicEnabled", -1), 0);
    p->ToggleSoundStatus();
    EXPECT_FALSE(p->isSoundEnabled);
    EXPECT_EQ(prefs().getInt("isSoundEnabled", -1), 1);
    p->ToggleNotificationStatus();
    EXPECT_EQ(prefs().getInt("isNotificationEnabled", -1), 1);
    EXPECT_EQ(heard,
              (std::vector<std::pair<std::string, bool>>{{"music", true}, {"sound", false}, {"notification", false}}));
    EXPECT_EQ(log.texts(eng::LogLevel::Info),
              (std::vector<std::string>{"ToggleMusicStatus", "ToggleSoundStatus", "ToggleNotificationStatus"}));
}

TEST_F(Profile, OnlyTheNotificationSwitchIsWrittenToDiskAtOnce) {
    auto dir = std::filesystem::temp_directory_path() / ("ws-profile-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    // Pending writes need a store backed by a folder, so this test opens one of its own.
    eng::KeyValueStore::open(dir.string());
    auto* p = profile();
    // With a frame loop running, a write waits for the end of its frame unless flushed.
    p->ToggleSoundStatus();
    EXPECT_TRUE(prefs().hasPendingWrites());
    p->ToggleNotificationStatus();
    // The flush writes everything that is waiting, so the earlier sound setting reaches the disk
    // as well.
    EXPECT_FALSE(prefs().hasPendingWrites());
    p->ToggleMusicStatus();
    EXPECT_TRUE(prefs().hasPendingWrites());
    e.step(kFrame);
    EXPECT_FALSE(prefs().hasPendingWrites());
    // The store is closed before its folder is deleted.
    eng::KeyValueStore::close();
    std::filesystem::remove_all(dir);
}

// The offer comes with the twelfth win and not with the eleventh. Showing it starts another wait
// of twelve wins, while a given rating ends the offers.
TEST_F(Profile, RateUsIsOfferedEveryTwelveWinsUntilRated) {
    auto* p = profile();
    for (int i = 0; i < 11; ++i) p->AddWonLevel();
    EXPECT_FALSE(p->DoShowRateUs());
    p->AddWonLevel();
    EXPECT_TRUE(p->DoShowRateUs());
    p->SetRateUsShown();
    EXPECT_FALSE(p->DoShowRateUs());
    for (int i = 0; i < 12; ++i) p->AddWonLevel();
    EXPECT_TRUE(p->DoShowRateUs());
    p->SetRated();
    EXPECT_FALSE(p->DoShowRateUs());
    // Resetting the progress must not bring the question back; 30 more wins are enough for two
    // further rounds of twelve.
    UIController::Instance()->ResetProgress();
    for (int i = 0; i < 30; ++i) p->AddWonLevel();
    EXPECT_FALSE(p->DoShowRateUs());
}

TEST_F(Profile, DuplicateProfileRemovesItselfWithoutAnnouncingAgain) {
    // With sound stored as off, a start would normally announce it, so an empty list afterwards
    // proves that the duplicate stayed quiet.
    prefs().setInt("isSoundEnabled", 1);
    auto* first = profile();
    heard.clear();
    profile();
    // The duplicate is counted after a frame, when its removal has taken effect.
    e.step(kFrame);
    EXPECT_EQ(ProfileManager::Instance(), first);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(e.findObjectsOfType<ProfileManager>().size(), 1u);
}
