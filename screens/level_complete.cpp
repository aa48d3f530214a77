/*
 * Runs the screen shown after a solved level as a chain of delayed steps. Enabling it works out
 * what was finished, sets the heading and hides the content; the steps then rebuild the word,
 * reveal the content, refresh the ring, pay the coins and release assets. The play position in
 * UIController and the solved level in GamePlay::thisLevel are shared state that the steps read as
 * they run. Continue chooses its way by finished_, which is set on enabling.
 */
#include "screens/level_complete.h"

#include <algorithm>

#include "audio/audio_controller.h"
#include "audio/bg_music.h"
#include "coins/currency_manager.h"
#include "engine/assets/settings.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/animator.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_layout.h"
#include "foundation/text.h"
#include "foundation/ui_extentions.h"
#include "levels/level_reader.h"
#include "levels/profile_manager.h"
#include "localization/localized_text.h"
#include "puzzle/answer_panel.h"
#include "puzzle/game_play.h"
#include "puzzle/input_manager.h"
#include "puzzle/puzzle_rules.h"
#include "screens/episode_names.h"
#include "screens/progress_bar.h"
#include "screens/ui_controller.h"
#include "services/ad_manager.h"

void LevelComplete::awake() {
    // An event set beforehand is kept; otherwise one is made here, so the loop below has a real
    // event to hand to the rings.
    if (!_refreshProgressBarEvt)
        _refreshProgressBarEvt = std::make_shared<com::Tarvix::GameEvents::GameEvent>("RefreshProgressBar");
    // The ring on this screen listens to this screen's event unless the scene wired another.
    for (ProgressBar* ring : obj().getComponentsInChildren<ProgressBar>(true))
        if (!ring->_refreshProgressBarEvt._Event) ring->Listen(_refreshProgressBarEvt);
}

void LevelComplete::remap(const eng::CloneMap& m) {
    m.remap(logoImg);
    m.remap(_lvlNumber);
    m.remap(episodeName);
    m.remap(heading);
    m.remap(header);
    m.remap(levelcompleteContent);
    m.remap(answerPanel);
}

const char* LevelComplete::HeadingTag(Finished f) {
    switch (f) {
        case Finished::Episode: return "txtEpisodeComplete";
        case Finished::Game: return "txtAllLevelsSolved";
        case Finished::Level: break;
    }
    // Finished::Level breaks out of the switch to here, which makes the ordinary heading the
    // fallback as well.
    return "txtWellDone";
}

void LevelComplete::onEnable() {
    // What the solved level finished: the play position has already moved on (or, after the last
    // level of the last episode, stayed where it was).
    finished_ = Finished::Level;
    if (UIController::Exists() && GamePlay::thisLevel && LevelReader::Exists()) {
        const UIController* ui = UIController::Instance();
        if (const auto& info = LevelReader::Instance()->currentEpisode()) {
            // Suppose level 7 of episode 2 was solved. A play position in episode 3 means the
            // episode is done; episode 2, level 7 means it could not move on, so the game is done;
            // episode 2, level 8 is an ordinary win. The episode is compared first because level
            // numbers can repeat between episodes.
            if (ui->currentEpisode != info->episodeNumber)
                finished_ = Finished::Episode;
            else if (std::to_string(ui->currentLevel) == GamePlay::thisLevel->levelNumber)
                finished_ = Finished::Game;
        }
    }
    // Through the label's own tag when it has one: it refreshes itself on enabling and on a language
    // change, and would otherwise put "Well done!" back.
    if (auto* h = heading.get()) {
        if (h->getComponent<LocalizedText>())
            LocalizationExtention::SetTag(h, HeadingTag(finished_));
        else
            LocalizationExtention::SetLocalizedTextForTag(h, HeadingTag(finished_));
    }
    // Hidden again at each showing, since the content may still be active from the last one;
    // ActivateLevelCompleteContent brings it back.
    if (levelcompleteContent) levelcompleteContent->setActive(false);
    invoke("LevelCompleteAnimation", kAnimationDelay, [this] { LevelCompleteAnimation(); });
}

void LevelComplete::onDisable() {
    if (BGMusic::Exists()) BGMusic::Instance()->ResumeBgMusic();
}

void LevelComplete::SetLogo(const PictureRef& lvlLogo) {
    if (auto* l = logoImg.get()) l->setSprite(lvlLogo.sprite());
}

void LevelComplete::LevelCompleteAnimation() {
    ProfileManager::Instance()->AddWonLevel();
    if (BGMusic::Exists()) BGMusic::Instance()->PauseBgMusic();
    if (header)
        if (auto* a = header->getComponent<eng::ui::Animator>()) a->setTrigger("Enter");
    if (answerPanel && GamePlay::thisLevel) {
        answerPanel->PrepareAnswerPanel(GamePlay::thisLevel->answer);
        fitAnswerRow();
    }
    // Delays add up along the chain: this step runs at 0.1 s, so the content appears at 0.1 + 0.2
    // = 0.3 s.
    invoke("ActivateLevelCompleteContent", kContentDelay, [this] { ActivateLevelCompleteContent(); });
}

