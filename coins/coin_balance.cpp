/*
 * Shows the wallet's balance in a label and animates increases. Enabling subscribes to the
 * wallet's notification and reads the balance directly; each later notification starts a routine
 * that counts up from the number the label shows. The label's text is therefore the animation's
 * only starting point, which is why formatting and parsing must agree. The video button is polled
 * every frame instead.
 */
#include "coins/coin_balance.h"

#include <charconv>

#include "audio/audio_controller.h"
#include "coins/currency_manager.h"
#include "engine/ui/graphic.h"
#include "foundation/application.h"
#include "services/ad_manager.h"

std::string CoinBalance::Format(int balance) {
    if (balance <= 0) return "0";
    std::string digits = std::to_string(balance);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: for 12345 that is i = 2,
        // giving 12,345.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

int CoinBalance::ParseShown(const std::string& shown) {
    std::string digits;
    for (char c : shown)
        if (c != ',') digits.push_back(c);
    int v = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // Empty text, a stray character or a number too large for int all give 0, and the count-up
    // then starts from 0.
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return 0;
    return v;
}

void CoinBalance::show(int balance) {
    if (auto* l = txtCoinBalance.get()) l->setText(Format(balance));
}

void CoinBalance::onEnable() {
    // The effect flies over other widgets; it must not take their taps meanwhile.
    if (coinParticle)
        for (auto& c : coinParticle->components())
            if (auto* g = dynamic_cast<eng::ui::Graphic*>(c.get())) g->setRaycastTarget(false);
    CurrencyManager::OnCoinBalanceUpdated.add(this, &CoinBalance::OnCoinBalanceUpdated);
    // Shown at once as well, so the label never shows a stale or empty value for those frames.
    UpdateCoinBalance();
    invoke("UpdateCoinBalance", kRefreshDelay, [this] { UpdateCoinBalance(); });
}

void CoinBalance::onDisable() {
    CurrencyManager::OnCoinBalanceUpdated.remove(this, &CoinBalance::OnCoinBalanceUpdated);
}

void CoinBalance::UpdateCoinBalance() { show(CurrencyManager::Instance()->GetCoinBalance()); }

void CoinBalance::OnCoinBalanceUpdated(int coinBalance) {
    // A notification skipped while inactive is not lost, because onEnable reads the balance again.
    if (object()->activeInHierarchy()) startRoutine(SetCoinBalance(coinBalance), "SetCoinBalance");
}

eng::Routine CoinBalance::SetCoinBalance(int coinBalance) {
    int iterationCount = kIterationCount;
    int oldBalance = txtCoinBalance ? ParseShown(txtCoinBalance->text()) : 0;
    if (coinBalance > oldBalance) {
        if (coinParticle) coinParticle->setActive(true);
        AudioController::Instance()->PlayCoinRewardSound();
        // In 64 bits: a jump across the whole int range must not overflow.
        long long size = (static_cast<long long>(coinBalance) - oldBalance) / iterationCount;
        int iterationSize = static_cast<int>(size);
        // A gap under 50 divides to 0, so it takes nine steps of 1 instead: 100 to 120 shows 101
        // to 109, then 120.
        if (iterationSize <= 0) {
            iterationSize = 1;
            iterationCount = kSmallIterationCount;
        }
        for (int index = 1; index < iterationCount; ++index) {
            oldBalance += iterationSize;
            show(oldBalance);
            co_await eng::end_of_frame();
        }
    }
    // Sets the exact value, since the division drops a remainder: 100 to 1199 steps by 21 up to
    // 1129 and ends here. A smaller balance comes straight here.
    show(coinBalance);
}

void VideoRewardButton::update() {
    if (!_btn) return;
    // The ad manager is not asked until the ads are initialized.
    bool ready = GameSystems::AdsInitialized && AdManager::Instance()->IsVideoRewardReady();
    if (_btn->interactable() != ready) _btn->setInteractable(ready);
}
