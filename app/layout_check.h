#pragma once
// Builds every layout file of a content folder (Prefabs/, recursively) and returns each problem
// as "<file>: <object>: <message>"; the content validator reports them with the rest.
#include <string>
#include <vector>

namespace ws::app {

struct LayoutCheck {
    int files = 0;
    std::vector<std::string> problems;
};

LayoutCheck checkLayouts(const std::string& contentDir);

}  // namespace ws::app
