#pragma once
// The rate-us dialog, offered from the level-complete screen after a run of won levels. Five stars:
// four or five send the player to the store page, one to three show a thank-you text; either way the
// player counts as having rated. Closing without a rating asks again after the next run of wins.
// Every way out through the dialog's own buttons loads the next level (UIController::CloseRateUs).
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"

class RateUs : public eng::ComponentT<RateUs> {
public:
    // Index 0 is the first star; five of each are expected.
    std::vector<eng::Object*> whiteStars;
    std::vector<eng::Object*> yellowStars;
    eng::Object* text1 = nullptr;  // the question
    eng::Object* text2 = nullptr;
    eng::Object* text3 = nullptr;  // the thanks after a low rating
    eng::Ref<eng::ui::CanvasGroup> canvasGroup;

    static constexpr double kGoodDelay = 0.5;
    static constexpr double kBadDelay = 1.5;

    // The game's store page, opened after a good rating; set by the scene from the settings.
    void SetStoreUrl(std::string url) { _storeUrl = std::move(url); }
    const std::string& storeUrl() const { return _storeUrl; }

    void onEnable() override;

    // The number of stars chosen, 1 to 5.
    void PushedStar(int idx);
    // The good or bad path without stars, for buttons that rate directly.
    void RateGood();
    void RateBad();
    void Close();

    eng::Routine DoRateGood();
    eng::Routine DoRateBad();

    // Whether a rating is on its way (the dialog takes no input meanwhile).
    bool Rating() const { return rating_; }

    void remap(const eng::CloneMap& m) override;

private:
    // Button presses reach the dialog only while it can answer: not during a rating, not while it
    // closes, not when the input lock refuses them.
    bool acceptsPress() const;
    void setInteractable(bool on);
    void startRating(bool good);

    std::string _storeUrl;
    bool rating_ = false;
};
