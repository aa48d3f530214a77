// The hint dialogs and the get-more-coins offer as the scene builds them from their layout files,
// played through the UI dispatcher on the headless clock (episode 1, level 1: SUN).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/scene_dialogs.h"
#include "app/scene_game.h"
#include "coins/currency_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/ui.h"
#include "foundation/application.h"
#include "foundation/ui_extentions.h"
#include "localization/localization_manager.h"
#include "platform/analytics.h"
#include "puzzle/game_play.h"
#include "puzzle/hint_dialogs.h"
#include "puzzle/input_manager.h"
#include "screens/ui_controller.h"
#include "services/ad_manager.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
using platform::analytics::Parameter;

// Each test starts with a freshly built scene and drives it by taps and by simulated time. Every
// TEST_F gets its own engine, wallet and dialogs, but preferences, the current level, the ads
// flags and the recent analytics events are reached through statics, so the constructor, the
// destructor or the tests themselves have to put those back.
class HintDialogs : public ::testing::Test {
protected:
    HintDialogs() {
        eng::Log::setEcho(false);
        // Stored values are wiped and rewritten before any component exists, so that nothing built
        // below can start from what an earlier test left behind.
        auto& prefs = eng::KeyValueStore::prefs();
        prefs.deleteAll();
        prefs.setString("currentLangCode", "EN");
        prefs.setInt("HelpShown", 1);
        GamePlay::thisLevel.reset();
        GameSystems::FirebaseInitialized = false;  // the ads controller waits; tests set its flags
        platform::analytics::clearRecentEvents();
        e.setScreenSize({540, 960});

        // The wallet first, as in the scene: its reward handler runs before the offer's.
        wallet = e.createObject("Wallet")->addComponent<CurrencyManager>();
        eng::Object* canvas = e.createObject("Canvas");
        canvas->addComponent<eng::ui::Canvas>();
        canvas->addComponent<eng::ui::CanvasScaler>();
        eng::Object* home = e.createObject("HomeScreen", canvas);
        ui = e.createObject("UIController")->addComponent<UIController>();
        ui->homeScreen = home;
        InputManager::Instance()->EnableTouch();
        ws::app::buildGameScreen(canvas, {}, &parts);
        dialogs = ws::app::buildHintDialogs(canvas, *ui);
        e.step(kFrame);
        UIExtentions::Activate(parts.gameScreen);
        e.advance(0.12);  // the level is loaded
    }
    // The level and the preferences are static state that outlives the fixture's own engine, so
    // both are cleared here as well as on the way in.
    ~HintDialogs() override {
        GamePlay::thisLevel.reset();
        eng::KeyValueStore::prefs().deleteAll();
    }

    // Goes through the dispatcher at the object's screen position instead of calling the button's
    // handler. The return value tells whether the tap clicked something; one frame has then
    // already run, so callers see the state after it.
    bool Tap(eng::Object* o) {
        bool clicked = ui_.input().tapAt(eng::ui::InputDispatcher::screenCenter(*o));
        e.step(kFrame);
        return clicked;
    }
    // Adds the difference, which may be negative: going from 50 to 0 adds -50. Tests can therefore
    // call it repeatedly on the same wallet.
    void SetBalance(int coins) { wallet->AddCoinBalance(coins - wallet->GetCoinBalance()); }
    // Opens a hint's dialog from its button and lets the opening animation finish.
    void Open(eng::Object* hintButton) {
        // In a helper, a failed ASSERT returns only from the helper. The calling test records the
        // failure and carries on with its next statement.
        ASSERT_TRUE(Tap(hintButton));
        e.advance(0.3);
    }
    // Copies the spend events out of everything recorded since the last clearRecentEvents. A test
    // that loops over both hints must clear first in each round, or the count of the first hint
    // would leak into the second.
    std::vector<platform::analytics::Event> Spends() {
        std::vector<platform::analytics::Event> out;
        for (auto& ev : platform::analytics::recentEvents())
            if (ev.name == "spend_virtual_currency") out.push_back(ev);
        return out;
    }
    // Walks the whole tile pool and counts those whose letter is enabled, so a removed tile drops
    // out of the count while its object stays in the pool. An untouched SUN level gives 14.
    int TilesInPlay() {
        int n = 0;
        for (int i = 0; i < parts.inputPanel->poolSize(); ++i)
            n += parts.inputPanel->tile(i)->txtChar->enabled() ? 1 : 0;
        return n;
    }
    size_t EmptySlots() { return parts.answerPanel->GetAllEmptyChar().size(); }
    GetMoreCoins* Offer() { return dialogs.getMoreCoins->getComponent<GetMoreCoins>(); }
    // Returns the raw text including its colour tags, which is why the expected strings spell the
    // tags out.
    std::string Message(eng::Object* dialog) {
        return dialog->find("Panel/txtMessage")->getComponent<eng::ui::RichLabel>()->text();
    }

