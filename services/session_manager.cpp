/*
 * Converts moments to and from stored tick texts and counts sessions with them. A launch and a
 * return from a long enough pause both schedule CheckForSessionStatus one second later, which
 * raises the counters, stores them and announces the session. Pausing and quitting store the
 * last-access time, and the next check measures from it. The session code takes the time from
 * now(), so a replaced clock governs all of it.
 */
#include "services/session_manager.h"

#include <charconv>
#include <ctime>

#include "engine/store/key_value_store.h"

namespace DateTimeText {

namespace {

// Keeps the low 62 bits, dropping both mark bits.
constexpr std::uint64_t kTicksMask = 0x3FFF'FFFF'FFFF'FFFFull;
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
constexpr std::int64_t kTicksCeiling = 0x4000'0000'0000'0000ll;

// The range is checked before the epoch is subtracted: 0 is the start of year 1, and
// kUnixEpochTicks gives the Unix epoch.
std::optional<TimePoint> fromUtcTicks(std::int64_t ticks) {
    if (ticks < 0 || ticks > kMaxTicks) return std::nullopt;
    return TimePoint(Ticks(ticks - kUnixEpochTicks));
}

}  // namespace

// Moments outside years 1 to 9999 are clamped to the nearest end. The Unix epoch becomes
// 621355968000000000 with the top bit set, written as "-8602016068854775808".
std::string Write(TimePoint t) {
    std::int64_t utc = t.time_since_epoch().count() + kUnixEpochTicks;
    if (utc < 0) utc = 0;
    if (utc > kMaxTicks) utc = kMaxTicks;
    return std::to_string(static_cast<std::int64_t>(static_cast<std::uint64_t>(utc) | kLocalBit));
}

std::optional<TimePoint> Read(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that does not fit, so "12x" is caught by p != end; a
    // number too large for 64 bits is caught by ec.
    if (ec != std::errc() || p != end || text.empty()) return std::nullopt;
    auto bits = static_cast<std::uint64_t>(value);
    auto ticks = static_cast<std::int64_t>(bits & kTicksMask);
    if (bits & kLocalBit) {
        // UTC ticks; a time just after year 1 in a zone behind UTC wraps below zero.
        if (ticks > kTicksCeiling - kTicksPerDay) ticks -= kTicksCeiling;
        return fromUtcTicks(ticks);
    }
    if (bits & kUtcBit) return fromUtcTicks(ticks);
    // No mark: a wall-clock time of this machine's zone.
    if (ticks > kMaxTicks) return std::nullopt;
    // gmtime_r splits the ticks into calendar fields without a zone shift; mktime then reads those
    // fields as local time.
    std::time_t wall = static_cast<std::time_t>(ticks / kTicksPerSecond - kUnixEpochTicks / kTicksPerSecond);
    std::tm tm{};
    if (!gmtime_r(&wall, &tm)) return std::nullopt;
    // Lets mktime work out whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    std::time_t instant = std::mktime(&tm);
    if (instant == static_cast<std::time_t>(-1)) return std::nullopt;
    // The calendar fields hold whole seconds only, so the fraction is added back.
    return TimePoint(std::chrono::seconds(instant)) + Ticks(ticks % kTicksPerSecond);
}

LocalDay LocalDayOf(TimePoint t) {
    // floor rounds down for times before 1970 too: -0.5 s belongs to second -1, where plain
    // truncation would give 0.
    auto secs = std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
    std::time_t tt = static_cast<std::time_t>(secs);
    std::tm tm{};
    if (!localtime_r(&tt, &tm)) return {};
    // tm_year counts from 1900 and tm_yday from 0, so February 1st gives 31 + 1 = 32.
    return {tm.tm_year + 1900, tm.tm_yday + 1};
}

}  // namespace DateTimeText

