#pragma once
// Screens as data: a layout file (JSON under content/, "Prefabs/UIScreens/<Name>") describes an
// object tree (rects, widgets, theme styles, animation clips, string-table tags, component fields
// and button handlers bound by name) and is built into a template that the scene copies. The file
// format is described in engine/ui/README.md.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class Object;
}

namespace eng::ui {

struct LayoutError {
    std::string file;    // the layout file
    std::string object;  // path of the object below the layout's root ("" = the root)
    std::string message;
    std::string text() const;
};

struct LayoutBuild {
    std::unique_ptr<Object> root;  // a detached template; null only when the file cannot be read at all
    std::vector<LayoutError> errors;
    bool ok() const { return root && errors.empty(); }
};

// Builds the tree of a layout from its text; `file` names it in messages and is the base of prefab
// paths' error messages.
LayoutBuild buildLayout(std::string_view json, const std::string& file);
// Builds the layout file at a content path ("Prefabs/UIScreens/HomeScreen").
LayoutBuild buildLayoutFile(const std::string& contentPath);

// The template of a layout file, built on first use and kept (Resources' templates: what
// Resources::loadTemplate and the screen controller's spawning find). Errors are logged, each naming
// the file and the object; a layout with errors still gives the tree it could build.
const Object* layoutTemplate(const std::string& contentPath);
// A copy of the layout's template under `parent`, named as the layout's root; nullptr when the file
// is missing or unreadable (logged).
Object* instantiateLayout(const std::string& contentPath, Object* parent);

// Lets Resources::loadTemplate build a template from a layout file it has not been given.
void installLayoutTemplates();

// Starts building these layout files on worker threads, in order (building touches no SDL and no
// engine state); layoutTemplate() takes each result, waiting for it if it is under way, or builds a
// file itself that no worker has started. May be called again to queue more. Component types must be
// registered before a file is built: by the caller, or by `setup`, which each worker runs before it
// builds its first file, once it has read it (so it must be safe to call from several threads and
// cheap after the first time). At most `workers` threads build at once (0: up to four, as the
// processors allow).
void prebuildLayouts(const std::vector<std::string>& contentPaths, std::function<void()> setup = {},
                     unsigned workers = 0);
// Leaves the files no worker has started unbuilt (layoutTemplate builds them when asked) and waits
// for the workers. The program calls it before it returns: a build still under way at exit would use
// statics already destroyed.
void stopPrebuilding();

}  // namespace eng::ui