    // The engine has to be declared before ui_, which is constructed from it: members are built in
    // declaration order and destroyed in reverse.
    eng::Engine e;
    eng::ui::UiSystem ui_{e};
    CurrencyManager* wallet = nullptr;
    UIController* ui = nullptr;
    ws::app::GameScreenParts parts;
    ws::app::HintDialogs dialogs;
};

// Both hints, the same rules: what differs is in the table.
struct Hint {
    const char* name;
    // Has to match the price the wallet charges. The tests set the balance to exactly this or to
    // one less, so a mismatch breaks both edges.
    int price;
    const char* item;
    CoinUsePurpose purpose;
};
// The tests run both entries in this order on one scene, so the remove hint meets whatever the
// reveal hint left behind.
const Hint kHints[] = {{"reveal", 50, "Reveal", CoinUsePurpose::REVEAL_LETTER},
                       {"remove", 100, "Remove", CoinUsePurpose::REMOVE_LETTERS}};

}  // namespace

// The coins go at the moment of the tap, the hint follows later. Each side of that delay is
// checked: the balance and the spend event straight after Yes, the board just before and just
// after the half second.
TEST_F(HintDialogs, YesPaysThePriceAndTheHintComesHalfASecondLater) {
    for (const Hint& h : kHints) {
        SCOPED_TRACE(h.name);
        bool reveal = h.purpose == CoinUsePurpose::REVEAL_LETTER;
        eng::Object* button = reveal ? parts.hintReveal : parts.hintRemove;
        eng::Object* dialog = reveal ? dialogs.revealLetter : dialogs.removeLetters;
        platform::analytics::clearRecentEvents();
        SetBalance(h.price);  // exactly enough
        Open(button);
        EXPECT_EQ(ui->Peek(), dialog->name());
        size_t emptyBefore = EmptySlots();
        int tilesBefore = TilesInPlay();

        ASSERT_TRUE(Tap(dialog->find("Panel/Yes")));
        EXPECT_EQ(wallet->GetCoinBalance(), 0);
        auto spends = Spends();
        // Fatal on purpose, because the next check indexes the first element.
        ASSERT_EQ(spends.size(), 1u);
        // Vectors compare element by element, so the order of the parameters is checked along with
        // their values.
        EXPECT_EQ(spends[0].params,
                  (std::vector<Parameter>{Parameter("item_name", h.item), Parameter("virtual_currency_name", "COINS"),
                                          Parameter("value", h.price)}));
        // Tap already ran one frame, so this stops at about 0.47 s after Yes, when nothing may
        // have moved. The next 0.1 s leads to about 0.57 s, past the due time.
        e.advance(0.45);
        EXPECT_EQ(EmptySlots(), emptyBefore);
        EXPECT_EQ(TilesInPlay(), tilesBefore);
        e.advance(0.1);
        // Revealing takes the empty slots from 3 to 2. Removing leaves 3 tiles, one per letter of
        // SUN, even though the reveal round has already placed a letter.
        if (reveal)
            EXPECT_EQ(EmptySlots(), emptyBefore - 1);
        else
            EXPECT_EQ(TilesInPlay(), 3);
        EXPECT_FALSE(dialog->activeInHierarchy());
        EXPECT_EQ(ui->Peek(), "GameScreen");
    }
}

