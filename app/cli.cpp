/*
 * Turns the argument list into an Options value, or into an error message for the first argument
 * that does not fit. The argc/argv overload copies the arguments into strings and hands them to
 * the vector overload, which walks them from left to right; a later option overwrites an earlier
 * one of the same name, except --set, which collects. Nothing is opened or printed here: paths
 * stay plain text for runProgram to check.
 */
#include "app/cli.h"

#include <charconv>

namespace ws::app {
namespace {

// Takes a whole decimal number and nothing else: from_chars skips no spaces and accepts no plus
// sign, and p == end refuses leftovers. "12x" returns false but has already written 12 to out,
// while a number too large for int leaves out as it was.
bool parseInt(const std::string& s, int& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

// "540x960": both sides positive and no larger than any display or off-screen surface we make.
bool parseSize(const std::string& s, int& w, int& h) {
    // The first x splits the text: "540x960" gives 540 and 960, while "540x960x2" fails because
    // "960x2" is not a whole number.
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    constexpr int kMax = 16384;
    return parseInt(s.substr(0, x), w) && parseInt(s.substr(x + 1), h) && w > 0 && h > 0 && w <= kMax && h <= kMax;
}

}  // namespace

GameHooks& gameHooks() {
    // Made on the first call and shared from then on, so the code that fills the hooks and the
    // code that calls them see one object.
    static GameHooks hooks;
    return hooks;
}

std::string usage() {
    return "usage: wordsight [options]\n"
           "  --headless         run without a window (off-screen renderer, exact 1/60 s frames, no sound)\n"
           "  --frames N         run N frames, then exit\n"
           "  --data-dir DIR     folder for saves and the log file wordsight.log\n"
           "  --script FILE      drive the run with a script of commands\n"
           "  --size WxH         window or off-screen size in pixels (default 540x960)\n"
           "  --content DIR      read game content from DIR\n"
           "  --set KEY=VALUE    override a setting (repeatable)\n"
           "  --autoplay N       let the game solve N levels by itself\n"
           "  --demo             show the engine demo scene instead of the game\n"
           "  --dump-tree        when the run ends, print every object: path, shown or not, rect and\n"
           "                     components (after one frame unless --frames, --script or --autoplay)\n"
           "  --verbose          show every log line on the terminal (by default only warnings and\n"
           "                     errors, each once; the log file in the data folder has everything)\n"
           "  --help             show this help\n";
}

ParseResult parseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    auto fail = [&](std::string msg) {
        // The returned copy also holds the options read so far, so callers must look at error
        // before they use options.
        r.error = std::move(msg);
        return r;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool inlineValue = false;
        if (arg.rfind("--", 0) == 0) {
            // Splits at the first = only, so "--set=a=b" becomes the option --set with the value
            // "a=b".
            if (auto eq = arg.find('='); eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                inlineValue = true;
            }
        }
        // Options that take a value accept "--opt value" and "--opt=value".
        auto takeValue = [&](std::string& out) {
            if (inlineValue) {
                out = value;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            // Moves i past the value so the loop does not read it as an option. The value may look
            // like anything: "--script --demo" names a script "--demo".
            out = args[++i];
            return true;
        };
        // A flag with a value, such as "--demo=1", fails this test, matches no other branch and
        // ends as an unknown option.
        auto noValue = [&]() { return !inlineValue; };

        if (arg == "--headless" && noValue()) {
            o.headless = true;
        } else if (arg == "--help" && noValue()) {
            o.help = true;
        } else if (arg == "--demo" && noValue()) {
            o.demo = true;
        } else if (arg == "--dump-tree" && noValue()) {
            o.dumpTree = true;
        } else if (arg == "--verbose" && noValue()) {
            o.verbose = true;
        } else if (arg == "--frames") {
            std::string v;
            if (!takeValue(v)) return fail("--frames needs a number of frames");
            if (!parseInt(v, o.frames) || o.frames < 1) return fail("--frames: not a positive number: " + v);
        } else if (arg == "--autoplay") {
            std::string v;
            if (!takeValue(v)) return fail("--autoplay needs a number of levels");
            if (!parseInt(v, o.autoplay) || o.autoplay < 1) return fail("--autoplay: not a positive number: " + v);
        } else if (arg == "--data-dir") {
            // An empty value, as in "--data-dir=", is refused because an empty string in Options
            // means the option was not given.
            if (!takeValue(o.dataDir) || o.dataDir.empty()) return fail("--data-dir needs a folder");
        } else if (arg == "--script") {
            if (!takeValue(o.script) || o.script.empty()) return fail("--script needs a file");
        } else if (arg == "--content") {
            if (!takeValue(o.contentDir) || o.contentDir.empty()) return fail("--content needs a folder");
        } else if (arg == "--size") {
            std::string v;
            if (!takeValue(v)) return fail("--size needs WxH");
            if (!parseSize(v, o.width, o.height)) return fail("--size: expected WxH in pixels, got: " + v);
            o.sizeGiven = true;
        } else if (arg == "--set") {
            std::string v;
            if (!takeValue(v)) return fail("--set needs key=value");
            auto eq = v.find('=');
            // An empty key is refused but an empty value is not: "a=" stores a with an empty
            // string.
            if (eq == std::string::npos || eq == 0) return fail("--set: expected key=value, got: " + v);
            o.settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else {
            return fail("unknown option: " + args[i]);
        }
    }
    return r;
}

ParseResult parseCommandLine(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parseCommandLine(args);
}

}  // namespace ws::app
