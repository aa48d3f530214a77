#pragma once
// The episode progress ring of the level-complete screen: fills from the previous level's share of
// the episode to the current one's, one step per fixed update, and names the level reached and the
// episode's level count ("txtReachLevel" with {cLevel} and {level}).
#include <memory>

#include "engine/core/engine.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "events/game_event_handle.h"
#include "levels/episode_levels_list.h"

class ProgressBar : public eng::ComponentT<ProgressBar> {
public:
    com::Tarvix::GameEvents::GameEventHandle _refreshProgressBarEvt;
    std::shared_ptr<EpisodeLevelsList> episodeLevelList;  // the screen controller's when unset
    eng::Ref<eng::ui::Image> imgProgress;
    eng::Ref<eng::ui::RichLabel> txtLevelProgress;
    float _barSpeed = 0.003f;

    // Serves `evt` from now on (the scene wires the level-complete screen's event here).
    void Listen(std::shared_ptr<com::Tarvix::GameEvents::GameEvent> evt);

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void remap(const eng::CloneMap& m) override;

    void HandleRefreshProgressBar();
    void ShowLevelProgressAnimation();
    void ActivateLevelCompleteContent();

private:
    eng::Routine Animate();
    int levelsOf(int episode) const;
    eng::NotificationToken token_ = 0;
};