// With 49 coins for the reveal and 99 for the removal, Yes must lead to the offer, and the offer
// must remember which hint sent the player there.
TEST_F(HintDialogs, OneCoinShortOpensTheOfferAndMovesNothing) {
    for (const Hint& h : kHints) {
        SCOPED_TRACE(h.name);
        bool reveal = h.purpose == CoinUsePurpose::REVEAL_LETTER;
        eng::Object* dialog = reveal ? dialogs.revealLetter : dialogs.removeLetters;
        platform::analytics::clearRecentEvents();
        SetBalance(h.price - 1);
        Open(reveal ? parts.hintReveal : parts.hintRemove);
        ASSERT_TRUE(Tap(dialog->find("Panel/Yes")));
        EXPECT_TRUE(dialogs.getMoreCoins->activeInHierarchy());
        EXPECT_EQ(Offer()->coinUsePurpose(), h.purpose);
        // Well beyond the hint's half second, so a hint started by mistake would have arrived
        // before the checks.
        e.advance(1.0);
        EXPECT_FALSE(dialog->activeInHierarchy());
        EXPECT_EQ(ui->Peek(), "GetMoreCoins");
        EXPECT_EQ(wallet->GetCoinBalance(), h.price - 1);
        EXPECT_TRUE(Spends().empty());
        // Fixed numbers work in both rounds because neither round may change the board: 3 slots
        // and 14 tiles are the level as dealt.
        EXPECT_EQ(EmptySlots(), 3u);
        EXPECT_EQ(TilesInPlay(), 14);
        // The offer has to be closed before the next round, which taps a hint button on the game
        // screen again.
        ASSERT_TRUE(Tap(dialogs.getMoreCoins->find("Panel/Close")));
        e.advance(0.4);
        EXPECT_EQ(ui->Peek(), "GameScreen");
    }
}

// One video pays 50, exactly the price of a reveal, so a single reward is enough to bring the
// question back. The question returns, but the purchase still waits for a new Yes.
TEST_F(HintDialogs, AWatchedVideoReopensTheHintsDialogOnceTheCoinsSuffice) {
    SetBalance(0);
    Open(parts.hintReveal);
    ASSERT_TRUE(Tap(dialogs.revealLetter->find("Panel/Yes")));
    e.advance(0.4);
    ASSERT_EQ(ui->Peek(), "GetMoreCoins");

    AdManager::OnRewardedFinished(false);  // closed before the reward: nothing
    e.step(kFrame);
    EXPECT_EQ(wallet->GetCoinBalance(), 0);
    EXPECT_EQ(ui->Peek(), "GetMoreCoins");

    AdManager::OnRewardedFinished(true);  // the wallet pays first, then the offer looks
    // No frame has run since the call: the balance and the reopened dialog are both expected as
    // soon as it returns. Only the offer's closing needs the time that follows.
    EXPECT_EQ(wallet->GetCoinBalance(), 50);
    EXPECT_TRUE(dialogs.revealLetter->activeInHierarchy());
    e.advance(0.4);
    EXPECT_FALSE(dialogs.getMoreCoins->activeInHierarchy());
    EXPECT_EQ(ui->Peek(), "RevealCharacterPopup");
    // Nothing is paid, nor reported as spent, until the player says yes.
    EXPECT_EQ(wallet->GetCoinBalance(), 50);
    EXPECT_TRUE(Spends().empty());
    ASSERT_TRUE(Tap(dialogs.revealLetter->find("Panel/Yes")));
    EXPECT_EQ(wallet->GetCoinBalance(), 0);
    EXPECT_EQ(Spends().size(), 1u);
    e.advance(0.6);
    EXPECT_EQ(EmptySlots(), 2u);
}

