// wordsight: the game in a window, or headless for tests and automation (see --help).
#include <malloc.h>

#include <cstdio>

#include "app/cli.h"
#include "app/scene.h"
#include "engine/backend/big_blocks.h"
#include "engine/backend/startup_trace.h"

int main(int argc, char** argv) {
    // A heap grows 1 MB past what is asked for. At start-up the helpers' heaps grew a page or two at
    // a time, each step a change to the process's memory map that every other thread's first touch
    // of a page waited behind: 156 such changes before the first frame, 76 now.
    mallopt(M_TOP_PAD, 1 << 20);
    eng::BigBlocks::installForSdl();  // before SDL allocates anything
    eng::startup::mark("main");
    ws::app::ParseResult parsed = ws::app::parseCommandLine(argc, argv);
    if (parsed.error) {
        std::fprintf(stderr, "wordsight: %s\n%s", parsed.error->c_str(), ws::app::usage().c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(ws::app::usage().c_str(), stdout);
        return 0;
    }
    ws::app::registerGame();
    return ws::app::runProgram(parsed.options);
}
