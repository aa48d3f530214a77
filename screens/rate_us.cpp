/*
 * Asks for a star rating and closes the dialog a moment after the answer. A star or one of the two
 * direct answers passes acceptsPress, then startRating sets rating_ and starts the good or the bad
 * routine. Both routines record the rating and close the dialog through UIController. rating_
 * stays set until the next onEnable, so one showing takes one answer.
 */
#include "screens/rate_us.h"

#include "engine/core/log.h"
#include "levels/profile_manager.h"
#include "platform/urls.h"
#include "puzzle/input_manager.h"
#include "screens/ui_controller.h"

namespace {

constexpr int kStars = 5;

void show(eng::Object* o, bool on) {
    if (o) o->setActive(on);
}

eng::Object* at(const std::vector<eng::Object*>& list, int i) {
    // An index outside the list gives null, which show ignores, so a layout with fewer than five
    // stars still works.
    return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)] : nullptr;
}

}  // namespace

void RateUs::onEnable() {
    // Every showing starts as a fresh question with all five stars lit.
    rating_ = false;
    show(text1, true);
    show(text2, true);
    show(text3, false);
    for (int i = kStars - 1; i >= 0; --i) {
        show(at(yellowStars, i), true);
        show(at(whiteStars, i), false);
    }
    setInteractable(true);
}

bool RateUs::acceptsPress() const {
    // This also holds Close back while a routine is waiting, so the dialog is not closed twice.
    if (rating_) return false;
    if (canvasGroup && !canvasGroup->interactable()) return false;
    if (UIController::Exists() && UIController::Instance()->IsClosing(object())) return false;
    return InputManager::Instance()->canInput(0, true);
}

void RateUs::setInteractable(bool on) {
    if (canvasGroup) canvasGroup->setInteractable(on);
}

void RateUs::PushedStar(int idx) {
    if (!acceptsPress()) return;
    if (idx >= kStars) {
        startRating(true);
        return;
    }
    // idx is the number of stars left lit. A press with 3 turns entries 4 and 3 white, keeps 0 to
    // 2 yellow and counts as bad; 4 whitens only the last and counts as good. At 5 or more the row
    // stays fully lit, and 0 or less whitens it all.
    for (int i = kStars - 1; i >= idx && i >= 0; --i) {
        show(at(yellowStars, i), false);
        show(at(whiteStars, i), true);
    }
    startRating(idx >= 4);
}

void RateUs::RateGood() {
    if (acceptsPress()) startRating(true);
}

void RateUs::RateBad() {
    if (acceptsPress()) startRating(false);
}

void RateUs::startRating(bool good) {
    rating_ = true;
    if (good)
        startRoutine(DoRateGood(), "DoRateGood");
    else
        startRoutine(DoRateBad(), "DoRateBad");
}

void RateUs::Close() {
    if (!acceptsPress()) return;
    UIController::Instance()->CloseRateUs(false);
}

eng::Routine RateUs::DoRateGood() {
    setInteractable(false);
    co_await eng::wait_seconds(kGoodDelay);
    // Recorded before the address is checked, so the rating counts and the dialog closes even when
    // no store page can open.
    ProfileManager::Instance()->SetRated();
    if (_storeUrl.empty())
        eng::Log::warning("RateUs: no store address is set; the store page cannot open");
    else
        platform::urls::open(_storeUrl);
    UIController::Instance()->CloseRateUs(true);
}

eng::Routine RateUs::DoRateBad() {
    show(text1, false);
    show(text2, false);
    show(text3, true);
    setInteractable(false);
    co_await eng::wait_seconds(kBadDelay);
    ProfileManager::Instance()->SetRated();
    UIController::Instance()->CloseRateUs(true);
}

void RateUs::remap(const eng::CloneMap& m) {
    for (auto& s : whiteStars) m.remap(s);
    for (auto& s : yellowStars) m.remap(s);
    m.remap(text1);
    m.remap(text2);
    m.remap(text3);
    m.remap(canvasGroup);
}
