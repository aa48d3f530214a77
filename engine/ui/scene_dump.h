#pragma once
// A plain-text dump of a scene tree: one line per object with its path, whether it is shown, its
// rect and its components. Scripts and tests compare screens against reference dumps with it.
#include <string>

namespace eng {
class Object;
class Engine;
}  // namespace eng

namespace eng::ui {

// The object and everything below it.
std::string dumpTree(const Object& root);
// Every root of the scene, in scene order.
std::string dumpScene(const Engine& e);

}  // namespace eng::ui
