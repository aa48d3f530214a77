#pragma once
// The hint dialogs of the game screen. A hint button opens its dialog, which states the price; yes
// pays it from the wallet and runs the hint half a second later. A player short of coins is sent to
// the get-more-coins dialog, which offers a rewarded video and, once the reward has been paid,
// opens the hint's dialog again if the balance now suffices.
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

class CurrencyManager;
class InputPanel;

// What the player wants coins for.
enum class CoinUsePurpose { REVEAL_LETTER = 0, REMOVE_LETTERS = 1, NOT_SPECIFIED = 2 };

// What the two hint dialogs share; each names its price, purpose, analytics item and hint.
class HintDialog : public eng::Component {
public:
    eng::Ref<eng::ui::RichLabel> txtMessage;  // may be absent

    static constexpr float kHintDelay = 0.5f;

    void onEnable() override;
    void OnYesButtonPressed();
    void OnCloseButtonPressed();

    // The question for a price, in the current language, the price in the coin colour.
    std::string Message(int price) const;
    int price() const;

    virtual CoinUsePurpose purpose() const = 0;
    virtual const char* itemName() const = 0;  // for the spend event

    void remap(const eng::CloneMap& m) override { m.remap(txtMessage); }

protected:
    virtual int priceIn(const CurrencyManager& wallet) const = 0;
    virtual const char* messageTag() const = 0;
    // The sentence when no string table has the tag; "{price}" stands for the coloured price.
    virtual const char* fallbackMessage() const = 0;
    virtual void runHint(InputPanel& pool) const = 0;
};

class RevealLetter : public eng::ComponentT<RevealLetter, HintDialog> {
public:
    CoinUsePurpose purpose() const override { return CoinUsePurpose::REVEAL_LETTER; }
    const char* itemName() const override { return "Reveal"; }

protected:
    int priceIn(const CurrencyManager& wallet) const override;
    const char* messageTag() const override { return "txtRevealLetterQuestion"; }
    const char* fallbackMessage() const override { return "You want to reveal a correct letter for {price}?"; }
    void runHint(InputPanel& pool) const override;
};

class RemoveLetters : public eng::ComponentT<RemoveLetters, HintDialog> {
public:
    CoinUsePurpose purpose() const override { return CoinUsePurpose::REMOVE_LETTERS; }
    const char* itemName() const override { return "Remove"; }

protected:
    int priceIn(const CurrencyManager& wallet) const override;
    const char* messageTag() const override { return "txtRemoveLettersQuestion"; }
    const char* fallbackMessage() const override { return "You want to remove extra letters for {price}?"; }
    void runHint(InputPanel& pool) const override;
};

class GetMoreCoins : public eng::ComponentT<GetMoreCoins> {
public:
    // The watch button's text, "{coins}" filled with the video reward; may be absent.
    eng::Ref<eng::ui::Label> txtWatchVideo;
    // Shown when the watch button finds no video that can play, or cannot be pressed (no video
    // ready, or the ads have not started); may be absent.
    eng::Object* noVideoNotice = nullptr;
    eng::ui::Button* watchButton = nullptr;  // may be absent

    void SetCoinUsePurpose(CoinUsePurpose _purpose) { purpose = _purpose; }
    CoinUsePurpose coinUsePurpose() const { return purpose; }

    void onEnable() override;
    void onDisable() override;
    void update() override;
    void OnWatchVideoButtonPressed();
    void OnCloseButtonPressed();
    // The ads controller's rewarded-video notification; the wallet has paid the reward before.
    void OnRewardedFinished(bool isCompleted);

    void remap(const eng::CloneMap& m) override {
        m.remap(txtWatchVideo);
        m.remap(noVideoNotice);
        m.remap(watchButton);
    }

private:
    CoinUsePurpose purpose = CoinUsePurpose::NOT_SPECIFIED;
    bool noVideoFound_ = false;  // the last press found no video to play
};
