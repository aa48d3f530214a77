#pragma once
// The balance label of a screen that shows the player's coins, and the rewarded-video button beside
// it. The label counts up to a larger balance over a few dozen frames with the coin sound and a
// particle effect, and shows a smaller one at once.
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

class CoinBalance : public eng::ComponentT<CoinBalance> {
public:
    eng::Ref<eng::ui::Label> txtCoinBalance;
    // Made active when a count-up starts; it hides itself (DespawnParticle).
    eng::Object* coinParticle = nullptr;

    static constexpr int kIterationCount = 50;
    static constexpr int kSmallIterationCount = 10;
    static constexpr float kRefreshDelay = 0.1f;

    void onEnable() override;
    void onDisable() override;

    // Shows the wallet's balance without animation.
    void UpdateCoinBalance();
    // The wallet's change notification: counts to the new balance.
    void OnCoinBalanceUpdated(int coinBalance);
    eng::Routine SetCoinBalance(int coinBalance);

    // 1234567 -> "1,234,567"; 0 or less -> "0".
    static std::string Format(int balance);
    // The number a label shows, "," ignored; 0 when it is not one.
    static int ParseShown(const std::string& shown);

    void remap(const eng::CloneMap& m) override {
        m.remap(txtCoinBalance);
        m.remap(coinParticle);
    }

private:
    void show(int balance);
};

// On a button that starts a rewarded video: pressable only while the ads SDK has been started and
// a rewarded video is ready.
class VideoRewardButton : public eng::ComponentT<VideoRewardButton> {
public:
    eng::ui::Button* _btn = nullptr;

    void update() override;
    void remap(const eng::CloneMap& m) override { m.remap(_btn); }
};
