#pragma once
// Stand-in level-complete screen: the solved word and the level's logo; Continue loads the next level.
#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "levels/level.h"

class AnswerPanel;
class GamePlay;

class LevelCompletePanel : public eng::ComponentT<LevelCompletePanel> {
public:
    AnswerPanel* word = nullptr;
    eng::Ref<eng::ui::Image> logo;
    eng::Ref<GamePlay> game;

    void onEnable() override;
    void SetLogo(const PictureRef& pic);
    void OnContinuePressed();
    void remap(const eng::CloneMap& m) override;
};
