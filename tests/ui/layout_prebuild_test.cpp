// Layout files built ahead on workers: whichever way a template is reached (built by a worker,
// still queued, queued in a later batch, or never queued), the scene gets the same tree and a file's
// mistakes are logged when its template is asked for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/layout.h"

namespace {

namespace fs = std::filesystem;
using namespace eng;
using namespace eng::ui;

class LayoutPrebuild : public ::testing::Test {
protected:
    void SetUp() override {
        oldRoot = Resources::root();
        dir = fs::temp_directory_path() / ("ws_prebuild_" + std::to_string(::getpid()));
        // A folder of its own each time: built templates stay registered for the rest of the process.
        static int runs = 0;
        ahead = "Prefabs/Ahead" + std::to_string(runs++);
        fs::create_directories(dir / ahead);
        for (int i = 0; i < 12; ++i) write("File" + std::to_string(i), i);
        for (int i = 0; i < 6; ++i) write("Late" + std::to_string(i), i);
        std::ofstream(dir / (ahead + "/Broken.json"))
            << R"({"name": "Broken", "children": [{"name": "A", "style": "fancy"}]})";
        Resources::setRoot(dir.string());
        Log::setEcho(false);
        Log::setFile((dir / "log.txt").string());
    }
    void TearDown() override {
        Log::setFile("");
        Resources::setRoot(oldRoot);
        fs::remove_all(dir);
    }
    void write(const std::string& name, int i) {
        std::ofstream(dir / (ahead + "/" + name + ".json"))
            << R"({"name": ")" << name << R"(", "children": [{"name": "Row)" << i << R"(", "label": {"text": "x"}}]})";
    }
    std::string log() {
        std::ifstream f(dir / "log.txt");
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::string oldRoot, ahead;
    fs::path dir;
    Engine e;
};

TEST_F(LayoutPrebuild, EveryWayToATemplateGivesTheFileTree) {
    auto path = [&](int i) { return ahead + "/File" + std::to_string(i); };
    std::vector<std::string> first, later;
    for (int i = 0; i < 8; ++i) first.push_back(path(i));
    for (int i = 8; i < 11; ++i) later.push_back(path(i));
    first.push_back(ahead + "/Broken");
    prebuildLayouts(first);
    // Asked for from the back of the queue first: no worker may have started those yet.
    for (int i : {7, 6, 0, 1, 2, 3, 4, 5}) {
        const Object* t = layoutTemplate(path(i));
        ASSERT_NE(t, nullptr) << path(i);
        EXPECT_EQ(t->name(), "File" + std::to_string(i));
        EXPECT_NE(t->find("Row" + std::to_string(i)), nullptr) << path(i);
    }
    // A second batch, one of it asked for at once; and a file never queued.
    prebuildLayouts(later);
    for (int i : {10, 8, 9, 11}) {
        const Object* t = layoutTemplate(path(i));
        ASSERT_NE(t, nullptr) << path(i);
        EXPECT_NE(t->find("Row" + std::to_string(i)), nullptr) << path(i);
    }
    // Stopped with files not started: those are built when asked for, not waited for.
    std::vector<std::string> late;
    for (int i = 0; i < 6; ++i) late.push_back(ahead + "/Late" + std::to_string(i));
    prebuildLayouts(late);
    stopPrebuilding();
    for (int i = 0; i < 6; ++i) {
        const Object* t = layoutTemplate(late[i]);
        ASSERT_NE(t, nullptr) << i;
        EXPECT_NE(t->find("Row" + std::to_string(i)), nullptr) << i;
    }
    // Queued again once built: kept, not built a second time.
    const Object* again = layoutTemplate(path(0));
    prebuildLayouts({path(0)});
    EXPECT_EQ(layoutTemplate(path(0)), again);
    // A file's mistakes are reported when its template is asked for, with the file and object.
    EXPECT_EQ(log().find("no style 'fancy'"), std::string::npos);
    const Object* broken = layoutTemplate(ahead + "/Broken");
    ASSERT_NE(broken, nullptr);
    std::string text = log();
    EXPECT_NE(text.find(ahead + "/Broken.json"), std::string::npos) << text;
    EXPECT_NE(text.find("no style 'fancy'"), std::string::npos) << text;
}

}  // namespace