// A removal costs 100 and a video pays 50. After the first video the offer must stay and keep its
// purpose, otherwise the second one, which brings the balance to 100, would have nothing to
// reopen.
TEST_F(HintDialogs, AVideoThatStillLeavesTooFewCoinsKeepsTheOfferOpen) {
    SetBalance(0);
    Open(parts.hintRemove);
    ASSERT_TRUE(Tap(dialogs.removeLetters->find("Panel/Yes")));
    e.advance(0.4);
    AdManager::OnRewardedFinished(true);
    e.advance(0.4);
    EXPECT_EQ(wallet->GetCoinBalance(), 50);
    EXPECT_EQ(ui->Peek(), "GetMoreCoins");
    EXPECT_FALSE(dialogs.removeLetters->activeInHierarchy());
    AdManager::OnRewardedFinished(true);  // a second video: now it suffices
    e.advance(0.4);
    EXPECT_EQ(ui->Peek(), "RemoveLettersPopup");
}

TEST_F(HintDialogs, AnOfferClosedWithoutAVideoForgetsWhatItWasFor) {
    // Chosen so that the later reward makes 10 + 50 = 60, enough for a reveal. The dialog then
    // stays shut because the purpose was cleared, not because coins are lacking.
    SetBalance(10);
    Open(parts.hintReveal);
    ASSERT_TRUE(Tap(dialogs.revealLetter->find("Panel/Yes")));
    e.advance(0.4);
    ASSERT_TRUE(Tap(dialogs.getMoreCoins->find("Panel/Close")));
    e.advance(0.4);
    EXPECT_EQ(Offer()->coinUsePurpose(), CoinUsePurpose::NOT_SPECIFIED);
    // A reward from elsewhere later pays the coins and opens nothing.
    AdManager::OnRewardedFinished(true);
    e.advance(0.4);
    EXPECT_EQ(wallet->GetCoinBalance(), 60);
    EXPECT_FALSE(dialogs.revealLetter->activeInHierarchy());
    EXPECT_EQ(ui->Peek(), "GameScreen");
}

// Price and language are both read when a dialog opens, so each is changed while the dialogs are
// closed and checked at the following opening.
TEST_F(HintDialogs, TheQuestionNamesThePriceInTheCoinColourAndTheLanguage) {
    Open(parts.hintReveal);
    EXPECT_EQ(Message(dialogs.revealLetter),
              "You want to reveal a correct letter for <color=#EEDC33>50 coins</color>?");
    ASSERT_TRUE(Tap(dialogs.revealLetter->find("Panel/No")));
    e.advance(0.4);

    wallet->removeExtraLetterCoinPrice = 120;  // a changed price shows at the next opening
    LocalizationManager::Instance()->SetLanguage("ES");
    e.step(kFrame);
    Open(parts.hintRemove);
    EXPECT_EQ(Message(dialogs.removeLetters),
              "¿Quieres quitar las letras que sobran por <color=#EEDC33>120 monedas</color>?");
}

// The dialogs are activated directly, without their buttons, so the offer is also closed here
// without any hint having asked for it.
TEST_F(HintDialogs, TheBackKeyClosesEachDialog) {
    for (eng::Object* dialog : {dialogs.revealLetter, dialogs.removeLetters, dialogs.getMoreCoins}) {
        SCOPED_TRACE(dialog->name());
        UIExtentions::Activate(dialog);
        e.advance(0.3);
        ASSERT_EQ(ui->Peek(), dialog->name());
        e.input().pressKey(eng::Key::Escape);
        e.step(kFrame);
        e.advance(0.35);
        EXPECT_FALSE(dialog->activeInHierarchy());
        EXPECT_EQ(ui->Peek(), "GameScreen");
    }
}

TEST_F(HintDialogs, YesOnADialogOnItsWayOutDoesNotPayAgain) {
    // Enough for several reveals, so a second payment would succeed and show up as 100 instead of
    // 150.
    SetBalance(200);
    Open(parts.hintReveal);
    ASSERT_TRUE(Tap(dialogs.revealLetter->find("Panel/Yes")));
    // Still drawn while it closes: a second tap lands on it and must do nothing.
    EXPECT_TRUE(dialogs.revealLetter->activeInHierarchy());
    // The result is ignored deliberately: whether the tap counts as a click is left open, only its
    // effect on coins, events and slots matters.
    Tap(dialogs.revealLetter->find("Panel/Yes"));
    e.advance(0.6);
    EXPECT_EQ(wallet->GetCoinBalance(), 150);
    EXPECT_EQ(Spends().size(), 1u);
    EXPECT_EQ(EmptySlots(), 2u);
}

