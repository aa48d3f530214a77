#pragma once
// The `wordsight` command line and the hooks through which the game plugs into the program.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace eng {
class Engine;
}

namespace ws::app {

struct Options {
    bool headless = false;
    bool help = false;
    bool demo = false;    // show the engine's own demo scene even when the game registered one
    int frames = -1;      // -1: no frame limit
    std::string dataDir;  // empty: the user's default data folder
    std::string script;   // script file to drive the run
    int width = 540;
    int height = 960;
    bool sizeGiven = false;
    std::string contentDir;                                     // empty: the built-in content folder
    std::vector<std::pair<std::string, std::string>> settings;  // --set key=value, in order
    int autoplay = -1;                                          // -1: not asked for
    bool verbose = false;   // every log line on the terminal, not only warnings and errors
    bool dumpTree = false;  // print the scene tree on standard output when the run ends
};

struct ParseResult {
    Options options;
    std::optional<std::string> error;  // set when the arguments are not understood
};

ParseResult parseCommandLine(const std::vector<std::string>& args);
ParseResult parseCommandLine(int argc, char** argv);
std::string usage();

// Runs the program for parsed options (everything main does after parsing); returns the exit code:
// 0 done, 1 a failure (script, window, data folder), 2 bad arguments.
int runProgram(const Options& options);

// What the game registers so the program can run it: main calls ws::app::registerGame() (app/scene.h)
// before runProgram, which fills these. When buildScene is empty, or with --demo, the program shows
// the demo scene (app/demo.cpp).
struct GameHooks {
    // Called once the content folder and settings are known, before the backend starts: work that
    // needs neither (reading layout files) can begin on a worker meanwhile.
    std::function<void(const Options&)> prepare;
    // Builds the game into the engine's scene, at least what the first frame shows; false means it
    // could not.
    std::function<bool(eng::Engine&, const Options&)> buildScene;
    // Builds whatever buildScene left for later: called once the first frame is shown, or at once
    // when a script or the autoplay may reach any screen from the first frame on.
    std::function<bool()> completeScene;
    // Called once, after the first frame is shown: start-up work that can wait until then.
    std::function<void()> firstFrameShown;
    // Name of the screen on top of the game's screen stack (script command expect-top).
    std::function<std::string()> topOfStack;
    // Solves this many levels by tapping tiles as a player would (--autoplay N).
    std::function<void(int levels)> autoplay;
};
GameHooks& gameHooks();

}  // namespace ws::app
