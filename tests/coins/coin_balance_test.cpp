// The balance label and the rewarded-video button, on the headless clock.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "coins/coin_balance.h"
#include "coins/currency_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/ui.h"
#include "foundation/application.h"
#include "services/ad_manager.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// INT_MAX checks the grouping at the top of the range. Negative balances are left out of the way
// back, since -40 is shown as "0" and cannot be recovered from that.
TEST(CoinBalanceFormat, GroupsDigitsByThreeAndNeverShowsLessThanZero) {
    struct Case {
        int balance;
        const char* shown;
    } cases[] = {{0, "0"},
                 {-40, "0"},
                 {7, "7"},
                 {950, "950"},
                 {1000, "1,000"},
                 {1200, "1,200"},
                 {999999, "999,999"},
                 {1234567, "1,234,567"},
                 {INT_MAX, "2,147,483,647"}};
    for (const auto& c : cases) {
        EXPECT_EQ(CoinBalance::Format(c.balance), c.shown) << c.balance;
        if (c.balance >= 0) {
            EXPECT_EQ(CoinBalance::ParseShown(c.shown), c.balance) << c.shown;
        }
    }
    // Text that is not wholly a number gives 0, so "12a" is not read as 12.
    for (const char* junk : {"", "coins", "12a", ","}) EXPECT_EQ(CoinBalance::ParseShown(junk), 0) << junk;
}

class CoinLabel : public ::testing::Test {
protected:
    // The order matters. The store is emptied before the wallet is made, so the wallet starts at
    // 100. The slot stays inactive while the label and the particle are wired up, so CoinBalance
    // first becomes active with both in place.
    void SetUp() override {
        eng::Log::setEcho(false);
        eng::KeyValueStore::close();  // a fresh in-memory store
        wallet = e.createObject("Wallet")->addComponent<CurrencyManager>();
        eng::Object* slot = e.createObject("CoinSlot");
        slot->setActive(false);
        label = e.createObject("txt", slot)->addComponent<eng::ui::Label>("");
        particle = e.createObject("CoinParticle", slot);
        particle->setActive(false);
        balance = slot->addComponent<CoinBalance>();
        balance->txtCoinBalance.reset(label);
        balance->coinParticle = particle;
        slot->setActive(true);
    }
    void TearDown() override { eng::KeyValueStore::close(); }

    // The label now (the count's first step shows at once) and after each frame until it settles on
    // `target` (at most `frames`).
    std::vector<std::string> framesUntil(const std::string& target, int frames = 80) {
        // Only changes of text are recorded, so the size of the result counts distinct texts and
        // not frames. If the target never appears, the list simply ends without it after the last
        // frame and the caller's comparison fails.
        std::vector<std::string> seen{label->text()};
        for (int i = 0; i < frames; ++i) {
            e.step(kFrame);
            if (seen.empty() || seen.back() != label->text()) seen.push_back(label->text());
            if (label->text() == target) break;
        }
        return seen;
    }

    // The UI system is built on the engine, so the engine must be declared first; members are
    // destroyed in reverse order, which also takes the UI down before it.
    eng::Engine e;
    eng::ui::UiSystem ui{e};
    CurrencyManager* wallet = nullptr;
    eng::ui::Label* label = nullptr;
    eng::Object* particle = nullptr;
    CoinBalance* balance = nullptr;
};

}  // namespace

// The text is replaced by hand to make the second refresh visible: at 0.05 s it is still there, at
// 0.11 s the balance has been written again.
TEST_F(CoinLabel, ShowsTheWalletAtOnceAndAgainATenthLater) {
    EXPECT_EQ(label->text(), "100");  // a new installation, never an empty label
    label->setText("stale");
    e.advance(0.05);
    EXPECT_EQ(label->text(), "stale");
    e.advance(0.06);
    EXPECT_EQ(label->text(), "100");
}