// Long answers get smaller slots as on the game screen, and the row shrinks further when even
// those would be wider than the card.
void LevelComplete::fitAnswerRow() {
    // Compares the row's unscaled width with its own sizeDelta.x and scales the whole row, so
    // slots and gaps shrink together. With 12 letters, slots of 50 and a spacing of 10, the row
    // needs 12 * 50 + 11 * 10 = 710; in a room of 600 the scale is 600 / 710, about 0.85.
    eng::Object* row = answerPanel->container();
    if (!row || !GamePlay::thisLevel) return;
    const int n = static_cast<int>(text::Length(GamePlay::thisLevel->answer));
    // An empty answer has no slots to fit, and the gap count n - 1 below would be negative.
    if (n <= 0) return;
    float spacing = 0;
    if (auto* g = row->getComponent<eng::ui::HorizontalLayoutGroup>()) spacing = g->spacing();
    const float needed = n * static_cast<float>(puzzle::SlotSide(n)) + (n - 1) * spacing;
    const float room = row->rect.sizeDelta.x;
    // A row that fits gets exactly 1, which also undoes the shrinking left by a longer word shown
    // earlier.
    const float s = needed > room && needed > 0 ? room / needed : 1.f;
    eng::ui::setLocalScale(*row, {s, s});
}

void LevelComplete::ActivateLevelCompleteContent() {
    if (levelcompleteContent) levelcompleteContent->setActive(true);
    if (AudioController::Exists()) AudioController::Instance()->PlayLevelCompleteSound();
    if (UIController::Exists()) {
        const UIController* ui = UIController::Instance();
        if (auto* l = _lvlNumber.get()) l->setText(LevelDisplayName(ui->currentProgressLevel));
        if (auto* l = episodeName.get()) l->setText(EpisodeDisplayName(ui->currentProgressEpisode));
    }
    // Both delays count from this step at 0.3 s, not from each other: the ring refreshes at 1.0 s
    // and the coins come at 1.3 s. Changing kContentDelay shifts them both.
    invoke("ShowLevelProgressAnimation", kProgressDelay, [this] { ShowLevelProgressAnimation(); });
    invoke("AddCoinReward", kRewardDelay, [this] { AddCoinReward(); });
}

void LevelComplete::ShowLevelProgressAnimation() {
    if (_refreshProgressBarEvt) _refreshProgressBarEvt->Raise();
}

void LevelComplete::AddCoinReward() {
    CurrencyManager::Instance()->AddCoinBalance(kCoinReward);
    // The cadence counter moves on every reward, whether or not an interstitial is loaded.
    if (HasInterstitial() && AdManager::Instance()->isInterstitialAvailable())
        AdManager::Instance()->ShowInterstitial();
    invoke("CleanCache", kCleanDelay, [this] { CleanCache(); });
}

void LevelComplete::CleanCache() {
    if (UIController::Exists()) UIController::Instance()->ClearCache();
}

std::string LevelComplete::InterstitialKey() {
    return eng::Settings::getString("productName", "Wordsight") + "_levelsPlayerWithoutInterstitial";
}

bool LevelComplete::HasInterstitial() {
    auto& prefs = eng::KeyValueStore::prefs();
    const std::string key = InterstitialKey();
    const int a = prefs.getInt(key, 0);
    const int b = AdManager::Instance()->RequiredLevelsForInterstitial();
    // The counter holds the rewards since the last due one. With b = 3 it goes 0, 1, 2, and the
    // third reward is due and puts it back to 0. With b at 1 or less, every reward is due. The
    // reset happens here, before the caller knows whether an ad is loaded, so a due turn without
    // an ad is not carried over to the next reward.
    const bool due = a >= b - 1;
    prefs.setInt(key, due ? 0 : a + 1);
    prefs.flush();
    return due;
}

void LevelComplete::OnContinueButtonPressed() {
    if (!InputManager::Instance()->canInput(0, true)) return;
    // The solved word's slots are removed now; the next showing builds its own in
    // LevelCompleteAnimation.
    if (answerPanel) UIExtentions::ClearAllChild(answerPanel->container());
    UIController* ui = UIController::Instance();
    if (finished_ == Finished::Game) {
        // Every level is solved: home, with the episode list open to replay, rather than the last
        // level again.
        if (ui->gameScreen) UIExtentions::Deactivate(ui->gameScreen);
        if (ui->homeScreen) UIExtentions::Activate(ui->homeScreen);
        if (ui->episodeScreen) UIExtentions::Activate(ui->episodeScreen);
    } else if (ProfileManager::Instance()->DoShowRateUs() && !desactivarRate && ui->rateUsScreen) {
        // Marked as shown before the dialog opens, so the showing counts whatever the player does
        // in it. No level is loaded on this path.
        ProfileManager::Instance()->SetRateUsShown();
        ui->ShowRateUs();
    } else if (UIController::links.gameLoadLevel) {
        UIController::links.gameLoadLevel();
    }
    // Reached from every branch above. Deactivating the screen leads to onDisable, which resumes
    // the music.
    UIExtentions::Deactivate(object());
}
