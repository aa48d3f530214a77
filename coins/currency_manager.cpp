/*
 * Holds the coin balance in memory and mirrors it to the preferences store. Additions, accepted
 * deductions and video rewards all end in changed(), which stores before it announces, so a
 * listener that reads the store finds the new value.
 */
#include "coins/currency_manager.h"

#include <cstdint>
#include <limits>

#include "engine/store/key_value_store.h"
#include "services/ad_manager.h"

namespace {
// Sums beyond the int range would wrap into nonsense; the balance stops at the ends instead.
int clampToInt(std::int64_t v) {
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}
}  // namespace

void CurrencyManager::awake() { coinBalance = eng::KeyValueStore::prefs().getInt(kBalanceKey, InitialCoinBalance); }

void CurrencyManager::onEnable() { AdManager::OnRewardedFinishedEvent.add(this, &CurrencyManager::OnRewardedFinished); }

void CurrencyManager::onDisable() {
    AdManager::OnRewardedFinishedEvent.remove(this, &CurrencyManager::OnRewardedFinished);
}

void CurrencyManager::AddCoinBalance(int coinBalanceToIncrease) {
    coinBalance = clampToInt(static_cast<std::int64_t>(coinBalance) + coinBalanceToIncrease);
    changed();
}

bool CurrencyManager::deductBalance(int coinBalanceToDeduct) {
    // 64 bits keep the subtraction exact. Spending everything is allowed: 50 from 50 leaves 0,
    // while 50 from 49 gives -1 and is refused. A negative amount adds, hence the clamp below.
    std::int64_t after = static_cast<std::int64_t>(coinBalance) - coinBalanceToDeduct;
    if (after < 0) return false;
    coinBalance = clampToInt(after);
    changed();
    return true;
}

void CurrencyManager::OnRewardedFinished(bool isCompleted) {
    if (isCompleted) AddCoinBalance(watchVideoRewardCoins);
}

void CurrencyManager::changed() {
    eng::KeyValueStore::prefs().setInt(kBalanceKey, coinBalance);
    if (!OnCoinBalanceUpdated.empty()) OnCoinBalanceUpdated.raise(coinBalance);
}
