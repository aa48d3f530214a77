#pragma once
// Counts sessions: one at launch and one after each stay of at least 10 s in the background;
// counts sessions per local calendar day and records the first-open, last-pause and last-access
// times in the store; announces every new session through OnSessionUpdatedEvent.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/notification.h"

// Times are kept in 100-nanosecond ticks, the unit of the stored texts.
namespace DateTimeText {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
using TimePoint = std::chrono::time_point<std::chrono::system_clock, Ticks>;

// Ticks from 0001-01-01 00:00:00 to the Unix epoch, and the last tick of 9999-12-31.
inline constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;
inline constexpr std::int64_t kMaxTicks = 3'155'378'975'999'999'999;
// The top bit marks a time written as a local time; the next one a UTC time.
inline constexpr std::uint64_t kLocalBit = 0x8000'0000'0000'0000ull;
inline constexpr std::uint64_t kUtcBit = 0x4000'0000'0000'0000ull;

// The stored form of a moment: the decimal text of its UTC ticks since 0001-01-01 with the local
// mark set, so the text starts with a minus sign.
std::string Write(TimePoint t);
// The moment a stored text stands for, read back as a local time; nothing for a text that is not
// such a number or lies outside the calendar's years 1 to 9999.
std::optional<TimePoint> Read(const std::string& text);

// Local calendar date of a moment: year and day of the year (1 = January 1st).
struct LocalDay {
    int year = 0;
    int dayOfYear = 0;
};
LocalDay LocalDayOf(TimePoint t);

}  // namespace DateTimeText

struct SessionInfo {
    int sessionCount = 0;
    int sessionOfDay = 0;
    DateTimeText::Ticks durationSinceLastAccessed{};
    SessionInfo(int count, int ofDay, DateTimeText::Ticks sinceLastAccessed)
        : sessionCount(count), sessionOfDay(ofDay), durationSinceLastAccessed(sinceLastAccessed) {}
};

class SessionManager : public eng::ComponentT<SessionManager> {
public:
    using TimeSpan = DateTimeText::Ticks;
    using Clock = std::function<DateTimeText::TimePoint()>;

    static inline eng::Notification<const SessionInfo&> OnSessionUpdatedEvent;

    bool isFreshLauched = true;
    TimeSpan backgroundThreshHoldTimeSpan = std::chrono::seconds(10);
    int sessionCount = 0;
    int sessionOfDay = 0;
    TimeSpan durationSinceLastAccessed{};
    // Where "now" comes from: the system clock when empty. Headless runs give the start time plus
    // the exact game time, so a scripted stay in the background lasts exactly what the script says.
    Clock clock;

    void start() override;
    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;

    void CheckForSessionStatus();

    // "sessionOfDay_<year>_<dayOfYear>" of the local day of `t`.
    static std::string SessionOfDayKey(DateTimeText::TimePoint t);

private:
    DateTimeText::TimePoint now() const;
    // A stored time, or nothing when the key is absent or its text cannot be read.
    std::optional<DateTimeText::TimePoint> storedTime(const char* key) const;
};
