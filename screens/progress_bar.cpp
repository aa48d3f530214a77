/*
 * Fills the ring step by step and writes the progress text beside it. Enabling the component and
 * raising the event it listens to both pass through HandleRefreshProgressBar to the Animate
 * routine. The routine copies the level and the episode's size from UIController as it starts, so
 * those must be current before the event is raised. token_ holds the one subscription, with 0
 * meaning none.
 */
#include "screens/progress_bar.h"

#include <algorithm>
#include <string>

#include "audio/bg_music.h"
#include "localization/localized_text.h"
#include "screens/ui_controller.h"

void ProgressBar::remap(const eng::CloneMap& m) {
    m.remap(imgProgress);
    m.remap(txtLevelProgress);
}

void ProgressBar::Listen(std::shared_ptr<com::Tarvix::GameEvents::GameEvent> evt) {
    // Off the old event first: it must not keep a listener that now serves another.
    if (token_) _refreshProgressBarEvt.RemoveEventListener(token_);
    _refreshProgressBarEvt._Event = std::move(evt);
    token_ = _refreshProgressBarEvt._Event
                 ? _refreshProgressBarEvt.AddEventListener([this] { HandleRefreshProgressBar(); })
                 : 0;
}

void ProgressBar::onDestroy() {
    if (token_) _refreshProgressBarEvt.RemoveEventListener(token_);
    token_ = 0;
}

void ProgressBar::onEnable() { HandleRefreshProgressBar(); }

void ProgressBar::onDisable() {
    // The text stays hidden until Animate has written it afresh, so an old level is not seen at
    // the next showing.
    if (auto* l = txtLevelProgress.get()) l->setEnabled(false);
    if (BGMusic::Exists()) BGMusic::Instance()->ResumeBgMusic();
}

void ProgressBar::HandleRefreshProgressBar() {
    eng::Log::info("received refresh progress bar");
    ShowLevelProgressAnimation();
}

void ProgressBar::ShowLevelProgressAnimation() {
    // A routine needs an active host; the event may arrive after the screen was left.
    if (!object()->activeInHierarchy()) return;
    startRoutine(Animate());
}

void ProgressBar::ActivateLevelCompleteContent() {
    invoke("ShowLevelProgressAnimation", 0.7f, [this] { ShowLevelProgressAnimation(); });
}

int ProgressBar::levelsOf(int episode) const {
    if (episodeLevelList) return episodeLevelList->GetLevels(episode);
    if (UIController::Exists())
        if (auto& list = UIController::Instance()->episodeLevelList) return list->GetLevels(episode);
    // No level list can be reached. In Animate the target then lies below the start (for p = 3, -3
    // against -2), so the fill loop does not run.
    return -1;
}

eng::Routine ProgressBar::Animate() {
    if (!UIController::Exists()) co_return;
    const UIController* ui = UIController::Instance();
    const int p = ui->currentProgressLevel;
    const int L = levelsOf(ui->currentEpisode);
    const float target = static_cast<float>(p) / static_cast<float>(L);
    if (auto* l = txtLevelProgress.get()) {
        RichLabelLocalization::SetLocalizedTextForTag(
            l, "txtReachLevel",
            {SpecialTagReplacer("{level}", std::to_string(L)), SpecialTagReplacer("{cLevel}", std::to_string(p))});
        l->setEnabled(true);
    }
    // For level 3 of 20 the fill runs from 0.10 to 0.15. At 0.003 a step that takes 17 fixed
    // steps, and std::min cuts the last one short so the ring ends exactly on the target.
    float current = static_cast<float>(p - 1) / static_cast<float>(L);
    while (current < target) {
        current = std::min(current + _barSpeed, target);
        if (auto* img = imgProgress.get()) img->setFillAmount(current);
        co_await eng::fixed_step();
    }
}