namespace {

constexpr const char* kFirstOpenDate = "firstOpenDate";
constexpr const char* kLastPauseTime = "lastPauseTime";
constexpr const char* kLastAccessedDate = "lastAccessedDate";
constexpr const char* kSessionCount = "sessionCount";

}  // namespace

DateTimeText::TimePoint SessionManager::now() const {
    if (clock) return clock();
    return std::chrono::time_point_cast<DateTimeText::Ticks>(std::chrono::system_clock::now());
}

std::optional<DateTimeText::TimePoint> SessionManager::storedTime(const char* key) const {
    auto& prefs = eng::KeyValueStore::prefs();
    if (!prefs.hasKey(key)) return std::nullopt;
    std::string text = prefs.getString(key);
    auto t = DateTimeText::Read(text);
    if (!t) eng::Log::warning(std::string("Sessions: the stored ") + key + " \"" + text + "\" is not a time; ignored");
    return t;
}

// February 1st 2024 gives "sessionOfDay_2024_32"; the day is not padded with zeros.
std::string SessionManager::SessionOfDayKey(DateTimeText::TimePoint t) {
    auto day = DateTimeText::LocalDayOf(t);
    return "sessionOfDay_" + std::to_string(day.year) + "_" + std::to_string(day.dayOfYear);
}

void SessionManager::start() {
    auto& prefs = eng::KeyValueStore::prefs();
    // Written once; later launches find the key and keep the first date.
    if (!prefs.hasKey(kFirstOpenDate)) prefs.setString(kFirstOpenDate, DateTimeText::Write(now()));
    invoke("CheckForSessionStatus", 1, [this] { CheckForSessionStatus(); });
}

void SessionManager::onApplicationPause(bool paused) {
    auto& prefs = eng::KeyValueStore::prefs();
    if (paused) {
        isFreshLauched = false;
        std::string t = DateTimeText::Write(now());
        prefs.setString(kLastPauseTime, t);
        prefs.setString(kLastAccessedDate, t);
        return;
    }
    // A resume with no pause before it belongs to the launch, whose check start() has already
    // scheduled.
    if (isFreshLauched) return;
    if (auto pausedAt = storedTime(kLastPauseTime)) {
        double away = std::chrono::duration<double>(now() - *pausedAt).count();
        // Exactly 10 s away counts as a new session, 9.9 s does not. A clock set back makes the
        // time negative and also returns here. With no readable pause time the check goes ahead.
        if (away < std::chrono::duration<double>(backgroundThreshHoldTimeSpan).count()) return;
    }
    invoke("CheckForSessionStatus", 1, [this] { CheckForSessionStatus(); });
}

void SessionManager::onApplicationQuit() {
    eng::KeyValueStore::prefs().setString(kLastAccessedDate, DateTimeText::Write(now()));
}

void SessionManager::CheckForSessionStatus() {
    auto& prefs = eng::KeyValueStore::prefs();
    sessionCount = 1;
    if (prefs.hasKey(kSessionCount)) sessionCount = prefs.getInt(kSessionCount);
    ++sessionCount;
    prefs.setInt(kSessionCount, sessionCount);
    prefs.deleteKey(kLastPauseTime);

    DateTimeText::TimePoint t = now();
    std::string dayKey = SessionOfDayKey(t);
    // Each local day has its own key, so the first session of a day reads 0 and becomes 1.
    sessionOfDay = prefs.getInt(dayKey, 0) + 1;
    prefs.setInt(dayKey, sessionOfDay);

    // With no stored access time t is subtracted from itself, giving a duration of zero.
    durationSinceLastAccessed = t - storedTime(kLastAccessedDate).value_or(t);
    eng::Log::info("Sessions: session " + std::to_string(sessionCount) + ", " + std::to_string(sessionOfDay) +
                   " today");
    if (!OnSessionUpdatedEvent.empty())
        OnSessionUpdatedEvent.raise(SessionInfo(sessionCount, sessionOfDay, durationSinceLastAccessed));
}
