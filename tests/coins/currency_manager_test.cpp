/*
 * Checks the coin wallet together with the key-value store that keeps its balance. The fixture
 * starts each test on an empty in-memory store and collects the balances announced by the static
 * update event. Tests that need a certain balance store it first and create the wallet afterwards,
 * because the wallet starts from the stored value. Rewards reach it through the static ad event
 * while its object is active, and the restart test swaps the memory store for one on disk.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "coins/currency_manager.h"
#include "engine/store/key_value_store.h"
#include "services/ad_manager.h"

namespace fs = std::filesystem;
using eng::KeyValueStore;

namespace {

class Wallet : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::setEcho(false);
        KeyValueStore::close();  // a fresh in-memory store
        // The event is static and the handler holds a pointer to this fixture, so TearDown has to
        // remove it by its token before the fixture is gone.
        token = CurrencyManager::OnCoinBalanceUpdated.add([this](int b) { seen.push_back(b); });
    }
    void TearDown() override {
        CurrencyManager::OnCoinBalanceUpdated.remove(token);
        KeyValueStore::close();
    }
    // The wallet as the scene has it: on its own object, active from the start.
    CurrencyManager* makeWallet(eng::Engine& e) { return e.createObject("Wallet")->addComponent<CurrencyManager>(); }

    std::vector<int> seen;
    eng::NotificationToken token = 0;
};

}  // namespace

// The 100 is a default and not a stored value: the key appears only with the first change, which
// writes 110.
TEST_F(Wallet, NewInstallationStartsAt100WithNothingStored) {
    eng::Engine e;
    auto* w = makeWallet(e);
    EXPECT_EQ(w->GetCoinBalance(), 100);
    EXPECT_FALSE(KeyValueStore::prefs().hasKey("coinBalance"));
    EXPECT_EQ(CurrencyManager::Instance(), w);
    w->AddCoinBalance(10);
    EXPECT_EQ(KeyValueStore::prefs().getInt("coinBalance"), 110);
    EXPECT_EQ(seen, std::vector<int>{110});
}

TEST_F(Wallet, DeductionsAcceptedOnlyWhenTheBalanceSuffices) {
    // An exact match is enough, as 50 for 50 leaves 0. A price of 0 is accepted too and still
    // announces the unchanged 7, while a refusal announces nothing.
    struct Case {
        int balance, price;
        bool ok;
        int after;
    } cases[] = {{50, 50, true, 0}, {99, 100, false, 99}, {150, 100, true, 50}, {0, 1, false, 0}, {7, 0, true, 7}};
    for (const auto& c : cases) {
        KeyValueStore::prefs().setInt("coinBalance", c.balance);
        seen.clear();
        eng::Engine e;
        auto* w = makeWallet(e);
        SCOPED_TRACE("balance " + std::to_string(c.balance) + " price " + std::to_string(c.price));
        EXPECT_EQ(w->deductBalance(c.price), c.ok);
        EXPECT_EQ(w->GetCoinBalance(), c.after);
        EXPECT_EQ(KeyValueStore::prefs().getInt("coinBalance"), c.after);
        EXPECT_EQ(seen, c.ok ? std::vector<int>{c.after} : std::vector<int>{});
    }
}

// The sum would be 4294966000, about twice what an int holds, so the balance has to stop at
// 2147483647 and not wrap to a negative number.
TEST_F(Wallet, AmountsBeyondTheIntRangeStopAtItsEnds) {
    KeyValueStore::prefs().setInt("coinBalance", 2147483000);
    eng::Engine e;
    auto* w = makeWallet(e);
    w->AddCoinBalance(2147483000);
    EXPECT_EQ(w->GetCoinBalance(), 2147483647);
}

TEST_F(Wallet, RewardedVideoPaysOnlyWhenCompleted) {
    eng::Engine e;
    auto* w = makeWallet(e);
    AdManager::OnRewardedFinished(false);
    EXPECT_EQ(w->GetCoinBalance(), 100);
    EXPECT_TRUE(seen.empty());
    AdManager::OnRewardedFinished(true);
    EXPECT_EQ(w->GetCoinBalance(), 150);
    EXPECT_EQ(seen, std::vector<int>{150});
}

TEST_F(Wallet, RewardIsCreditedBeforeALaterListenerLooks) {
    eng::Engine e;
    auto* w = makeWallet(e);
    // No balance is -1, so the value also shows whether the dialog's handler ran at all.
    int balanceSeenByDialog = -1;
    // The get-more-coins dialog adds its handler only when it is shown, after the wallet's.
    auto dialog = AdManager::OnRewardedFinishedEvent.add([&](bool) { balanceSeenByDialog = w->GetCoinBalance(); });
    AdManager::OnRewardedFinished(true);
    EXPECT_EQ(balanceSeenByDialog, 150);
    AdManager::OnRewardedFinishedEvent.remove(dialog);

    // An inactive wallet no longer listens.
    w->object()->setActive(false);
    // A wallet that still listened would be at 200 now.
    AdManager::OnRewardedFinished(true);
    EXPECT_EQ(w->GetCoinBalance(), 150);
}

TEST_F(Wallet, BalanceSurvivesARestartAlsoWhenZero) {
    std::string tmpl = (fs::temp_directory_path() / "ws-wallet-XXXXXX").string();
    // mkdtemp replaces the X characters in the string itself, so from here on tmpl holds the real
    // folder name.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    // Both rounds use the same folder. The first deducts 100 - 30 = 70, the second starts from the
    // saved 30 and deducts it all. The 0 matters because it must not be taken for a new
    // installation, which would show 100 again.
    for (int last : {30, 0}) {
        {
            KeyValueStore::open(tmpl);
            eng::Engine e;
            auto* w = makeWallet(e);
            w->deductBalance(w->GetCoinBalance() - last);
            e.step(0.016);  // the frame's writes reach the disk at its end
            KeyValueStore::close();
        }
        KeyValueStore::open(tmpl);
        eng::Engine e;
        EXPECT_EQ(makeWallet(e)->GetCoinBalance(), last);
        KeyValueStore::close();
    }
    fs::remove_all(tmpl);
}
