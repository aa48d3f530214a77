/*
 * Builds every layout file under a content folder and collects what is wrong as lines of text:
 * theme errors, build errors and button labels that are hard to read. checkLayouts registers the
 * component types and switches the resource root before it builds anything, then walks each built
 * tree with checkContrast.
 */
#include "app/layout_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/layout_types.h"
#include "engine/assets/resources.h"
#include "engine/ui/layout.h"
#include "engine/ui/theme.h"
#include "engine/ui/ui.h"

namespace ws::app {

namespace fs = std::filesystem;

namespace {

// Undoes the sRGB curve for one channel from 0 to 1, as luminance needs linear light: 0.5 becomes
// about 0.214.
double channel(float c) { return c <= 0.04045f ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double luminance(eng::Color c) { return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b); }

// The colour under a label: its own opaque-enough image, else the nearest one above it.
const eng::ui::Image* backing(const eng::Object& o) {
    for (const eng::Object* at = &o; at; at = at->parent())
        if (auto* img = at->getComponent<eng::ui::Image>(); img && img->color().a >= 0.5f) return img;
    return nullptr;
}

// Every label on a button reads at 4.5:1 or better against the button's colour.
void checkContrast(const eng::Object& o, const std::string& file, const std::string& path,
                   std::vector<std::string>& out) {
    auto* label = o.getComponent<eng::ui::TextGraphic>();
    if (label && o.getComponentInParent<eng::ui::Button>()) {
        if (const eng::ui::Image* under = backing(o)) {
            double a = luminance(label->color()), b = luminance(under->color());
            // The lighter colour goes on top, so the ratio is at least 1 either way round: white
            // on black gives 1.05 / 0.05 = 21.
            double ratio = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
            if (ratio < 4.5) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.1f:1", ratio);
                out.push_back(file + ": " + path + ": text contrast " + buf + " on its button (at least 4.5:1)");
            }
        }
    }
    // The root's own name is left out of the path, so a problem reads like "PlayButton/Label".
    for (auto& ch : o.children()) checkContrast(*ch, file, path.empty() ? ch->name() : path + "/" + ch->name(), out);
}

}  // namespace

LayoutCheck checkLayouts(const std::string& contentDir) {
    LayoutCheck out;
    registerLayoutTypes();
    // The resource root is shared by the whole program, so it is kept here and put back before
    // returning.
    const std::string previous = eng::Resources::root();
    eng::Resources::setRoot(contentDir);
    for (const std::string& e : eng::ui::Theme::current().errors()) out.problems.push_back(e);
    std::vector<fs::path> files;
    std::error_code ec;
    const fs::path prefabs = fs::path(contentDir) / "Prefabs";
    // Without a Prefabs folder the list stays empty and out.files stays 0, so callers should look
    // at that count too.
    if (fs::is_directory(prefabs, ec))
        for (auto it = fs::recursive_directory_iterator(prefabs, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
    // Directory iteration has no fixed order; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        ++out.files;
        // "Prefabs/UIScreens/Demo.json" becomes "Prefabs/UIScreens/Demo", with forward slashes on
        // every platform.
        std::string rel = fs::relative(f, contentDir, ec).replace_extension().generic_string();
        eng::ui::LayoutBuild b = eng::ui::buildLayoutFile(rel);
        for (const auto& e : b.errors) out.problems.push_back(e.text());
        if (b.root) checkContrast(*b.root, rel + ".json", "", out.problems);
    }
    eng::Resources::setRoot(previous);
    return out;
}

}  // namespace ws::app