TEST_F(HintDialogs, TheWatchButtonSaysSoWhenNoVideoCanPlay) {
    AdManager* ads = AdManager::Instance();
    // A static flag, so it is switched off again at the end of the test.
    GameSystems::AdsInitialized = true;
    ads->_videoRewardReady = true;  // asked for, but nothing has arrived
    SetBalance(0);
    Open(parts.hintReveal);
    ASSERT_TRUE(Tap(dialogs.revealLetter->find("Panel/Yes")));
    e.advance(0.4);
    // Hidden at first because a video is claimed to be ready; it may appear only once the press
    // has found nothing to play.
    eng::Object* notice = dialogs.getMoreCoins->find("Panel/txtNoVideo");
    EXPECT_FALSE(notice->activeInHierarchy());
    EXPECT_EQ(dialogs.getMoreCoins->find("Panel/Watch/txtWatchVideo")->getComponent<eng::ui::Label>()->text(),
              "Watch a video and get 50 coins");
    ASSERT_TRUE(Tap(dialogs.getMoreCoins->find("Panel/Watch")));
    EXPECT_TRUE(notice->activeInHierarchy());
    e.advance(0.2);
    EXPECT_EQ(wallet->GetCoinBalance(), 0);
    GameSystems::AdsInitialized = false;
}

// Unlike the case above, the button is disabled from the start, so the notice has to be visible on
// opening, without a press.
TEST_F(HintDialogs, AWatchButtonThatCannotBePressedSaysWhy) {
    GameSystems::AdsInitialized = false;  // the ads have not started (offline, or still starting)
    UIExtentions::Activate(dialogs.getMoreCoins);
    e.advance(0.3);
    eng::Object* notice = dialogs.getMoreCoins->find("Panel/txtNoVideo");
    eng::Object* watch = dialogs.getMoreCoins->find("Panel/Watch");
    EXPECT_FALSE(watch->getComponent<eng::ui::Button>()->interactable());
    EXPECT_TRUE(notice->activeInHierarchy());
    // Once a video is ready the button works and the notice goes.
    AdManager* ads = AdManager::Instance();
    GameSystems::AdsInitialized = true;
    ads->_videoRewardReady = true;
    // The dialog stays open throughout, so it must pick up the changed flags as frames pass, not
    // only when it is opened.
    e.step(kFrame);
    e.step(kFrame);
    EXPECT_TRUE(watch->getComponent<eng::ui::Button>()->interactable());
    EXPECT_FALSE(notice->activeInHierarchy());
    GameSystems::AdsInitialized = false;
}

// Leaving during the delay returns the price: 150 - 50 = 100, then 150 again. Once the hint has
// been delivered the payment is final, so the second half ends at 100.
TEST_F(HintDialogs, AHintPaidForButLeftBeforeItCameIsPaidBack) {
    SetBalance(150);
    Open(parts.hintReveal);
    ASSERT_TRUE(Tap(dialogs.revealLetter->find("Panel/Yes")));
    ASSERT_EQ(wallet->GetCoinBalance(), 100);
    parts.gamePlay->OnBackButtonPressed();  // within the hint's half second
    // Lets the half second run out after the player has left, so a hint still pending would come
    // due before the balance is read.
    e.advance(0.6);
    EXPECT_EQ(wallet->GetCoinBalance(), 150);
    EXPECT_FALSE(parts.gameScreen->activeInHierarchy());
    // A hint that came is not paid back when the player leaves afterwards.
    UIExtentions::Activate(parts.gameScreen);
    e.advance(0.12);
    Open(parts.hintReveal);
    ASSERT_TRUE(Tap(dialogs.revealLetter->find("Panel/Yes")));
    e.advance(0.6);
    EXPECT_EQ(EmptySlots(), 2u);
    parts.gamePlay->OnBackButtonPressed();
    // Gives a late refund time to appear; the balance must still be 100 afterwards.
    e.advance(0.6);
    EXPECT_EQ(wallet->GetCoinBalance(), 100);
}
