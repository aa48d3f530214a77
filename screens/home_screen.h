#pragma once
// The home screen: the level the player is on, its four pictures as a teaser, and Play.
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

class HomeScreen : public eng::ComponentT<HomeScreen> {
public:
    eng::Ref<eng::ui::Label> levelLabel;               // "Level N", kept in step with the language
    std::vector<eng::Ref<eng::ui::Image>> previewCells;  // the four pictures of that level

    void onEnable() override;
    void onDisable() override;
    void OnPlayButtonPressed();
    void remap(const eng::CloneMap& m) override;

private:
    void refreshLevel();
    void refreshPreview();
    eng::NotificationToken token_ = 0;
};
