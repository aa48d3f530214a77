#pragma once
// The coin wallet: owns the balance, keeps it in the key-value store under "coinBalance", holds the
// hint prices and the video reward, and announces every change of the balance.
#include <string>

#include "engine/core/notification.h"
#include "foundation/singleton.h"

class CurrencyManager : public Singleton<CurrencyManager> {
public:
    static constexpr const char* kBalanceKey = "coinBalance";
    static inline const std::string currencyName = "COINS";

    // Raised with the new balance after every change.
    static inline eng::Notification<int> OnCoinBalanceUpdated;

    int InitialCoinBalance = 100;  // balance of a player with nothing stored
    int revealLetterCoinPrice = 50;
    int removeExtraLetterCoinPrice = 100;
    int watchVideoRewardCoins = 50;

    // Own creation step: loads the stored balance (the base's registration does not run).
    void awake() override;
    // While active, a finished rewarded video pays the reward; being active from the start of the
    // scene puts this handler ahead of any dialog that listens to the same notification.
    void onEnable() override;
    void onDisable() override;

    int GetCoinBalance() const { return coinBalance; }
    // Any amount, negative too; stored (not flushed) and announced.
    void AddCoinBalance(int coinBalanceToIncrease);
    // Deducts when the balance suffices; false (and nothing changed) otherwise.
    bool deductBalance(int coinBalanceToDeduct);
    void OnRewardedFinished(bool isCompleted);

private:
    void changed();
    int coinBalance = 0;
};
