#pragma once
// Sharing and cross-promotion in the scene: the share panel (content/Prefabs/UIScreens/SharePanel.json)
// installed as the share sheet, the more-games screen (MoreGames.json) handed to the screen
// controller with the cross-promotion list, the game screen's share component given the zoomable
// pictures, and the settings screen's share button wired to the same pipeline.
#include <memory>

namespace eng {
class Object;
}
class UIController;
class CrosspromoAsset;

namespace ws::app {

void buildShareScreens(eng::Object* canvas, UIController& ui, std::shared_ptr<CrosspromoAsset> crosspromo);

}  // namespace ws::app
