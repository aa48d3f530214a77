#pragma once
// Script driver: a plain text file of commands, one per line, run against the live scene.
//
//   # comment (whole lines only)
//   tap Canvas/HomeScreen/PlayButton      pointer down and up at the object's centre (must be active)
//   back                                  the back key (Escape)
//   key PageDown                          a key: Tab, Shift+Tab, Enter (Return), Space, Escape, Backspace,
//                                         Up, Down, Left, Right, PageUp, PageDown, Home, End
//   wheel <path> -3                       mouse wheel notches at the object's centre (negative: down)
//   drag <path> 0 -400 [0.25]             pointer down at the centre, moved by dx dy window pixels over
//                                         the seconds (one move a frame), then up
//   expect-focused <path> | expect-focused none   the button with keyboard focus
//   type A                                text input
//   wait 0.5s | wait 3 frames             headless: exact frames of 1/60 s
//   wait-downloads [30s]                  frames run until every HTTP request made so far is answered
//                                         (at most that much wall-clock time; unanswered ones fail)
//   expect-text Canvas/Title Wordsight    the label's text equals the rest of the line
//   expect-top GameScreen                 the screen on top of the game's stack
//   expect-active <path> | expect-inactive <path>
//   expect-on-screen <path>               the object and every active button in it lie inside the window
//   screenshot out.png [scale]
//   expect-size out.png 270x480
//   dump [path]                           prints the tree (all of it, or below the object) on standard output
//   expect-stored coinBalance 110         the stored value of the key ("absent" when there is none)
//   expect-playing music_1 | expect-silent music_1   a clip sounds now (headless recording device)
//   expect-opened mailto:*                an address was opened (exactly, or up to a final *)
//   background 12s                        the game goes to the background (paused as a minimised
//                                         window is) for that much game time, then comes back
//   expect-exit 1s                        the game ends itself within the time (the last command)
//
// A path holding spaces can be written in double quotes. Any error prints as
// "script:<line>: <message>".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class Engine;
}

namespace ws::app {

struct ScriptCommand {
    enum class Op {
        Tap,
        Back,
        Type,
        WaitSeconds,
        WaitFrames,
        WaitDownloads,
        ExpectText,
        ExpectTop,
        ExpectActive,
        ExpectInactive,
        Screenshot,
        ExpectSize,
        ExpectOnScreen,
        Dump,
        ExpectStored,
        ExpectPlaying,
        ExpectSilent,
        Key,
        ExpectOpened,
        Wheel,
        Drag,
        ExpectFocused,
        Background,
        ExpectExit
    };
    Op op = Op::Back;
    int line = 0;
    std::string target;  // object path, screen name or file
    std::string text;    // expect-text: the expected text; type: the letters
    double seconds = 0;
    int frames = 0;
    float scale = 1;
    int width = 0, height = 0;
    int key = 0;           // key: an eng::Key
    float dx = 0, dy = 0;  // drag: window pixels; wheel: notches in dy
};

struct ScriptError {
    int line = 0;
    std::string message;
    // "script:<line>: <message>"
    std::string format() const;
};

struct ParsedScript {
    std::vector<ScriptCommand> commands;
    std::optional<ScriptError> error;  // the first bad line; commands are then incomplete
};

ParsedScript parseScript(std::string_view text);
// Reads and parses a file; an unreadable file is an error on line 0.
ParsedScript loadScript(const std::string& path);

// Runs parsed commands against an engine, a few at a time between frames. The loop calls poll()
// before each frame and steps the engine by nextFrameSeconds() (headless) or the wall clock.
class ScriptRunner {
public:
    enum class State { Running, Done, Failed };

    ScriptRunner(eng::Engine& e, std::vector<ScriptCommand> commands);

    // Carries out every command that needs no frame, up to the next wait; Failed stops for good.
    State poll();
    State state() const { return state_; }
    // Headless frame length: 1/60 s, or the shorter rest of a wait in seconds.
    double nextFrameSeconds() const;
    const std::optional<ScriptError>& error() const { return error_; }
    // Line of the command being carried out or waited on (0 before the first).
    int currentLine() const;
    // Called by the loop when the run ends early (game quit, frame limit) with commands left.
    void abort(std::string message);

private:
    bool waiting() const;
    // Carries out one command; false on error (error_ set).
    bool execute(const ScriptCommand& c);
    bool fail(const ScriptCommand& c, std::string message);

    eng::Engine& engine_;
    std::vector<ScriptCommand> commands_;
    size_t next_ = 0;
    State state_ = State::Running;
    std::optional<ScriptError> error_;
    // What the current command waits for.
    double untilTime_ = -1;         // unscaled engine time
    std::uint64_t untilFrame_ = 0;  // engine frame count
    double downloadsUntil_ = -1;    // wait-downloads: wall-clock seconds (steady clock)
    bool releasePending_ = false;   // a tap's pointer up is still to be sent
    // A drag's pointer events still to be sent, one a frame: (eng::PointerEvent::Type, x, y).
    struct GestureStep {
        int type;
        float x, y;
    };
    std::vector<GestureStep> gesture_;
    size_t gestureNext_ = 0;
    bool resumePending_ = false;  // background: the game is told it is back once the wait ends
    bool awaitingExit_ = false;   // expect-exit: the wait ends early when the game asks to end
    float releaseX_ = 0, releaseY_ = 0;
};

}  // namespace ws::app
