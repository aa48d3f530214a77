#include "app/layout_check.h"

#include <algorithm>
#include <filesystem>

#include "app/layout_types.h"
#include "engine/assets/resources.h"
#include "engine/ui/layout.h"
#include "engine/ui/theme.h"

namespace ws::app {

namespace fs = std::filesystem;

LayoutCheck checkLayouts(const std::string& contentDir) {
    LayoutCheck out;
    registerLayoutTypes();
    const std::string previous = eng::Resources::root();
    eng::Resources::setRoot(contentDir);
    for (const std::string& e : eng::ui::Theme::current().errors()) out.problems.push_back(e);
    std::vector<fs::path> files;
    std::error_code ec;
    const fs::path prefabs = fs::path(contentDir) / "Prefabs";
    if (fs::is_directory(prefabs, ec))
        for (auto it = fs::recursive_directory_iterator(prefabs, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        ++out.files;
        std::string rel = fs::relative(f, contentDir, ec).replace_extension().generic_string();
        eng::ui::LayoutBuild b = eng::ui::buildLayoutFile(rel);
        for (const auto& e : b.errors) out.problems.push_back(e.text());
    }
    eng::Resources::setRoot(previous);
    return out;
}

}  // namespace ws::app
