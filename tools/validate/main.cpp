// ws_validate_content <content-dir>: prints every problem and exits 1 if there is any.
#include <cstdio>

#include "tools/validate/content_check.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <content-dir>\n", argv[0]);
        return 2;
    }
    auto result = ws::content_check::checkContent(argv[1]);
    for (const auto& p : result.problems) std::fprintf(stderr, "%s\n", toString(p).c_str());
    if (!result.ok()) {
        std::fprintf(stderr, "%zu problem(s) in %s\n", result.problems.size(), argv[1]);
        return 1;
    }
    std::printf("content ok: %d episodes, %d levels, %d languages, %d pictures\n", result.episodes, result.levels,
                result.languages, result.pictures);
    return 0;
}
