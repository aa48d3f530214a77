// The saved-game banner: what it says when the store was restored, started afresh, cannot be written
// or is written again, and how long it stays (exact clock).
#include "screens/notice_banner.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/layout_types.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"
#include "tests/support/faulty_vfs.h"

namespace fs = std::filesystem;
using eng::KeyValueStore;

namespace {

constexpr double kFrame = 1.0 / 60;

// Gives each test a store in a directory of its own, so files can be damaged, locked or made to
// fail without touching another test.
class Banner : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::setEcho(false);
        std::string tmpl = (fs::temp_directory_path() / "ws-banner-XXXXXX").string();
        // mkdtemp writes the final name into the string it is given, so the directory is read from
        // tmpl only afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        file = (fs::path(dir) / KeyValueStore::kFileName).string();
        ws::app::registerLayoutTypes();
        LocalizationManager::Instance()->SetLanguage("EN");
    }
    void TearDown() override {
        // Closed first, so that the store no longer holds its files when the directory is deleted.
        KeyValueStore::close();
        fs::remove_all(dir);
        eng::Log::setEcho(true);
    }
    // The banner from its layout file, over an otherwise empty canvas.
    NoticeBanner* build() {
        canvas = e.createObject("Canvas");
        canvas->addComponent<eng::ui::Canvas>();
        eng::Object* o = eng::ui::instantiateLayout("Prefabs/UIScreens/NoticeBanner", canvas);
        EXPECT_NE(o, nullptr);
        NoticeBanner* b = o ? o->getComponent<NoticeBanner>() : nullptr;
        // One frame lets the banner look at the state of the store before a test reads it.
        e.step(kFrame);
        return b;
    }
    // The panel is what appears and disappears, so its own flag is read and not that of the banner
    // object.
    bool shown() const { return e.findPath("Canvas/NoticeBanner/Panel")->activeSelf(); }
    std::string text() const {
        return e.findPath("Canvas/NoticeBanner/Panel/Message")->getComponent<eng::ui::Label>()->text();
    }
    // A missing string turns into a text naming its tag, so a failed comparison says which one is
    // absent.
    static std::string english(const std::string& tag) {
        return LocalizationManager::Instance()->GetLocalizedTextForTag(tag).value_or("(missing " + tag + ")");
    }

    std::string dir, file;
    eng::Engine e;
    eng::ui::UiSystem ui{e};
    eng::Object* canvas = nullptr;
};

}  // namespace

TEST_F(Banner, TellsWhatWasRestoredAndGoesAfterAFewSecondsOrATap) {
    KeyValueStore::open(dir);
    KeyValueStore::prefs().setInt("currentLevel_EN", 5);
    KeyValueStore::close();  // the backup is taken here
    // The database is replaced by 6000 bytes that are no database, and its write-ahead log is
    // removed too, so intact pages there cannot make up for the damage. Only the backup is left to
    // open from.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(6000, 'x');
    fs::remove(file + "-wal");
    KeyValueStore::open(dir);
    ASSERT_EQ(KeyValueStore::prefs().recovery(), KeyValueStore::Recovery::Restored);

    NoticeBanner* b = build();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(shown());
    EXPECT_EQ(b->currentTag(), NoticeBanner::kRestored);
    std::string expected = ApplySpecialTags(english(NoticeBanner::kRestored),
                                            {{"{time}", KeyValueStore::prefs().restoredFrom()}, {"{level}", "1"}});
    EXPECT_EQ(text(), expected);
    // Checked apart from the comparison above: a placeholder that the test does not know of would
    // stand unfilled in both texts.
    EXPECT_EQ(text().find('{'), std::string::npos);

    // With the frame run by build, about 0.08 s are still left after this; the next 0.2 s go past
    // the end.
    e.advance(b->showSeconds - 0.1);
    EXPECT_TRUE(shown());
    e.advance(0.2);
    EXPECT_FALSE(shown());
    // An empty tag means that no notice is up.
    EXPECT_EQ(b->currentTag(), "");
}

TEST_F(Banner, ADamagedStoreWithoutABackupSaysTheGameStartsAfresh) {
    // Written before the store was ever opened here, so there is no backup to fall back on.
    std::ofstream(file, std::ios::binary) << std::string(6000, 'x');
    KeyValueStore::open(dir);
    NoticeBanner* b = build();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->currentTag(), NoticeBanner::kReset);
    EXPECT_EQ(text(), english(NoticeBanner::kReset));
    // A tap closes it at once.
    b->OnTapped();
    EXPECT_FALSE(shown());
}

TEST_F(Banner, AFullDiskIsToldAtOnceAndSavingAgainAfterwards) {
    // Has to exist before the store opens, because SQLite ties a connection to its file layer at
    // that moment.
    wstest::FaultyVfs disk;
    KeyValueStore::open(dir);
    NoticeBanner* b = build();
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(shown());
    // From here on writes fail as on a full disk, until the value is set back to 0.
    wstest::FaultyVfs::writeError = SQLITE_FULL;
    KeyValueStore::prefs().setInt("coinBalance", 10);
    e.step(kFrame);
    e.step(kFrame);
    EXPECT_TRUE(shown());
    EXPECT_EQ(text(), english(NoticeBanner::kDiskFull));
    wstest::FaultyVfs::writeError = 0;
    // No new change is made: the store tries the failed write again by itself, and the extra 0.1 s
    // takes the clock past that moment.
    e.advance(KeyValueStore::kRetrySeconds + 0.1);
    EXPECT_EQ(KeyValueStore::prefs().writeTrouble(), KeyValueStore::WriteTrouble::None);
    // The first notice keeps its time on screen; then the good news.
    EXPECT_EQ(b->currentTag(), NoticeBanner::kDiskFull);
    // The second notice queues behind the first and does not replace it.
    EXPECT_EQ(b->waiting(), 1u);
    e.advance(b->showSeconds);
    EXPECT_EQ(b->currentTag(), NoticeBanner::kResumed);
    EXPECT_EQ(text(), english(NoticeBanner::kResumed));
}

TEST_F(Banner, OnlyALockThatLastsIsWorthANotice) {
    KeyValueStore::open(dir);
    KeyValueStore::prefs().setInt("a", 1);
    NoticeBanner* b = build();
    ASSERT_NE(b, nullptr);
    // A second connection to the same file plays another running copy of the game.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    auto lockFor = [&](double seconds) {
        // BEGIN IMMEDIATE takes the write lock at once and COMMIT gives it back, so the store
        // cannot save while the given seconds pass.
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        // A change each time: writing the value the store holds has nothing to save.
        KeyValueStore::prefs().setInt("a", KeyValueStore::prefs().getInt("a") + 1);
        e.advance(seconds);
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        // One frame without the lock, in which the store can save what it was holding back.
        e.step(kFrame);
    };
    lockFor(0.5);  // another copy of the game saving: nothing to tell
    EXPECT_FALSE(shown());
    EXPECT_EQ(b->waiting(), 0u);
    // Half a second passed unmentioned and one and a half are reported, so the limit lies between
    // the two.
    lockFor(1.5);
    EXPECT_EQ(b->currentTag(), NoticeBanner::kLocked);
    EXPECT_EQ(b->waiting(), 1u);  // then "saved again"
    // The test's own connection is closed before TearDown deletes the file.
    sqlite3_close(other);
}
