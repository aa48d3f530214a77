// The content check of layout files: every file is built with the game's component types, and a
// label on a button must read at 4.5:1 against the button.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/layout_check.h"
#include "engine/core/log.h"

namespace {

namespace fs = std::filesystem;

// True if any problem contains the text, so a test can quote just the part that matters.
bool has(const std::vector<std::string>& problems, const std::string& text) {
    return std::any_of(problems.begin(), problems.end(),
                       [&](const std::string& p) { return p.find(text) != std::string::npos; });
}

TEST(LayoutCheck, TheShippedLayoutsAreClean) {
    eng::Log::setEcho(false);
    ws::app::LayoutCheck c = ws::app::checkLayouts(WS_SOURCE_DIR "/content");
    // A wrong path would find no files and so no problems; the count keeps that from passing. The
    // message after the next check is built only on failure, so front() is not called on an empty
    // list.
    EXPECT_GT(c.files, 5);
    EXPECT_TRUE(c.problems.empty()) << c.problems.front();
}

TEST(LayoutCheck, ReportsMistakesAndLowContrastWithFileAndObject) {
    eng::Log::setEcho(false);
    // The process id keeps runs at the same time apart, and remove_all clears what a broken run
    // left.
    const fs::path content = fs::temp_directory_path() / ("ws_layout_check_" + std::to_string(::getpid()));
    fs::remove_all(content);
    fs::create_directories(content / "Prefabs/UIScreens");
    // The rest of the content as shipped: theme, pictures, string tables.
    for (const char* part : {"UI", "Pictures", "Localization", "Fonts"})
        fs::create_directory_symlink(fs::path(WS_SOURCE_DIR "/content") / part, content / part);
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is checked. Go has poor contrast, Ok is the good counterpart, and Home misspells a field
    // name.
    std::ofstream(content / "Prefabs/UIScreens/Bad.json") << R"({"name": "Bad", "children": [
        {"name": "Go", "image": {"color": "accent"}, "button": {}, "children": [{"name": "Text", "label": {"text": "Go", "color": "text"}}]},
        {"name": "Ok", "image": {"color": "accent"}, "button": {}, "children": [{"name": "Text", "label": {"text": "Ok", "color": "onAccent"}}]},
        {"name": "Home", "components": [{"type": "HomeScreen", "fields": {"levelLable": "Go"}}]}]})";
    ws::app::LayoutCheck c = ws::app::checkLayouts(content.string());
    // Removed before the checks, so a failure leaves nothing behind. The links are deleted, not
    // the shipped folders they point to.
    fs::remove_all(content);
    EXPECT_EQ(c.files, 1);
    EXPECT_TRUE(has(c.problems, "Prefabs/UIScreens/Bad.json: Go/Text: text contrast 2.0:1 on its button"))
        << c.problems.size();
    EXPECT_FALSE(has(c.problems, "Ok/Text"));
    EXPECT_TRUE(has(c.problems, "Prefabs/UIScreens/Bad.json: Home: HomeScreen has no field 'levelLable'"));
}

}  // namespace
