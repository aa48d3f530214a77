// The script driver: parse errors name their line; commands run frame-exactly against a scene.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "app/cli.h"
#include "app/demo.h"
#include "app/script.h"
#include "engine/backend/headless_backend.h"
#include "engine/ui/ui.h"

namespace {

using ws::app::parseScript;
using ws::app::ScriptCommand;
using ws::app::ScriptRunner;
using Op = ScriptCommand::Op;

TEST(ScriptParser, ReadsEveryCommand) {
    auto p = parseScript(
        "# a comment\n"
        "\n"
        "tap Canvas/PlayButton\n"
        "  back  \r\n"
        "type AB\n"
        "wait 0.5s\n"
        "wait 2 s\n"
        "wait 3 frames\n"
        "wait 1 frame\n"
        "expect-text Canvas/Title Four pictures,  one word\n"
        "expect-text Canvas/Empty\n"
        "expect-top GameScreen\n"
        "expect-active \"Canvas/Home Screen\"\n"
        "expect-inactive Canvas/X\n"
        "screenshot out.png\n"
        "screenshot half.png 0.5\n"
        "expect-size half.png 270x480\n");
    ASSERT_FALSE(p.error) << p.error->format();
    ASSERT_EQ(p.commands.size(), 15u);
    const auto& c = p.commands;
    EXPECT_EQ(c[0].op, Op::Tap);
    EXPECT_EQ(c[0].target, "Canvas/PlayButton");
    EXPECT_EQ(c[0].line, 3);
    EXPECT_EQ(c[1].op, Op::Back);
    EXPECT_EQ(c[2].text, "AB");
    EXPECT_EQ(c[3].op, Op::WaitSeconds);
    EXPECT_DOUBLE_EQ(c[3].seconds, 0.5);
    EXPECT_DOUBLE_EQ(c[4].seconds, 2);
    EXPECT_EQ(c[5].op, Op::WaitFrames);
    EXPECT_EQ(c[5].frames, 3);
    EXPECT_EQ(c[6].frames, 1);
    EXPECT_EQ(c[7].text, "Four pictures,  one word") << "the rest of the line, inner spaces kept";
    // A path with nothing after it is valid and means that an empty text is expected, not that an
    // argument is missing.
    EXPECT_EQ(c[8].text, "");
    EXPECT_EQ(c[9].target, "GameScreen");
    // Quotes let a path contain a space and are not part of the target.
    EXPECT_EQ(c[10].target, "Canvas/Home Screen");
    EXPECT_EQ(c[11].op, Op::ExpectInactive);
    // A screenshot without a scale is taken at full size.
    EXPECT_FLOAT_EQ(c[12].scale, 1);
    EXPECT_FLOAT_EQ(c[13].scale, 0.5f);
    EXPECT_EQ(c[14].width, 270);
    EXPECT_EQ(c[14].height, 480);
}

TEST(ScriptParser, ErrorsNameTheLine) {
    // Each script holds one mistake. The line is the one the error must carry, counted from 1 with
    // comments and blank lines included, and the fragment may stand anywhere in the message.
    struct Case {
        std::string script;
        int line;
        std::string fragment;
    } cases[] = {
        {"tap A\njump B\n", 2, "unknown command: jump"},
        {"# only\n\n\nwait abc s\n", 4, "not a number of seconds: abc"},
        {"wait 0.5\n", 1, "give seconds"},
        {"wait -1s\n", 1, "not a number of seconds"},
        {"wait 1.5 frames\n", 1, "not a number of frames"},
        // Waits longer than a day of game time are mistakes that would keep a run busy for ever.
        {"wait 1e12s\n", 1, "1e12 s is too long"},
        {"wait 86401 s\n", 1, "too long"},
        {"wait 5184001 frames\n", 1, "too long"},
        {"wait 99999999999 frames\n", 1, "99999999999 frames is too long"},
        {"wait 99999999999999999999999 frames\n", 1, "too long"},
        {"wait -3 frames\n", 1, "not a number of frames"},
        {"wait 3 minutes\n", 1, "give seconds"},
        {"wait\n", 1, "needs a time"},
        {"back\ntap\n", 2, "tap: needs an object path"},
        {"tap A B\n", 1, "unexpected text"},
        {"tap \"A/B\n", 1, "unclosed quote"},
        {"back now\n", 1, "back: takes nothing"},
        {"type\n", 1, "needs the letters"},
        {"expect-text\n", 1, "needs an object path"},
        {"expect-top\n", 1, "needs a screen name"},
        {"expect-active\n", 1, "needs an object path"},
        {"screenshot\n", 1, "needs a file name"},
        {"screenshot a.png zero\n", 1, "scale must be"},
        {"screenshot a.png 0\n", 1, "scale must be"},
        {"expect-size a.png\n", 1, "needs a file and a size"},
        {"expect-size a.png 270by480\n", 1, "expected WxH"},
        {"expect-size a.png 0x480\n", 1, "expected WxH"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto p = parseScript(c.script);
        ASSERT_TRUE(p.error.has_value());
        EXPECT_EQ(p.error->line, c.line);
        EXPECT_NE(p.error->message.find(c.fragment), std::string::npos) << p.error->message;
        // rfind with position 0 tests for a prefix: the formatted error must begin with "script:",
        // the line number and a colon.
        EXPECT_EQ(p.error->format().rfind("script:" + std::to_string(c.line) + ": ", 0), 0u) << p.error->format();
    }
}

TEST(ScriptParser, KeysWheelDragAndFocus) {
    // One table serves several commands, so the columns a command does not use are left at 0 and
    // are compared only for the commands that use them.
    struct Case {
        const char* line;
        Op op;
        int key;
        float dx, dy;
        double seconds;
    } cases[] = {
        {"key Tab", Op::Key, static_cast<int>(eng::Key::Tab), 0, 0, 0},
        {"key Shift+Tab", Op::Key, static_cast<int>(eng::Key::BackTab), 0, 0, 0},
        {"key Enter", Op::Key, static_cast<int>(eng::Key::Return), 0, 0, 0},
        {"key Return", Op::Key, static_cast<int>(eng::Key::Return), 0, 0, 0},
        {"key Escape", Op::Key, static_cast<int>(eng::Key::Escape), 0, 0, 0},
        {"key Home", Op::Key, static_cast<int>(eng::Key::Home), 0, 0, 0},
        {"key End", Op::Key, static_cast<int>(eng::Key::End), 0, 0, 0},
        {"key PageDown", Op::Key, static_cast<int>(eng::Key::PageDown), 0, 0, 0},
        {"wheel Canvas/List -3", Op::Wheel, 0, 0, -3, 0},
        {"drag Canvas/List 0 -400", Op::Drag, 0, 0, -400, 0.25},
        {"drag Canvas/List 10.5 20 0.5s", Op::Drag, 0, 10.5f, 20, 0.5},
        {"expect-focused none", Op::ExpectFocused, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The text has no newline at its end; a last line without one must still be parsed.
        auto p = parseScript(c.line);
        ASSERT_FALSE(p.error) << p.error->format();
        ASSERT_EQ(p.commands.size(), 1u);
        const auto& cmd = p.commands[0];
        EXPECT_EQ(cmd.op, c.op);
        if (c.op == Op::Key) {
            EXPECT_EQ(cmd.key, c.key);
        }
        // A wheel command has a single number, which lands in dy and leaves dx at 0: "-3" gives
        // (0, -3).
        if (c.op == Op::Drag || c.op == Op::Wheel) {
            EXPECT_FLOAT_EQ(cmd.dx, c.dx);
            EXPECT_FLOAT_EQ(cmd.dy, c.dy);
        }
        // A drag without a time gets 0.25 s, as in the first drag row; a given time replaces it.
        if (c.op == Op::Drag) {
            EXPECT_DOUBLE_EQ(cmd.seconds, c.seconds);
        }
    }
    // Only the message is checked here. A drag time must be above 0 and at most 10 seconds, and
    // nothing may follow it.
    struct Bad {
        const char* line;
        const char* fragment;
    } bad[] = {
        {"key Tabulator", "unknown key: Tabulator"},
        {"key tab", "unknown key"},  // names are exact
        {"wheel Canvas/List", "needs an object path and notches"},
        {"wheel Canvas/List down", "not a number: down"},
        {"drag Canvas/List 0", "needs an object path, dx and dy"},
        {"drag Canvas/List 0 -400 0", "the time must be above 0"},
        {"drag Canvas/List 0 -400 60", "at most 10 seconds"},
        {"drag Canvas/List 0 -400 1 more", "unexpected text"},
        {"expect-focused", "needs an object path or none"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.line);
        auto p = parseScript(b.line);
        ASSERT_TRUE(p.error.has_value());
        EXPECT_NE(p.error->message.find(b.fragment), std::string::npos) << p.error->message;
    }
}

TEST(ScriptParser, UnreadableFile) {
    // A file that cannot be read comes back as an error in the result, in the same place as a
    // parse error, so callers have one thing to check.
    auto p = ws::app::loadScript("/no/such/script.txt");
    ASSERT_TRUE(p.error.has_value());
    EXPECT_NE(p.error->message.find("cannot read"), std::string::npos);
}

TEST(ScriptParser, LongestWaitsAreAccepted) {
    // Both limits are one day: 86400 s, and at 60 frames a second 86400 * 60 = 5184000 frames. One
    // more of either is refused in ErrorsNameTheLine, so the limits themselves are still allowed.
    auto p = parseScript("wait 86400s\nwait 5184000 frames\n");
    ASSERT_FALSE(p.error.has_value()) << p.error->format();
    EXPECT_DOUBLE_EQ(p.commands[0].seconds, 86400);
    EXPECT_EQ(p.commands[1].frames, 5184000);
}

TEST(ScriptParser, AFolderIsNotAScript) {
    // A folder gets a message of its own instead of the "cannot read" of a missing path.
    auto p = ws::app::loadScript(std::filesystem::temp_directory_path().string());
    ASSERT_TRUE(p.error.has_value());
    EXPECT_NE(p.error->message.find("is a folder, not a script file"), std::string::npos) << p.error->message;
}

// The demo scene on a headless backend, driven by scripts.
class ScriptRun : public ::testing::Test {
protected:
    // The size matters to ScreenshotAndSize, which expects 270x480 at half scale.
    ScriptRun() : app(e, eng::BackendConfig::offscreen(540, 960)), ui(e, app.backend().renderer()) {}
    void SetUp() override {
        ASSERT_TRUE(app.ok()) << app.error();
        ws::app::buildDemoScene(e);
        // One frame runs before any script, so tests that count frames compare with a count taken
        // afterwards instead of assuming zero.
        app.backend().step(1.0 / 60);
    }
    // The hook is reached through a global, so one set by a test would outlive the fixture and
    // answer expect-top in the next test.
    void TearDown() override { ws::app::gameHooks().topOfStack = nullptr; }

    // Runs a script to its end as the headless loop does; returns the error text or "".
    std::string run(const std::string& text, int maxFrames = 10000) {
        // A script that does not parse never reaches the engine; its parse error is returned in
        // the same form as a failure while running, so tests compare both alike.
        auto parsed = parseScript(text);
        if (parsed.error) return parsed.error->format();
        // The runner is new for each call while the engine and the scene stay, so effects such as
        // a button's press count carry over between calls within one test.
        ScriptRunner r(e, parsed.commands);
        // poll comes before each step, so a script that needs no frame draws none. The runner also
        // picks the length of the next frame, which is how a wait can end between two ticks of
        // 1/60 s. The frame limit keeps a script that never finishes from hanging the test.
        int n = 0;
        while (r.poll() == ScriptRunner::State::Running && n++ < maxFrames) app.backend().step(r.nextFrameSeconds());
        return r.error() ? r.error()->format() : "";
    }

    // The engine comes first because the app and the UI system are built on it, and it is
    // destroyed last.
    eng::Engine e;
    eng::App app;
    eng::ui::UiSystem ui;
};

TEST_F(ScriptRun, TapGoesThroughHitTestingAndTakesTwoFrames) {
    // Compared as a difference, since SetUp has already run a frame.
    auto before = e.time().frameCount;
    EXPECT_EQ(run("tap Canvas/PlayButton\n"), "");
    EXPECT_EQ(e.time().frameCount - before, 2u) << "down in one frame, up in the next";
    // The same scene is still running, so the label shows the press from the first script and then
    // counts on to 2.
    EXPECT_EQ(run("expect-text Canvas/PlayButton/Label Pressed 1\n"
                  "tap Canvas/PlayButton/Label\n"  // a label on the button reaches the button
                  "expect-text Canvas/PlayButton/Label Pressed 2\n"),
              "");
}

TEST_F(ScriptRun, WaitsAreFrameExact) {
    // Frames are 1/60 s long: 0.5 s is 30 of them, and commands that send input, such as back and
    // type, take one frame each.
    struct Case {
        std::string script;
        std::uint64_t frames;
        double seconds;
    } cases[] = {
        {"wait 3 frames\n", 3, 3.0 / 60}, {"wait 0 frames\n", 0, 0},
        {"wait 0.5s\n", 30, 0.5},         {"wait 0.025s\n", 2, 0.025},  // one full frame and the 0.00833 s left
        {"back\n", 1, 1.0 / 60},          {"type Q\n", 1, 1.0 / 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // All cases share one engine, so each measures from its own starting count and time.
        auto f0 = e.time().frameCount;
        double t0 = e.time().unscaledTime;
        EXPECT_EQ(run(c.script), "");
        EXPECT_EQ(e.time().frameCount - f0, c.frames);
        // The tight tolerance proves that the last frame of a wait is cut short: 0.025 s rounded
        // up to two full frames would give 0.0333 s and fail.
        EXPECT_NEAR(e.time().unscaledTime - t0, c.seconds, 1e-9);
    }
}

TEST_F(ScriptRun, BackAndTypeReachTheInput) {
    // The probe appends whatever text each frame brings, so letters left in the input for a second
    // frame would show up twice in the result.
    struct Probe : eng::ComponentT<Probe> {
        std::string typed;
        int backs = 0;
        void update() override {
            typed += eng::engine().input().text();
            if (eng::engine().input().backKeyDown()) ++backs;
        }
    };
    auto* p = e.createObject("Probe")->addComponent<Probe>();
    // Three commands, three frames: the text of the two type commands arrives in order, and back
    // is seen in exactly one frame.
    EXPECT_EQ(run("type A\ntype BC\nback\n"), "");
    EXPECT_EQ(p->typed, "ABC");
    EXPECT_EQ(p->backs, 1);
}

TEST_F(ScriptRun, DragMovesOverItsFramesAndEndsWithTheUp) {
    // Records the type of each pointer event in order, so both the number of events and the first
    // and last of them can be checked.
    struct Probe : eng::ComponentT<Probe> {
        std::vector<eng::PointerEvent::Type> seen;
        void update() override {
            for (const auto& p : eng::engine().input().pointerEvents()) seen.push_back(p.type);
        }
    };
    auto* p = e.createObject("Probe")->addComponent<Probe>();
    auto before = e.time().frameCount;
    EXPECT_EQ(run("drag Canvas/PlayButton 0 -100 0.1\n"), "");
    // Down, six moves (0.1 s), up: one a frame.
    EXPECT_EQ(e.time().frameCount - before, 8u);
    // Eight frames and eight events, so no frame passed without one.
    ASSERT_EQ(p->seen.size(), 8u);
    EXPECT_EQ(p->seen.front(), eng::PointerEvent::Type::Down);
    EXPECT_EQ(p->seen.back(), eng::PointerEvent::Type::Up);
    EXPECT_EQ(run("drag Canvas/Nothing 0 10\n"), "script:1: drag: no object at Canvas/Nothing");
    EXPECT_EQ(run("expect-focused none\n"), "");
    // Tab moves the focus off "none", so the second line must fail. Only the start of the message
    // is compared because the focused object's path follows it.
    EXPECT_EQ(run("key Tab\nexpect-focused none\n").rfind("script:2: expect-focused: the focus is on", 0), 0u);
}

TEST_F(ScriptRun, FailuresNameTheLine) {
    // The expect-top row below depends on there being no hook.
    ws::app::gameHooks().topOfStack = nullptr;
    struct Case {
        std::string script;
        std::string error;  // prefix
    } cases[] = {
        {"wait 1 frames\ntap Canvas/Nothing\n", "script:2: tap: no object at Canvas/Nothing"},
        {"expect-text Canvas/Title Wordsite\n",
         "script:1: expect-text: Canvas/Title shows \"Wordsight\", expected \"Wordsite\""},
        {"expect-text Canvas/PlayButton Play\n", "script:1: expect-text: Canvas/PlayButton has no label"},
        {"expect-inactive Canvas/Title\n", "script:1: expect-inactive: Canvas/Title is active"},
        {"expect-active Canvas/Nope\n", "script:1: expect-active: no object at Canvas/Nope"},
        {"expect-top HomeScreen\n", "script:1: expect-top: no screen stack"},
        {"expect-size /no/such.png 1x1\n", "script:1: expect-size: cannot read /no/such.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        std::string err = run(c.script);
        EXPECT_EQ(err.rfind(c.error, 0), 0u) << err;
    }
}

TEST_F(ScriptRun, TapRefusesInactiveAndCoveredObjects) {
    // Inactive and covered are told apart: first the button itself is switched off, later it is
    // active but something lies over it.
    e.findPath("Canvas/PlayButton")->setActive(false);
    EXPECT_EQ(run("tap Canvas/PlayButton\n"), "script:1: tap: Canvas/PlayButton is not active");
    // The lookup has to find the object although it is inactive, so findPath does not skip
    // inactive objects.
    e.findPath("Canvas/PlayButton")->setActive(true);
    // A full-screen panel drawn over everything takes the tap.
    eng::Object* cover = e.createObject("Cover", e.findPath("Canvas"));
    // Created last under the canvas and stretched over it, the panel lies above the button.
    cover->rect.stretch();
    // A fully transparent image still takes the tap: what counts is the image's area, not whether
    // anything of it can be seen.
    cover->addComponent<eng::ui::Image>()->setColor(eng::Color::clear());
    std::string err = run("tap Canvas/PlayButton\n");
    EXPECT_NE(err.find("is covered by Canvas/Cover"), std::string::npos) << err;
    EXPECT_EQ(run("expect-text Canvas/PlayButton/Label Play\n"), "") << "the covered button was not pressed";
}

TEST_F(ScriptRun, ExpectTopAsksTheGame) {
    // The runner knows nothing of screens itself; it compares the name in the script with what
    // this hook returns. TearDown clears the hook again.
    ws::app::gameHooks().topOfStack = [] { return std::string("HomeScreen"); };
    EXPECT_EQ(run("expect-top HomeScreen\n"), "");
    EXPECT_EQ(run("expect-top GameScreen\n"),
              "script:1: expect-top: top screen is \"HomeScreen\", expected \"GameScreen\"");
}

TEST_F(ScriptRun, ScreenshotAndSize) {
    // The process id keeps parallel runs from sharing the folder.
    auto dir = std::filesystem::temp_directory_path() / ("ws_script_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string shot = (dir / "s.png").string();
    // The frame is 540x960, so a scale of 0.5 gives 270x480. Both commands are in one script, so
    // the file must be complete when the next command reads it.
    EXPECT_EQ(run("screenshot " + shot + " 0.5\nexpect-size " + shot + " 270x480\n"), "");
    // Reads the file left by the first script and names both the real and the expected size.
    EXPECT_EQ(run("expect-size " + shot + " 540x960\n"),
              "script:1: expect-size: " + shot + " is 270x480, expected 540x960");
    std::filesystem::remove_all(dir);
}

TEST_F(ScriptRun, AbortReportsTheLineBeingWaitedOn) {
    auto parsed = parseScript("back\nwait 10s\nback\n");
    ScriptRunner r(e, parsed.commands);
    for (int i = 0; i < 5 && r.poll() == ScriptRunner::State::Running; ++i) app.backend().step(r.nextFrameSeconds());
    r.abort("stopped");
    ASSERT_TRUE(r.error());
    EXPECT_EQ(r.error()->format(), "script:2: stopped");
}

TEST_F(ScriptRun, ExpectExitEndsTheScriptWhenTheGameEnds) {
    // Nothing can follow it: those commands would never run.
    EXPECT_EQ(run("expect-exit 1s\nback\n"), "script:2: nothing can follow expect-exit: the game has ended");
    EXPECT_EQ(run("expect-exit\n"), "script:1: expect-exit: needs a time, e.g. expect-exit 1s");
    // The time is an upper limit: if the game is still running when it is over, the command fails
    // with its own line.
    EXPECT_EQ(run("wait 2 frames\nexpect-exit 0.25s\n"), "script:2: expect-exit: the game did not end within 0.25 s");
    // The game ends 0.3 s in: the script is done at the next frame, before the time is up.
    struct Quitter : eng::ComponentT<Quitter> {
        void start() override {
            // The delay counts in game time from the component's start, not from the beginning of
            // the script.
            invoke("quit", 0.3, [] { eng::engine().requestExit(); });
        }
    };
    // Added only now, so the exit cannot cut short the scripts above.
    e.createObject("Quitter")->addComponent<Quitter>();
    const double t0 = e.time().unscaledTime;
    EXPECT_EQ(run("expect-exit 1s\n"), "");
    // The game asks to end at about 0.3 s and the runner notices at its next poll. One frame of
    // tolerance either way accepts 0.3 to 0.333 s, far from the 1 s limit.
    EXPECT_NEAR(e.time().unscaledTime - t0, 0.3 + 1.0 / 60, 1.0 / 60);
}

}  // namespace
