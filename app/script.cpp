/*
 * Turns a text script into commands and plays them against the running engine as a scripted player
 * and checker. parseScript checks the script before anything runs, and loadScript feeds it from a
 * file. ScriptRunner::poll then starts commands through execute until one has to wait, returns,
 * and carries on at a later call once waiting() is false. Commands leave their waits in shared
 * fields (a frame number, a game time, a wall-clock limit, pending input), which poll clears
 * before it starts the next command. The first failure ends the run.
 */
#include "app/script.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "app/cli.h"
#include "engine/assets/image_codec.h"
#include "engine/audio/audio_device.h"
#include "engine/backend/backend.h"
#include "engine/core/engine.h"
#include "engine/net/http_client.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/button.h"
#include "engine/ui/focus.h"
#include "engine/ui/input_dispatcher.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/scene_dump.h"
#include "engine/ui/text.h"
#include "platform/urls.h"

namespace ws::app {
namespace {

// Scripts count on 60 frames a second. The frame limit below and the number of moves in a drag use
// the same rate as a plain 60, so all of them have to change together.
constexpr double kFrame = 1.0 / 60.0;
// Slack for game time summed from fractions: a total just under the target counts as having
// reached it, instead of costing one more frame.
constexpr double kEps = 1e-9;
// The longest wait a script may ask for: a day of game time. More is a typo (or a unit mistake) that
// would otherwise keep a headless run busy for ever.
constexpr double kMaxWaitSeconds = 86400;
// 86400 * 60 = 5184000, which fits an int, so the cast of a checked frame count in parseScript
// cannot overflow.
constexpr long long kMaxWaitFrames = static_cast<long long>(kMaxWaitSeconds * 60);

// A carriage return is not a blank here. trim takes it off the ends of a line, so scripts with
// Windows line ends parse the same.
bool isSpace(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the caller's text, which therefore has to outlive it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (isSpace(s.front()) || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (isSpace(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Splits off the first word (or a double-quoted phrase); `rest` is what follows, leading blanks removed.
bool nextToken(std::string_view& s, std::string& token, std::string* problem) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    // Cleared before anything can fail, so a false return leaves an empty token. `wait` relies on
    // this to see that no unit was given.
    token.clear();
    if (s.empty()) return false;
    if (s.front() == '"') {
        auto close = s.find('"', 1);
        if (close == std::string_view::npos) {
            if (problem) *problem = "unclosed quote";
            return false;
        }
        // A quote inside a phrase cannot be escaped. "Canvas/Play Now" 3 gives the token
        // Canvas/Play Now and leaves 3.
        token = std::string(s.substr(1, close - 1));
        s.remove_prefix(close + 1);
    } else {
        size_t n = 0;
        while (n < s.size() && !isSpace(s[n])) ++n;
        token = std::string(s.substr(0, n));
        s.remove_prefix(n);
    }
    // Takes off one blank and no more, because expect-text uses the remainder as it stands: with
    // two blanks after the path, the second belongs to the expected text.
    if (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    return true;
}

// The whole text has to be one finite number: 0.5 passes, while 0.5x and an empty text fail.
// from_chars also reads inf and nan, which isfinite turns away. `out` may have changed even when
// the result is false.
bool parseDouble(std::string_view s, double& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// 12 passes; 12px, +12 and a number too large for an int do not.
bool parseInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// On overflow from_chars leaves `out` as it was. The frame wait needs that to tell a number that
// is too large from a word.
bool parseLong(std::string_view s, long long& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Digits only (a number too large for any integer type is still a number of frames).
bool allDigits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

// 270x480 splits at the first x into 270 and 480. 270x480x2 fails because 480x2 is not a whole
// number, and a zero or negative side fails as well.
bool parseSize(std::string_view s, int& w, int& h) {
    auto x = s.find('x');
    return x != std::string_view::npos && parseInt(s.substr(0, x), w) && parseInt(s.substr(x + 1), h) && w > 0 && h > 0;
}

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::string ScriptError::format() const { return "script:" + std::to_string(line) + ": " + message; }

// Stops at the first bad line. The result then holds that error together with the commands before
// it, so `error` has to be looked at before the commands are run.
ParsedScript parseScript(std::string_view text) {
    ParsedScript out;
    int lineNo = 0;
    for (size_t pos = 0; pos <= text.size();) {
        auto nl = text.find('\n', pos);
        std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        // A last line without a line end sets pos to size + 1, which ends the loop. After a final
        // line end pos equals size, and the one extra pass sees an empty line and skips it.
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        // Counted before blank and comment lines are skipped, so that the numbers in messages
        // match the file.
        ++lineNo;
        std::string_view line = trim(raw);
        // A # starts a comment only as the first character after the leading blanks. Further along
        // the line it is part of an argument.
        if (line.empty() || line.front() == '#') continue;
        auto bad = [&](std::string msg) {
            out.error = ScriptError{lineNo, std::move(msg)};
            return out;
        };
        std::string_view rest = line;
        std::string cmd, problem;
        nextToken(rest, cmd, &problem);
        ScriptCommand c;
        c.line = lineNo;
        // A command's one required path or name, with nothing after it.
        auto onlyTarget = [&](const char* what) -> std::optional<std::string> {
            // An empty `problem` means the word was simply not there; otherwise it says that a
            // quote was left open. A path with a blank needs quotes: tap My Button takes My as the
            // path and complains about Button.
            if (!nextToken(rest, c.target, &problem))
                return cmd + ": " + (problem.empty() ? "needs " + std::string(what) : problem);
            if (!trim(rest).empty())
                return cmd + ": unexpected text after " + std::string(what) + ": " + std::string(trim(rest));
            return std::nullopt;
        };

        if (cmd == "tap" || cmd == "expect-active" || cmd == "expect-inactive") {
            c.op = cmd == "tap"             ? ScriptCommand::Op::Tap
                   : cmd == "expect-active" ? ScriptCommand::Op::ExpectActive
                                            : ScriptCommand::Op::ExpectInactive;
            if (auto e = onlyTarget("an object path")) return bad(*e);
        } else if (cmd == "back") {
            c.op = ScriptCommand::Op::Back;
            if (!trim(rest).empty()) return bad("back: takes nothing, got: " + std::string(trim(rest)));
        } else if (cmd == "type") {
            c.op = ScriptCommand::Op::Type;
            // The rest of the line is the text, inner blanks and quote marks included, so no
            // quoting is needed.
            c.text = std::string(trim(rest));
            if (c.text.empty()) return bad("type: needs the letters to type");
        } else if (cmd == "wait-downloads") {
            // Network answers come on the wall clock, however fast the headless frames run.
            c.op = ScriptCommand::Op::WaitDownloads;
            // The limit when the script gives none, in wall-clock seconds rather than game time.
            c.seconds = 30;
            std::string amount;
            if (nextToken(rest, amount, nullptr)) {
                if (!amount.empty() && amount.back() == 's') amount.pop_back();
                if (!parseDouble(amount, c.seconds) || c.seconds <= 0 || c.seconds > 600)
                    return bad("wait-downloads: the longest wall-clock wait must be above 0 and at most 600 s, got: " +
                               amount);
            }
            if (!trim(rest).empty()) return bad("wait-downloads: unexpected text: " + std::string(trim(rest)));
        } else if (cmd == "wait") {
            std::string amount, unit;
            if (!nextToken(rest, amount, nullptr)) return bad("wait: needs a time, e.g. wait 0.5s or wait 3 frames");
            nextToken(rest, unit, nullptr);
            if (!trim(rest).empty()) return bad("wait: unexpected text: " + std::string(trim(rest)));
            // Splits a unit written onto the number: 0.5s becomes 0.5 and s, the same as 0.5 s
            // with a blank. A lone s is left whole and ends in the message about units.
            if (unit.empty() && amount.size() > 1 && amount.back() == 's') {
                unit = "s";
                amount.pop_back();
            }
            if (unit == "s") {
                c.op = ScriptCommand::Op::WaitSeconds;
                if (!parseDouble(amount, c.seconds) || c.seconds < 0)
                    return bad("wait: not a number of seconds: " + amount);
                if (c.seconds > kMaxWaitSeconds)
                    return bad("wait: " + amount + " s is too long (at most " +
                               std::to_string(static_cast<long>(kMaxWaitSeconds)) + " s, one day of game time)");
            } else if (unit == "frames" || unit == "frame") {
                c.op = ScriptCommand::Op::WaitFrames;
                long long frames = 0;
                // Three outcomes are told apart. abc is neither a number nor all digits, so it is
                // called not a number. -3 parses and is refused as negative. Twenty nines
                // overflow, which leaves frames at 0 and number false, and are reported as too
                // long.
                bool number = parseLong(amount, frames);
                if (!number && !allDigits(amount)) return bad("wait: not a number of frames: " + amount);
                if (frames < 0) return bad("wait: not a number of frames: " + amount);
                if (!number || frames > kMaxWaitFrames)
                    return bad("wait: " + amount + " frames is too long (at most " + std::to_string(kMaxWaitFrames) +
                               " frames, one day of game time)");
                c.frames = static_cast<int>(frames);
            } else {
                return bad("wait: give seconds (wait 0.5s) or frames (wait 3 frames), got: " + amount +
                           (unit.empty() ? "" : " " + unit));
            }
        } else if (cmd == "expect-text") {
            c.op = ScriptCommand::Op::ExpectText;
            if (!nextToken(rest, c.target, &problem))
                return bad("expect-text: " +
                           (problem.empty() ? std::string("needs an object path and a text") : problem));
            // The rest of the line, exactly (line ends and a trailing carriage return aside).
            std::string_view t = rest;
            while (!t.empty() && t.back() == '\r') t.remove_suffix(1);
            // May be empty, which then expects an empty label. Quote marks are not taken off and
            // count as part of the text.
            c.text = std::string(t);
        } else if (cmd == "key") {
            c.op = ScriptCommand::Op::Key;
            if (auto e = onlyTarget("a key name")) return bad(*e);
            static const std::pair<const char*, eng::Key> names[] = {
                {"Up", eng::Key::Up},         {"Down", eng::Key::Down},
                {"Left", eng::Key::Left},     {"Right", eng::Key::Right},
                {"PageUp", eng::Key::PageUp}, {"PageDown", eng::Key::PageDown},
                {"Return", eng::Key::Return}, {"Enter", eng::Key::Return},
                {"Space", eng::Key::Space},   {"Backspace", eng::Key::Backspace},
                {"Tab", eng::Key::Tab},       {"Shift+Tab", eng::Key::BackTab},
                {"Escape", eng::Key::Escape}, {"Home", eng::Key::Home},
                {"End", eng::Key::End}};
            // Names have to match in case as well. Enter and Return both give the Return key.
            bool known = false;
            for (const auto& [n, k] : names)
                if (c.target == n) {
                    c.key = static_cast<int>(k);
                    known = true;
                }
            if (!known)
                return bad("key: unknown key: " + c.target +
                           " (Tab, Shift+Tab, Enter, Return, Space, Escape, Backspace, Up, Down, Left, Right, PageUp, "
                           "PageDown, Home, End)");
        } else if (cmd == "expect-stored") {
            c.op = ScriptCommand::Op::ExpectStored;
            // Unlike in expect-text, a value with blanks has to be quoted, because it is read as
            // one word.
            if (!nextToken(rest, c.target, &problem) || !nextToken(rest, c.text, &problem))
                return bad("expect-stored: " + (problem.empty() ? std::string("needs a key and a value") : problem));
            if (!trim(rest).empty()) return bad("expect-stored: unexpected text: " + std::string(trim(rest)));
        } else if (cmd == "expect-playing" || cmd == "expect-silent") {
            c.op = cmd == "expect-playing" ? ScriptCommand::Op::ExpectPlaying : ScriptCommand::Op::ExpectSilent;
            if (auto e = onlyTarget("a clip name")) return bad(*e);
        } else if (cmd == "background") {
            c.op = ScriptCommand::Op::Background;
            std::string amount;
            if (!nextToken(rest, amount, nullptr)) return bad("background: needs a time, e.g. background 12s");
            if (!trim(rest).empty()) return bad("background: unexpected text: " + std::string(trim(rest)));
            if (amount.size() > 1 && amount.back() == 's') amount.pop_back();
            if (!parseDouble(amount, c.seconds) || c.seconds < 0 || c.seconds > kMaxWaitSeconds)
                return bad("background: not a time in seconds (at most one day): " + amount);
        } else if (cmd == "wheel" || cmd == "drag") {
            const bool wheel = cmd == "wheel";
            c.op = wheel ? ScriptCommand::Op::Wheel : ScriptCommand::Op::Drag;
            const char* usage = wheel ? "wheel: needs an object path and notches, e.g. wheel Canvas/List -3"
                                      : "drag: needs an object path, dx and dy, e.g. drag Canvas/List 0 -400 [0.25]";
            std::string a, b, secs;
            // Only the path reports an unclosed quote. A missing number leaves `problem` empty and
            // gives the usage line.
            if (!nextToken(rest, c.target, &problem) || !nextToken(rest, a, nullptr) ||
                (!wheel && !nextToken(rest, b, nullptr)))
                return bad(problem.empty() ? std::string(usage) : cmd + ": " + problem);
            double x = 0, y = 0;
            // A wheel's single number goes to y, so wheel Canvas/List -3 gives dx 0 and dy -3. A
            // drag fills both: 0 -400 gives dx 0 and dy -400.
            if (!parseDouble(a, wheel ? y : x) || (!wheel && !parseDouble(b, y)))
                return bad(cmd + ": not a number: " + (wheel ? a : a + " " + b));
            c.dx = static_cast<float>(x);
            c.dy = static_cast<float>(y);
            c.seconds = 0.25;
            // Only a drag reads a third value. After a wheel it stays in `rest`, where the check
            // below refuses it.
            if (!wheel && nextToken(rest, secs, nullptr)) {
                if (secs.size() > 1 && secs.back() == 's') secs.pop_back();
                // Ten seconds of moves is already a slow finger; more is a typo.
                if (!parseDouble(secs, c.seconds) || c.seconds <= 0 || c.seconds > 10)
                    return bad("drag: the time must be above 0 and at most 10 seconds, got: " + secs);
            }
            if (!trim(rest).empty()) return bad(cmd + ": unexpected text: " + std::string(trim(rest)));
        } else if (cmd == "expect-focused") {
            c.op = ScriptCommand::Op::ExpectFocused;
            if (auto e = onlyTarget("an object path or none")) return bad(*e);
        } else if (cmd == "expect-opened") {
            c.op = ScriptCommand::Op::ExpectOpened;
            if (auto e = onlyTarget("an address")) return bad(*e);
        } else if (cmd == "expect-exit") {
            c.op = ScriptCommand::Op::ExpectExit;
            std::string amount;
            if (!nextToken(rest, amount, nullptr)) return bad("expect-exit: needs a time, e.g. expect-exit 1s");
            if (!trim(rest).empty()) return bad("expect-exit: unexpected text: " + std::string(trim(rest)));
            if (amount.size() > 1 && amount.back() == 's') amount.pop_back();
            // Zero is allowed and passes only if the game has already asked to end.
            if (!parseDouble(amount, c.seconds) || c.seconds < 0 || c.seconds > kMaxWaitSeconds)
                return bad("expect-exit: not a time in seconds: " + amount);
        } else if (cmd == "expect-on-screen") {
            c.op = ScriptCommand::Op::ExpectOnScreen;
            if (auto e = onlyTarget("an object path")) return bad(*e);
        } else if (cmd == "expect-top") {
            c.op = ScriptCommand::Op::ExpectTop;
            if (auto e = onlyTarget("a screen name")) return bad(*e);
        } else if (cmd == "screenshot") {
            c.op = ScriptCommand::Op::Screenshot;
            if (!nextToken(rest, c.target, &problem))
                return bad("screenshot: " + (problem.empty() ? std::string("needs a file name") : problem));
            std::string scale;
            // Without a scale the command keeps the value ScriptCommand starts with.
            if (nextToken(rest, scale, nullptr)) {
                double s = 0;
                if (!parseDouble(scale, s) || s <= 0 || s > 16)
                    return bad("screenshot: scale must be a number above 0 and at most 16, got: " + scale);
                c.scale = static_cast<float>(s);
            }
            if (!trim(rest).empty()) return bad("screenshot: unexpected text: " + std::string(trim(rest)));
        } else if (cmd == "dump") {
            c.op = ScriptCommand::Op::Dump;
            // The path is optional: an empty target makes execute print the whole scene.
            if (!trim(rest).empty() && !nextToken(rest, c.target, &problem)) return bad("dump: " + problem);
            if (!trim(rest).empty()) return bad("dump: unexpected text: " + std::string(trim(rest)));
        } else if (cmd == "expect-size") {
            c.op = ScriptCommand::Op::ExpectSize;
            std::string size;
            if (!nextToken(rest, c.target, &problem) || !nextToken(rest, size, nullptr))
                return bad("expect-size: needs a file and a size, e.g. expect-size shot.png 270x480");
            if (!parseSize(size, c.width, c.height)) return bad("expect-size: expected WxH, got: " + size);
            if (!trim(rest).empty()) return bad("expect-size: unexpected text: " + std::string(trim(rest)));
        } else {
            return bad("unknown command: " + cmd);
        }
        out.commands.push_back(std::move(c));
    }
    // Nothing runs after the game has ended.
    for (size_t i = 0; i + 1 < out.commands.size(); ++i)
        if (out.commands[i].op == ScriptCommand::Op::ExpectExit) {
            // The message points at the command after expect-exit. Cutting the list there keeps
            // expect-exit last, as poll relies on when it finishes the run without looking at
            // `next_`.
            out.error = ScriptError{out.commands[i + 1].line, "nothing can follow expect-exit: the game has ended"};
            out.commands.resize(i + 1);
            break;
        }
    return out;
}

ParsedScript loadScript(const std::string& path) {
    auto failed = [&](std::string why) {
        ParsedScript p;
        p.error = ScriptError{0, std::move(why)};
        return p;
    };
    std::error_code ec;
    // A folder opens as a stream on Linux and reads as nothing: it would run as an empty script.
    if (std::filesystem::is_directory(path, ec)) return failed(path + " is a folder, not a script file");
    std::ifstream in(path, std::ios::binary);
    if (!in) return failed("cannot read " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    // A file can open and still fail while it is read. Without this check a script cut short would
    // run as if it were complete.
    if (in.bad()) return failed("cannot read " + path);
    return parseScript(ss.str());
}

// --- runner ---

namespace {
// From the steady clock, so setting the system time does not disturb a wait. Its zero point is
// arbitrary, and only differences or limits built from it mean anything.
double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

ScriptRunner::ScriptRunner(eng::Engine& e, std::vector<ScriptCommand> commands)
    : engine_(e), commands_(std::move(commands)) {}

// The line of the command started last, or 0 before the first one. `next_` already points past
// that command.
int ScriptRunner::currentLine() const {
    if (next_ == 0) return 0;
    return commands_[next_ - 1].line;
}

// True while the command started last still holds the script up. Unsent input comes first, since a
// tap or drag is not over until its release has gone out. An `untilFrame_` of 0 and a negative
// `untilTime_` or `downloadsUntil_` mean that no such wait is set.
bool ScriptRunner::waiting() const {
    if (releasePending_) return true;
    if (gestureNext_ < gesture_.size()) return true;
    // Comes before the time check, so expect-exit finishes as soon as the game asks to end instead
    // of sitting out its full time.
    if (awaitingExit_ && engine_.exitRequested()) return false;
    if (untilFrame_ && engine_.time().frameCount < untilFrame_) return true;
    // Ends at whichever comes first, no request pending or the limit passed. poll looks at the
    // count again to learn which it was.
    if (downloadsUntil_ >= 0 && eng::HttpClient::shared().pendingCount() > 0 && wallSeconds() < downloadsUntil_)
        return true;
    if (untilTime_ >= 0 && engine_.time().unscaledTime + kEps < untilTime_) return true;
    return false;
}

// Shortens the last frame of a timed wait so that game time lands on the target. For wait 0.04s,
// two frames of 1/60 s make 0.0333, the rest of 0.0067 is below a full frame, and that is the
// length returned. Frame waits always get full frames.
double ScriptRunner::nextFrameSeconds() const {
    if (untilTime_ >= 0 && !untilFrame_) {
        double rest = untilTime_ - engine_.time().unscaledTime;
        if (rest > kEps && rest < kFrame) return rest;
    }
    return kFrame;
}

void ScriptRunner::abort(std::string message) {
    // A run that is already done or failed keeps its first result.
    if (state_ != State::Running) return;
    state_ = State::Failed;
    error_ = ScriptError{currentLine(), std::move(message)};
}

// Always returns false, so that execute can record an error and leave in a single statement.
bool ScriptRunner::fail(const ScriptCommand& c, std::string message) {
    state_ = State::Failed;
    error_ = ScriptError{c.line, std::move(message)};
    return false;
}

// Moves the script on as far as the present frame allows. Once the run is done or has failed,
// further calls return that state and do nothing else.
ScriptRunner::State ScriptRunner::poll() {
    if (state_ != State::Running) return state_;
    for (;;) {
        if (releasePending_ && engine_.time().frameCount >= untilFrame_) {
            // Second half of a tap: the down was seen in the last frame, now the up.
            releasePending_ = false;
            // Uses the position stored at the press, even if the object has moved or gone since.
            engine_.input().pointer({eng::PointerEvent::Type::Up, {releaseX_, releaseY_}});
            // The game gets one more frame to react to the release. A tap started at frame 100 is
            // released at 101, and the next command starts at 102 at the earliest.
            untilFrame_ = engine_.time().frameCount + 1;
        }
        // Sends one step and then waits a frame, so the game sees the pointer travel instead of
        // getting all moves at once.
        if (gestureNext_ < gesture_.size() && engine_.time().frameCount >= untilFrame_) {
            const GestureStep& g = gesture_[gestureNext_++];
            engine_.input().pointer({static_cast<eng::PointerEvent::Type>(g.type), {g.x, g.y}});
            untilFrame_ = engine_.time().frameCount + 1;
        }
        if (waiting()) return state_;
        // The wait is over. Both limits are reset here because the next command may set just one
        // of them, and a leftover value would hold it up or change its frame length.
        untilFrame_ = 0;
        untilTime_ = -1;
        if (downloadsUntil_ >= 0) {
            downloadsUntil_ = -1;
            // Requests still pending at this point mean that the wall-clock limit ran out, since
            // waiting() would otherwise have gone on.
            if (size_t left = eng::HttpClient::shared().pendingCount()) {
                fail(commands_[next_ - 1], "wait-downloads: " + std::to_string(left) + " requests still unanswered");
                return state_;
            }
        }
        // The time of a background command is up: the game gets its resume before any later
        // command runs.
        if (resumePending_) {
            resumePending_ = false;
            engine_.pause(false);
        }
        if (awaitingExit_) {
            awaitingExit_ = false;
            // `next_` is already one further, so this is the expect-exit itself, needed for its
            // line and its time.
            const ScriptCommand& last = commands_[next_ - 1];
            if (!engine_.exitRequested()) {
                char secs[32];
                std::snprintf(secs, sizeof secs, "%g", last.seconds);
                fail(last, std::string("expect-exit: the game did not end within ") + secs + " s");
                return state_;
            }
            // The run ends here with success, whatever `next_` says.
            state_ = State::Done;
            return state_;
        }
        if (next_ >= commands_.size()) {
            state_ = State::Done;
            return state_;
        }
        // Advanced before the command runs, so that `next_ - 1` names the running command in
        // currentLine and in the checks above.
        const ScriptCommand& c = commands_[next_++];
        // A command that sets no wait is followed by the next one within the same call, so a row
        // of expect lines all look at the same frame.
        if (!execute(c)) return state_;
    }
}

// Starts one command. True means that it passed or has set up a wait for poll to sit out; false
// means that fail has already stored the state and the error.
bool ScriptRunner::execute(const ScriptCommand& c) {
    using Op = ScriptCommand::Op;
    auto now = engine_.time().frameCount;
    auto find = [&](const std::string& path) -> eng::Object* {
        eng::Object* o = engine_.findPath(path);
        // An object marked destroyed counts as missing, even if the path search still finds it.
        return o && !o->destroyed() ? o : nullptr;
    };
    switch (c.op) {
        case Op::Tap: {
            eng::Object* o = find(c.target);
            if (!o) return fail(c, "tap: no object at " + c.target);
            if (!o->activeInHierarchy()) return fail(c, "tap: " + c.target + " is not active");
            eng::Vec2 at = eng::ui::screenCenter(*o);
            // Tap where a player would: the pointer goes through hit-testing, so an object hidden
            // under another one is reported instead of silently missed.
            if (auto* d = eng::ui::InputDispatcher::current()) {
                // Looks up through the parents too, so tapping the label inside a button counts as
                // tapping that button.
                eng::ui::Button* own = o->getComponentInParent<eng::ui::Button>();
                eng::ui::Button* hit = d->buttonAt(at);
                // Compares buttons rather than objects, as the topmost object at the centre may
                // well be the button's own picture or label. A target that belongs to no button
                // skips this check and gets the press anyway.
                if (own && hit != own) {
                    eng::Object* top = d->hitTest(at);
                    return fail(c, "tap: " + c.target + " is covered by " +
                                       (top ? top->path() : std::string("nothing")) + " at its centre");
                }
            }
            engine_.input().pointer({eng::PointerEvent::Type::Down, at});
            releasePending_ = true;
            releaseX_ = at.x;
            releaseY_ = at.y;
            untilFrame_ = now + 1;
            return true;
        }
        case Op::Wheel:
        case Op::Drag: {
            const char* name = c.op == Op::Wheel ? "wheel" : "drag";
            eng::Object* o = find(c.target);
            if (!o) return fail(c, std::string(name) + ": no object at " + c.target);
            if (!o->activeInHierarchy()) return fail(c, std::string(name) + ": " + c.target + " is not active");
            eng::Vec2 at = eng::ui::screenCenter(*o);
            if (c.op == Op::Wheel) {
                eng::PointerEvent w{eng::PointerEvent::Type::Move, at};
                engine_.input().pointer(w);  // the wheel turns where the pointer is
                w.type = eng::PointerEvent::Type::Wheel;
                w.wheel = c.dy;
                engine_.input().pointer(w);
                untilFrame_ = now + 1;
                return true;
            }
            // Down now, one move a frame over the time, up the frame after the last move.
            using T = eng::PointerEvent::Type;
            engine_.input().pointer({T::Down, at});
            gesture_.clear();
            gestureNext_ = 0;
            // 0.25 s gives 15 moves. A very short time such as 0.005 s rounds to 0 and is raised
            // to 1, which also keeps the division below from dividing by zero.
            const int moves = std::max(1, static_cast<int>(std::lround(c.seconds * 60)));
            for (int i = 1; i <= moves; ++i) {
                float f = static_cast<float>(i) / moves;
                // Each position is worked out from the start point, so rounding does not add up.
                // With dy -400 and 15 moves the first lies about 26.7 above or below the start
                // along dy, and the last, at f = 1, is the full distance away.
                gesture_.push_back({static_cast<int>(T::Move), at.x + c.dx * f, at.y + c.dy * f});
            }
            // Released where the last move ended, so the release itself adds no movement.
            gesture_.push_back({static_cast<int>(T::Up), at.x + c.dx, at.y + c.dy});
            untilFrame_ = now + 1;
            return true;
        }
        case Op::ExpectFocused: {
            auto* nav = eng::ui::FocusNavigator::current();
            eng::ui::Button* b = nav ? nav->focused() : nullptr;
            std::string has = b && b->object() ? b->obj().path() : "none";
            // The word none expects that no button has the focus. Any other target needs a focused
            // button whose full path is equal to it.
            if (c.target == "none" ? b != nullptr : (!b || has != c.target))
                return fail(c, "expect-focused: the focus is on " + inQuotes(has) + ", expected " + inQuotes(c.target));
            return true;
        }
        case Op::Back:
            // Back is sent as the Escape key, so it does the same as key Escape.
            engine_.input().pressKey(eng::Key::Escape);
            untilFrame_ = now + 1;
            return true;
        case Op::Type:
            engine_.input().typeText(c.text);
            untilFrame_ = now + 1;
            return true;
        // A wait of 0 is over at once, and the next command runs in the same frame.
        case Op::WaitSeconds: untilTime_ = engine_.time().unscaledTime + c.seconds; return true;
        case Op::Background:
            // As a minimised window: the game hears the pause, time goes on, then the resume.
            engine_.pause(true);
            // The resume cannot follow here, because time has to pass first. poll sends it when
            // `untilTime_` is reached.
            resumePending_ = true;
            untilTime_ = engine_.time().unscaledTime + c.seconds;
            return true;
        case Op::WaitFrames: untilFrame_ = now + static_cast<std::uint64_t>(c.frames); return true;
        case Op::WaitDownloads:
            downloadsUntil_ = wallSeconds() + c.seconds;
            // At least one frame passes before the requests are counted, even if none is pending
            // yet.
            untilFrame_ = now + 1;
            return true;
        case Op::ExpectText: {
            eng::Object* o = find(c.target);
            if (!o) return fail(c, "expect-text: no object at " + c.target);
            auto* t = o->getComponent<eng::ui::TextGraphic>();
            if (!t) return fail(c, "expect-text: " + c.target + " has no label");
            // The raw text is compared first. A rich label also passes when its plain text
            // matches, so a script can spell out either form.
            bool same = t->text() == c.text;
            if (!same)
                if (auto* rich = dynamic_cast<eng::ui::RichLabel*>(t)) same = rich->plainText() == c.text;
            if (!same)
                return fail(
                    c, "expect-text: " + c.target + " shows " + inQuotes(t->text()) + ", expected " + inQuotes(c.text));
            return true;
        }
        case Op::ExpectTop: {
            auto& hook = gameHooks().topOfStack;
            // The screen stack belongs to the game, which supplies this function. Without it the
            // check fails rather than passing unseen.
            if (!hook) return fail(c, "expect-top: no screen stack: the game did not register one");
            std::string top = hook();
            if (top != c.target)
                return fail(c, "expect-top: top screen is " + inQuotes(top) + ", expected " + inQuotes(c.target));
            return true;
        }
        case Op::ExpectActive:
        case Op::ExpectInactive: {
            bool wantActive = c.op == Op::ExpectActive;
            const char* name = wantActive ? "expect-active" : "expect-inactive";
            eng::Object* o = find(c.target);
            // A missing object fails both checks, so expect-inactive cannot be used to show that
            // something does not exist.
            if (!o) return fail(c, std::string(name) + ": no object at " + c.target);
            if (o->activeInHierarchy() != wantActive)
                return fail(c, std::string(name) + ": " + c.target + " is " + (wantActive ? "inactive" : "active"));
            return true;
        }
        case Op::ExpectOnScreen: {
            eng::Object* o = find(c.target);
            if (!o) return fail(c, "expect-on-screen: no object at " + c.target);
            if (!o->activeInHierarchy()) return fail(c, "expect-on-screen: " + c.target + " is not active");
            eng::Vec2 screen = engine_.screenSize();
            // Half a pixel of slack for rounding at the window's edges.
            auto outside = [&](eng::Object& x) -> std::optional<std::string> {
                eng::Rect r = eng::ui::worldRect(x);
                // In a window 270 wide, a right edge at 270.5 still passes and one at 270.6 does
                // not. The result is empty when the rectangle fits, and otherwise a text saying
                // where it lies.
                if (r.x >= -0.5f && r.y >= -0.5f && r.x + r.w <= screen.x + 0.5f && r.y + r.h <= screen.y + 0.5f)
                    return std::nullopt;
                char where[160];
                std::snprintf(where, sizeof where, " is at %.0f,%.0f %.0fx%.0f, outside the %.0fx%.0f window", r.x, r.y,
                              r.w, r.h, screen.x, screen.y);
                return x.path() + where;
            };
            if (auto why = outside(*o)) return fail(c, "expect-on-screen: " + *why);
            // Walks the tree below the target with a list of its own instead of recursion. Of the
            // descendants, only buttons have to fit; other graphics may reach past the window.
            std::vector<eng::Object*> todo{o};
            while (!todo.empty()) {
                eng::Object* x = todo.back();
                todo.pop_back();
                if (x->getComponent<eng::ui::Button>())
                    if (auto why = outside(*x)) return fail(c, "expect-on-screen: " + *why);
                // An inactive or destroyed child is left out together with everything below it.
                for (const auto& child : x->children())
                    if (child->activeInHierarchy() && !child->destroyed()) todo.push_back(child.get());
            }
            return true;
        }
        case Op::Screenshot:
            if (!eng::screenshot(c.target, c.scale)) return fail(c, "screenshot: cannot save " + c.target);
            return true;
        case Op::Key:
            engine_.input().pressKey(static_cast<eng::Key>(c.key));
            untilFrame_ = now + 1;
            return true;
        case Op::ExpectStored: {
            auto& prefs = eng::KeyValueStore::prefs();
            // A missing key reads as the word absent, so expect-stored with that value checks that
            // nothing was stored.
            std::string stored = prefs.hasKey(c.target) ? prefs.getString(c.target) : "absent";
            // Integers are stored as integers: read them back as one when the text is not there.
            if (prefs.hasKey(c.target) && stored.empty()) stored = std::to_string(prefs.getInt(c.target));
            if (stored != c.text)
                return fail(
                    c, "expect-stored: " + c.target + " is " + inQuotes(stored) + ", expected " + inQuotes(c.text));
            return true;
        }
        case Op::ExpectPlaying:
        case Op::ExpectSilent: {
            const bool wantPlaying = c.op == Op::ExpectPlaying;
            const char* name = wantPlaying ? "expect-playing" : "expect-silent";
            // Only this device keeps a list of what was played. With another one neither check can
            // be answered, so both fail, expect-silent included.
            auto* rec = dynamic_cast<eng::NullAudioDevice*>(&eng::AudioDevice::current());
            if (!rec) return fail(c, std::string(name) + ": needs the recording audio device (--headless)");
            bool playing = false;
            // A clip may have been started several times; it counts as playing if at least one of
            // its voices still is.
            for (const auto& p : rec->played())
                if (p.clip == c.target && rec->isPlaying(p.voice)) playing = true;
            if (playing != wantPlaying)
                return fail(c, std::string(name) + ": " + c.target + " is " + (playing ? "playing" : "not playing"));
            return true;
        }
        case Op::ExpectOpened: {
            // Exactly, or up to a final '*' (a mailto: body or a query string is long to spell out).
            const std::string& want = c.target;
            bool prefix = !want.empty() && want.back() == '*';
            // The stem is the target without its star: for mailto:* it is mailto:, and an address
            // passes if it begins with that. A lone * leaves an empty stem, which matches whatever
            // was opened.
            std::string_view stem(want.data(), prefix ? want.size() - 1 : want.size());
            for (const auto& u : platform::urls::opened())
                if (prefix ? std::string_view(u).substr(0, stem.size()) == stem : u == want) return true;
            std::string seen;
            // Lists the addresses that were opened, so that the message shows a near miss.
            for (const auto& u : platform::urls::opened()) seen += (seen.empty() ? "" : ", ") + inQuotes(u);
            return fail(c, "expect-opened: " + inQuotes(want) +
                               " was not opened (opened: " + (seen.empty() ? std::string("nothing") : seen) + ")");
        }
        case Op::ExpectExit:
            // Ends when the game asks to end, or fails when the time is up first.
            awaitingExit_ = true;
            // The latest moment for the game to ask to end. waiting() lets go earlier if it does.
            untilTime_ = engine_.time().unscaledTime + c.seconds;
            return true;
        case Op::Dump: {
            std::string text;
            if (c.target.empty()) {
                text = eng::ui::dumpScene(engine_);
            } else {
                eng::Object* o = find(c.target);
                if (!o) return fail(c, "dump: no object at " + c.target);
                text = eng::ui::dumpTree(*o);
            }
            std::fputs(text.c_str(), stdout);
            // Flushed at once, so the dump is not left in the buffer if the run stops soon after.
            std::fflush(stdout);
            return true;
        }
        case Op::ExpectSize: {
            std::string why;
            SDL_Surface* s = eng::image::load(c.target, &why);
            if (!s) return fail(c, "expect-size: cannot read " + c.target + ": " + why);
            // Copied before the surface is freed, since the message below still needs the size.
            // Freeing it here covers both ways out.
            int w = s->w, h = s->h;
            SDL_FreeSurface(s);
            if (w != c.width || h != c.height)
                return fail(c, "expect-size: " + c.target + " is " + std::to_string(w) + "x" + std::to_string(h) +
                                   ", expected " + std::to_string(c.width) + "x" + std::to_string(c.height));
            return true;
        }
    }
    // Each case above returns by itself, so only an op without a case gets here.
    return fail(c, "unknown command");
}

}  // namespace ws::app
