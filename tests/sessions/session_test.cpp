// The stored date-time texts of the session counter, and its rules on an exact fake clock: the
// launch session, pauses shorter and longer than the threshold, the per-day key, unreadable texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/store/key_value_store.h"
#include "services/session_manager.h"

namespace {

using DateTimeText::Ticks;
using DateTimeText::TimePoint;

// A tick is 100 nanoseconds, so 1234567 extra ticks are 0.1234567 seconds.
TimePoint utc(long long unixSeconds, long long extraTicks = 0) {
    return TimePoint(std::chrono::seconds(unixSeconds)) + Ticks(extraTicks);
}

// The text is the tick count since year 1 with bit 63 set, printed as a signed number, which
// amounts to subtracting 2^63: 638435016000000000 becomes -8584937020854775808. For the first tick
// of year 1 the count is 0 and the mark alone remains.
TEST(DateTimeTextTest, WritesUtcTicksWithTheLocalMarkAndReadsThemBack) {
    struct Case {
        const char* name;
        TimePoint t;
        const char* text;  // nullptr: only the round trip is checked
    } cases[] = {
        // 2024-02-14 10:00:00 UTC is 638435016000000000 ticks; with the top bit set, as signed.
        {"a known moment", utc(1707904800), "-8584937020854775808"},
        {"sub-second ticks", utc(1707904800, 1234567), nullptr},
        {"the Unix epoch", utc(0), nullptr},
        {"the first tick of year 1", TimePoint(Ticks(-DateTimeText::kUnixEpochTicks)), "-9223372036854775808"},
        {"the last tick of 9999", TimePoint(Ticks(DateTimeText::kMaxTicks - DateTimeText::kUnixEpochTicks)), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = DateTimeText::Write(c.t);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text[0], '-') << "the local mark is the top bit: " << text;
        if (c.text) {
            EXPECT_EQ(text, c.text);
        }
        auto back = DateTimeText::Read(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(back->time_since_epoch().count(), c.t.time_since_epoch().count());
    }
}

TEST(DateTimeTextTest, ReadsAUtcMarkedTimeAsTheSameMoment) {
    // The same ticks with the UTC mark (bit 62) instead of the local one.
    long long utcTicks = 638435016000000000LL;
    // The largest valid tick count is below 2^62, so the mark never overlaps the ticks and can be
    // set with a plain OR.
    auto t = DateTimeText::Read(std::to_string(utcTicks | 0x4000000000000000LL));
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(*t, utc(1707904800));
}

// The two texts past 9999 carry the same count, one tick beyond the last valid one:
// -6067993060854775808 + 2^63 = 3155378976000000000. 9223372036854775808 is 2^63, one more than a
// signed 64-bit number holds.
TEST(DateTimeTextTest, TextsThatAreNotTimesReadAsNothing) {
    const char* bad[] = {
        "",                       // empty
        "yesterday",              // not a number
        "-8584937020854775808x",  // trailing text
        " -8584937020854775808",  // leading blank
        "9223372036854775808",    // beyond 64 bits
        "-6067993060854775808",   // local mark, ticks past 9999-12-31
        "3155378976000000000",    // unmarked, past 9999-12-31
        "1.5",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(DateTimeText::Read(text).has_value());
    }
}

// A session counter on an exact clock the test moves.
class SessionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The per-day key depends on the calendar date, so the time zone is fixed to give the same
        // key on any machine.
        setenv("TZ", "UTC", 1);
        tzset();
        eng::Log::setEcho(false);
        eng::KeyValueStore::close();
        eng::KeyValueStore::prefs().deleteAll();
        // The event is static and the listener captures the fixture, hence the removal in
        // TearDown.
        token = SessionManager::OnSessionUpdatedEvent.add([this](const SessionInfo& s) { seen.push_back(s); });
    }
    void TearDown() override {
        SessionManager::OnSessionUpdatedEvent.remove(token);
        eng::KeyValueStore::close();
    }
    // The clock is replaced after the component is added but before its first frame, which is when
    // the first-open date gets stored. The lambda reads now at each call, so changing the member
    // moves the clock.
    SessionManager* launch() {
        auto* s = e.createObject("Sessions")->addComponent<SessionManager>();
        s->clock = [this] { return now; };
        e.step(1.0 / 60);
        return s;
    }
    // The clock moves between pause and resume, so the pause is stamped with the old time and the
    // resume sees the new one. No frame runs meanwhile.
    void away(SessionManager&, double seconds) {
        e.pause(true);
        now += std::chrono::duration_cast<Ticks>(std::chrono::duration<double>(seconds));
        e.pause(false);
    }
    eng::KeyValueStore& prefs() { return eng::KeyValueStore::prefs(); }

