// ws_validate_content <content-dir>: prints every problem and exits 1 if there is any.
#include <cstdio>

#include "app/layout_check.h"
#include "tools/validate/content_check.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <content-dir>\n", argv[0]);
        return 2;
    }
    auto result = ws::content_check::checkContent(argv[1]);
    for (const auto& p : result.problems) std::fprintf(stderr, "%s\n", toString(p).c_str());
    // Every layout file is built as the game builds it, with the game's component types.
    ws::app::LayoutCheck layouts = ws::app::checkLayouts(argv[1]);
    for (const auto& p : layouts.problems) std::fprintf(stderr, "%s\n", p.c_str());
    const size_t problems = result.problems.size() + layouts.problems.size();
    if (problems > 0) {
        std::fprintf(stderr, "%zu problem(s) in %s\n", problems, argv[1]);
        return 1;
    }
    std::printf("content ok: %d episodes, %d levels, %d languages, %d pictures, %d layout files\n", result.episodes,
                result.levels, result.languages, result.pictures, layouts.files);
    return 0;
}
