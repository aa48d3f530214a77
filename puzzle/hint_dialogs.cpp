#include "puzzle/hint_dialogs.h"

#include <cstdio>

#include "coins/currency_manager.h"
#include "engine/ui/theme.h"
#include "foundation/ui_extentions.h"
#include "localization/localized_text.h"
#include "puzzle/game_play.h"
#include "puzzle/input_manager.h"
#include "puzzle/input_panel.h"
#include "puzzle/puzzle_services.h"
#include "screens/ui_controller.h"
#include "services/ad_manager.h"

namespace {

std::string hex(eng::Color c) {
    auto byte = [](float v) { return static_cast<unsigned>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.f + 0.5f); };
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
    return buf;
}

std::optional<std::string> localized(const std::string& tag) {
    return LocalizationManager::Instance()->GetLocalizedTextForTag(tag);
}

InputPanel* pool() { return GamePlay::Exists() ? GamePlay::Instance()->inputPanel : nullptr; }

// On its way out (yes, close or the back key): its closing animation still shows it and its buttons.
bool closing(const eng::Component& dialog) { return UIController::Instance()->IsClosing(dialog.object()); }

}  // namespace

// --- hint dialogs ---

int HintDialog::price() const { return priceIn(*CurrencyManager::Instance()); }

std::string HintDialog::Message(int p) const {
    std::string amount = std::to_string(p);
    std::string coins = ApplySpecialTags(localized("txtPrice").value_or("{price} coins"), {{"{price}", amount}});
    std::string coloured =
        "<color=" + hex(eng::ui::Theme::current().paletteColor("coinText")) + ">" + coins + "</color>";
    return ApplySpecialTags(localized(messageTag()).value_or(fallbackMessage()), {{"{price}", coloured}});
}

void HintDialog::onEnable() {
    // Rebuilt at every opening, so a changed price or language shows.
    if (auto* l = txtMessage.get()) l->setText(Message(price()));
}

void HintDialog::OnYesButtonPressed() {
    // A second yes during the closing animation would pay twice.
    if (closing(*this) || !InputManager::Instance()->canInput(0, true)) return;
    CurrencyManager* wallet = CurrencyManager::Instance();
    const int p = price();
    if (wallet->GetCoinBalance() < p || !wallet->deductBalance(p)) {
        if (eng::Object* more = UIController::Instance()->getMoreCoinsPopup) {
            UIExtentions::Activate(more);
            if (auto* offer = more->getComponent<GetMoreCoins>()) offer->SetCoinUsePurpose(purpose());
        }
        UIExtentions::Deactivate(object());
        return;
    }
    puzzle::analytics::SpendVirtualCurrency(itemName(), p, CurrencyManager::currencyName);
    if (InputPanel* panel = pool()) runHint(*panel);
    UIExtentions::Deactivate(object());
}

void HintDialog::OnCloseButtonPressed() {
    if (closing(*this) || !InputManager::Instance()->canInput(0, true)) return;
    UIExtentions::Deactivate(object());
}

int RevealLetter::priceIn(const CurrencyManager& wallet) const { return wallet.revealLetterCoinPrice; }
void RevealLetter::runHint(InputPanel& panel) const { panel.RevealLetterAfterDelay(kHintDelay); }

int RemoveLetters::priceIn(const CurrencyManager& wallet) const { return wallet.removeExtraLetterCoinPrice; }
void RemoveLetters::runHint(InputPanel& panel) const { panel.RemoveExtraLettersAfterDelay(kHintDelay); }

// --- get more coins ---

void GetMoreCoins::onEnable() {
    noVideoFound_ = false;
    AdManager::OnRewardedFinishedEvent.add(this, &GetMoreCoins::OnRewardedFinished);
    if (noVideoNotice) noVideoNotice->setActive(false);
    if (auto* l = txtWatchVideo.get()) {
        std::string reward = std::to_string(CurrencyManager::Instance()->watchVideoRewardCoins);
        LocalizationExtention::SetLocalizedTextForTag(l, "txtWatchVideo", {{"{coins}", reward}});
    }
}

void GetMoreCoins::onDisable() {
    AdManager::OnRewardedFinishedEvent.remove(this, &GetMoreCoins::OnRewardedFinished);
    purpose = CoinUsePurpose::NOT_SPECIFIED;
}

void GetMoreCoins::update() {
    // A button that cannot be pressed says why, as does a press that found nothing to play.
    if (!noVideoNotice) return;
    bool show = noVideoFound_ || (watchButton && !watchButton->interactable());
    if (noVideoNotice->activeSelf() != show) noVideoNotice->setActive(show);
}

void GetMoreCoins::OnWatchVideoButtonPressed() {
    if (closing(*this) || !InputManager::Instance()->canInput(0, true)) return;
    AdManager* ads = AdManager::Instance();
    if (!ads->IsVideoRewardReady()) return;
    ads->ShowRewarded();
    // The controller reports a ready video as soon as one is asked for; when none has arrived (or
    // it failed to load) the press would otherwise do nothing the player can see.
    noVideoFound_ = !(ads->rewardedAd && ads->rewardedAd->CanShowAd());
    if (noVideoFound_ && noVideoNotice) noVideoNotice->setActive(true);
}

void GetMoreCoins::OnCloseButtonPressed() {
    if (closing(*this) || !InputManager::Instance()->canInput(0, true)) return;
    UIExtentions::Deactivate(object());
}

void GetMoreCoins::OnRewardedFinished(bool isCompleted) {
    if (!isCompleted || closing(*this)) return;
    CurrencyManager* wallet = CurrencyManager::Instance();
    UIController* ui = UIController::Instance();
    InputPanel* panel = pool();
    if (!panel) return;
    eng::Object* dialog = nullptr;
    if (purpose == CoinUsePurpose::REVEAL_LETTER && wallet->GetCoinBalance() >= wallet->revealLetterCoinPrice) {
        panel->OnRevealLetterButtonPressed();
        dialog = ui->revealLetterPopup;
    } else if (purpose == CoinUsePurpose::REMOVE_LETTERS &&
               wallet->GetCoinBalance() >= wallet->removeExtraLetterCoinPrice) {
        panel->OnRemoveExtraLetterButtonPressed();
        dialog = ui->removeLettersPopup;
    } else {
        return;  // nothing pending, or still too few coins: the offer stays open
    }
    // The player confirms (and pays, and the spend is logged) in the hint's dialog. Should the
    // input lock have kept it shut this frame, the offer stays rather than losing the hint.
    if (dialog && dialog->activeInHierarchy()) UIExtentions::Deactivate(object());
}