    eng::Engine e;
    TimePoint now = utc(1707904800);  // 2024-02-14 10:00 UTC, day 45
    std::vector<SessionInfo> seen;
    eng::NotificationToken token = 0;
};

TEST_F(SessionsTest, TheLaunchCountsOneSecondLaterAndStoresTwo) {
    launch();
    EXPECT_EQ(DateTimeText::Read(prefs().getString("firstOpenDate")), now);
    EXPECT_FALSE(prefs().hasKey("sessionCount"));
    // With the frame from launch() this makes about 0.92 seconds, just short of the one-second
    // delay; the next step takes it to about 1.12.
    e.step(0.9);
    EXPECT_FALSE(prefs().hasKey("sessionCount"));
    e.step(0.2);
    EXPECT_EQ(prefs().getInt("sessionCount"), 2);
    // The 31 days of January plus 14 make day 45. The day's count starts at 1, although the
    // overall count already stands at 2.
    EXPECT_EQ(prefs().getInt("sessionOfDay_2024_45"), 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].sessionCount, 2);
    EXPECT_EQ(seen[0].sessionOfDay, 1);
    EXPECT_EQ(seen[0].durationSinceLastAccessed.count(), 0);
}

TEST_F(SessionsTest, OnlyTenSecondsOrMoreInTheBackgroundStartASession) {
    auto* s = launch();
    // A resume before any pause (the launch's own) counts nothing.
    e.pause(false);
    e.step(1.2);
    ASSERT_EQ(prefs().getInt("sessionCount"), 2);
    // Nine seconds are too short for a session and leave the pause time stored, while the counted
    // session further down removes it.
    away(*s, 9);
    EXPECT_TRUE(prefs().hasKey("lastPauseTime"));
    e.step(1.2);
    EXPECT_EQ(prefs().getInt("sessionCount"), 2);
    away(*s, 10);
    e.step(0.9);
    EXPECT_EQ(prefs().getInt("sessionCount"), 2) << "one second after the resume, not at once";
    e.step(0.2);
    EXPECT_EQ(prefs().getInt("sessionCount"), 3);
    EXPECT_EQ(prefs().getInt("sessionOfDay_2024_45"), 2);
    EXPECT_FALSE(prefs().hasKey("lastPauseTime"));
    ASSERT_EQ(seen.size(), 2u);
    // The clock has moved 19 seconds since launch, so 10 shows that the gap is measured from the
    // latest pause.
    EXPECT_EQ(seen[1].durationSinceLastAccessed, std::chrono::seconds(10));
}

TEST_F(SessionsTest, TheNextDayStartsAgainAtOneUnderItsOwnKey) {
    // Twenty seconds later it is 00:00:15 on day 46. The daily count starts again under a new key,
    // while the overall count runs on to 3.
    now = utc(1707955195);  // 2024-02-14 23:59:55
    auto* s = launch();
    e.step(1.2);
    away(*s, 20);  // comes back on the 15th
    e.step(1.2);
    EXPECT_EQ(prefs().getInt("sessionOfDay_2024_45"), 1);
    EXPECT_EQ(prefs().getInt("sessionOfDay_2024_46"), 1);
    EXPECT_EQ(prefs().getInt("sessionCount"), 3);
}

TEST_F(SessionsTest, AnUnreadableStoredTimeCountsAsAbsent) {
    auto* s = launch();
    e.step(1.2);
    e.pause(true);
    // Pausing writes readable times, so they are spoilt after the pause and before the resume. The
    // clock stands still here, so the new session comes from the unreadable pause time alone, and
    // the gap is reported as zero.
    prefs().setString("lastPauseTime", "not a time");
    prefs().setString("lastAccessedDate", "garbage");
    e.pause(false);  // no readable pause time: a new session
    e.step(1.2);
    EXPECT_EQ(prefs().getInt("sessionCount"), 3);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].durationSinceLastAccessed.count(), 0);
    (void)s;
}

TEST_F(SessionsTest, QuittingRecordsTheLastAccess) {
    launch();
    // Moving the clock off the launch time shows that quitting writes the current moment.
    now += std::chrono::minutes(5);
    e.quit();
    EXPECT_EQ(DateTimeText::Read(prefs().getString("lastAccessedDate")), now);
}

}  // namespace