TEST_F(CoinLabel, ALevelRewardCountsUpOneCoinAFrameWithTheEffect) {
    // Lets the delayed refresh a tenth of a second after the start go by, so that it cannot mix
    // with the count.
    e.advance(0.2);
    wallet->AddCoinBalance(10);
    EXPECT_TRUE(particle->activeSelf());
    auto seen = framesUntil("110");
    EXPECT_EQ(seen, (std::vector<std::string>{"101", "102", "103", "104", "105", "106", "107", "108", "109", "110"}));
}

// The first step is visible at once: 100 + 20 = 120. After 49 steps the label is at 100 + 49 * 20
// = 1,080, and the 50th text jumps the remaining 21 to the exact 1,101.
TEST_F(CoinLabel, ALargeGainCountsIn49EqualStepsThenTheExactValue) {
    e.advance(0.2);
    wallet->AddCoinBalance(1001);  // steps of 20, the remainder shown at the end
    auto seen = framesUntil("1,101");
    ASSERT_EQ(seen.size(), 50u);
    EXPECT_EQ(seen.front(), "120");
    EXPECT_EQ(seen[48], "1,080");
    EXPECT_EQ(seen.back(), "1,101");
}

// No frame is stepped between the deduction and the check, so the new text must be set during the
// call. The second spend covers an empty wallet, which shows "0".
TEST_F(CoinLabel, ASpendShowsAtOnceWithoutTheEffect) {
    e.advance(0.2);
    ASSERT_TRUE(wallet->deductBalance(50));
    EXPECT_EQ(label->text(), "50");
    EXPECT_FALSE(particle->activeSelf());
    ASSERT_TRUE(wallet->deductBalance(50));
    EXPECT_EQ(label->text(), "0");
}

// The wallet itself still takes the 25 coins while the label is hidden. Activation alone brings
// the text up to 125, with no count and no frame in between.
TEST_F(CoinLabel, AHiddenLabelIgnoresChangesAndShowsTheBalanceWhenShownAgain) {
    e.advance(0.2);
    balance->object()->setActive(false);
    wallet->AddCoinBalance(25);
    e.step(kFrame);
    EXPECT_EQ(label->text(), "100");
    EXPECT_FALSE(particle->activeSelf());
    balance->object()->setActive(true);
    EXPECT_EQ(label->text(), "125");
}

TEST_F(CoinLabel, TheEffectDoesNotCatchTaps) {
    // The image is added while the slot is hidden, so that the next activation is what has to
    // switch its raycast target off. The assertion in between proves that it started switched on.
    balance->object()->setActive(false);
    auto* img = particle->addComponent<eng::ui::Image>();
    ASSERT_TRUE(img->raycastTarget());
    balance->object()->setActive(true);
    EXPECT_FALSE(img->raycastTarget());
}

TEST(VideoRewardButton, PressableOnlyOnceTheSdkStartedAndAVideoIsReady) {
    eng::Log::setEcho(false);
    eng::Engine e;
    GameSystems::AdsInitialized = false;
    GameSystems::FirebaseInitialized = false;  // the controller then leaves its flags to the test
    auto* ads = e.createObject("Ads")->addComponent<AdManager>();
    eng::Object* o = e.createObject("Watch");
    auto* btn = o->addComponent<eng::ui::Button>();
    auto* v = o->addComponent<VideoRewardButton>();
    v->_btn = btn;
    // The last case repeats the second one after the button was pressable, so it also proves that
    // the button is switched off again and not only left off.
    struct Case {
        bool sdk, ready, pressable;
    } cases[] = {
        {false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}, {false, true, false}};
    for (const auto& c : cases) {
        GameSystems::AdsInitialized = c.sdk;
        ads->_videoRewardReady = c.ready;
        // The button is compared after a frame, which gives it the chance to pick up the two
        // flags.
        e.step(kFrame);
        EXPECT_EQ(btn->interactable(), c.pressable) << "sdk " << c.sdk << " ready " << c.ready;
    }
    // The flag is static and outlives this test, so it is put back for the tests that follow.
    GameSystems::AdsInitialized = false;
}
