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
    EXPECT_EQ(c[8].text, "");
    EXPECT_EQ(c[9].target, "GameScreen");
    EXPECT_EQ(c[10].target, "Canvas/Home Screen");
    EXPECT_EQ(c[11].op, Op::ExpectInactive);
    EXPECT_FLOAT_EQ(c[12].scale, 1);
    EXPECT_FLOAT_EQ(c[13].scale, 0.5f);
    EXPECT_EQ(c[14].width, 270);
    EXPECT_EQ(c[14].height, 480);
}

TEST(ScriptParser, ErrorsNameTheLine) {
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
        EXPECT_EQ(p.error->format().rfind("script:" + std::to_string(c.line) + ": ", 0), 0u) << p.error->format();
    }
}

TEST(ScriptParser, UnreadableFile) {
    auto p = ws::app::loadScript("/no/such/script.txt");
    ASSERT_TRUE(p.error.has_value());
    EXPECT_NE(p.error->message.find("cannot read"), std::string::npos);
}

TEST(ScriptParser, LongestWaitsAreAccepted) {
    auto p = parseScript("wait 86400s\nwait 5184000 frames\n");
    ASSERT_FALSE(p.error.has_value()) << p.error->format();
    EXPECT_DOUBLE_EQ(p.commands[0].seconds, 86400);
    EXPECT_EQ(p.commands[1].frames, 5184000);
}

TEST(ScriptParser, AFolderIsNotAScript) {
    auto p = ws::app::loadScript(std::filesystem::temp_directory_path().string());
    ASSERT_TRUE(p.error.has_value());
    EXPECT_NE(p.error->message.find("is a folder, not a script file"), std::string::npos) << p.error->message;
}

// The demo scene on a headless backend, driven by scripts.
class ScriptRun : public ::testing::Test {
protected:
    ScriptRun() : app(e, eng::BackendConfig::offscreen(540, 960)), ui(e, app.backend().renderer()) {}
    void SetUp() override {
        ASSERT_TRUE(app.ok()) << app.error();
        ws::app::buildDemoScene(e);
        app.backend().step(1.0 / 60);
    }
    void TearDown() override { ws::app::gameHooks().topOfStack = nullptr; }

    // Runs a script to its end as the headless loop does; returns the error text or "".
    std::string run(const std::string& text, int maxFrames = 10000) {
        auto parsed = parseScript(text);
        if (parsed.error) return parsed.error->format();
        ScriptRunner r(e, parsed.commands);
        int n = 0;
        while (r.poll() == ScriptRunner::State::Running && n++ < maxFrames) app.backend().step(r.nextFrameSeconds());
        return r.error() ? r.error()->format() : "";
    }

    eng::Engine e;
    eng::App app;
    eng::ui::UiSystem ui;
};

TEST_F(ScriptRun, TapGoesThroughHitTestingAndTakesTwoFrames) {
    auto before = e.time().frameCount;
    EXPECT_EQ(run("tap Canvas/PlayButton\n"), "");
    EXPECT_EQ(e.time().frameCount - before, 2u) << "down in one frame, up in the next";
    EXPECT_EQ(run("expect-text Canvas/PlayButton/Label Pressed 1\n"
                  "tap Canvas/PlayButton/Label\n"  // a label on the button reaches the button
                  "expect-text Canvas/PlayButton/Label Pressed 2\n"),
              "");
}

TEST_F(ScriptRun, WaitsAreFrameExact) {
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
        auto f0 = e.time().frameCount;
        double t0 = e.time().unscaledTime;
        EXPECT_EQ(run(c.script), "");
        EXPECT_EQ(e.time().frameCount - f0, c.frames);
        EXPECT_NEAR(e.time().unscaledTime - t0, c.seconds, 1e-9);
    }
}

TEST_F(ScriptRun, BackAndTypeReachTheInput) {
    struct Probe : eng::ComponentT<Probe> {
        std::string typed;
        int backs = 0;
        void update() override {
            typed += eng::engine().input().text();
            if (eng::engine().input().backKeyDown()) ++backs;
        }
    };
    auto* p = e.createObject("Probe")->addComponent<Probe>();
    EXPECT_EQ(run("type A\ntype BC\nback\n"), "");
    EXPECT_EQ(p->typed, "ABC");
    EXPECT_EQ(p->backs, 1);
}

TEST_F(ScriptRun, FailuresNameTheLine) {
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
    e.findPath("Canvas/PlayButton")->setActive(false);
    EXPECT_EQ(run("tap Canvas/PlayButton\n"), "script:1: tap: Canvas/PlayButton is not active");
    e.findPath("Canvas/PlayButton")->setActive(true);
    // A full-screen panel drawn over everything takes the tap.
    eng::Object* cover = e.createObject("Cover", e.findPath("Canvas"));
    cover->rect.stretch();
    cover->addComponent<eng::ui::Image>()->setColor(eng::Color::clear());
    std::string err = run("tap Canvas/PlayButton\n");
    EXPECT_NE(err.find("is covered by Canvas/Cover"), std::string::npos) << err;
    EXPECT_EQ(run("expect-text Canvas/PlayButton/Label Play\n"), "") << "the covered button was not pressed";
}

TEST_F(ScriptRun, ExpectTopAsksTheGame) {
    ws::app::gameHooks().topOfStack = [] { return std::string("HomeScreen"); };
    EXPECT_EQ(run("expect-top HomeScreen\n"), "");
    EXPECT_EQ(run("expect-top GameScreen\n"),
              "script:1: expect-top: top screen is \"HomeScreen\", expected \"GameScreen\"");
}

TEST_F(ScriptRun, ScreenshotAndSize) {
    auto dir = std::filesystem::temp_directory_path() / ("ws_script_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string shot = (dir / "s.png").string();
    EXPECT_EQ(run("screenshot " + shot + " 0.5\nexpect-size " + shot + " 270x480\n"), "");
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

}  // namespace
