/*
 * Keeps the stack of open screens by name, answers the back key from its top, and opens, spawns
 * and closes screens. The back key passes the input lock, then a table turns the top name into
 * showing, hiding or a call to the game's own back handler. Closing animations are tracked as
 * pairs of screen and routine, so other code can ask whether a screen is on its way out or cut the
 * animation short. Links to the game are optional callbacks, tested before use.
 */
#include "screens/ui_controller.h"

#include <algorithm>

#include "engine/assets/resources.h"
#include "engine/store/key_value_store.h"
#include "foundation/ui_extentions.h"
#include "levels/profile_manager.h"
#include "localization/localization_manager.h"
#include "puzzle/input_manager.h"
#include "screens/common_popup.h"

namespace {
// Ends with a slash because the screen name is appended directly: "RateUs" gives
// "Prefabs/UIScreens/RateUs".
constexpr const char* kTemplateFolder = "Prefabs/UIScreens/";
constexpr float kQuitDelay = 0.5f;
}  // namespace

// --- screen stack ---

void UIController::Push(const std::string& screenName) {
    // A name already on the stack keeps its place. With HomeScreen below Settings, pushing
    // HomeScreen again changes nothing and Settings stays on top.
    if (std::find(screenStack.begin(), screenStack.end(), screenName) == screenStack.end())
        screenStack.push_back(screenName);
}

void UIController::Pop(const std::string& screenName) {
    // Searches by name because the screen being closed need not be the top one; the order of the
    // others is kept.
    auto it = std::find(screenStack.begin(), screenStack.end(), screenName);
    if (it != screenStack.end()) screenStack.erase(it);
}

std::string UIController::Peek() const { return screenStack.empty() ? std::string() : screenStack.back(); }

std::string UIController::TopOfStack() {
    // The engine is checked first, so a call with no current engine returns an empty name without
    // touching the instance.
    if (!eng::Engine::hasCurrent() || !Exists()) return {};
    return instance->Peek();
}

// --- lifecycle ---

void UIController::onEnable() {
    eng::Vec2 px = eng::engine().screenSize();
    // Height over width: a 1080 by 1920 screen gives about 1.78. A width of zero keeps the
    // previous value and avoids the division; listeners are notified either way.
    if (px.x > 0) screenAspect = px.y / px.x;
    OnScreenAsectDetected.raise(screenAspect);
    // Zero means not subscribed; onDisable restores it so that the next enable subscribes again.
    if (!languageToken_)
        languageToken_ = LocalizationManager::OnLanguageChangedEvent.add(
            [this](const std::string& code) { OnLanguageChanged(code); });
}

void UIController::onDisable() {
    LocalizationManager::OnLanguageChangedEvent.remove(languageToken_);
    languageToken_ = 0;
}

void UIController::start() {
    SetCurrentLevel();
    eng::engine().setTargetFrameRate(60);
}

void UIController::update() {
    if (!eng::engine().input().backKeyDown()) return;
    // The lock is asked first: an accepted press closes input for this frame even with nothing open.
    if (!InputManager::Instance()->canInput(0, true)) return;
    if (screenStack.empty()) return;
    ProcessBackButton(Peek());
}

// --- back key ---

void UIController::ProcessBackButton(const std::string& currentScreen) {
    enum class Action { Show, Hide, GameBack };
    struct Row {
        const char* name;
        bool sound;
        Action action;
        eng::Object* UIController::*screen;
    };
    // Names must equal the strings pushed on the stack. The second column decides whether the key
    // press is heard. Members are stored as pointers to members, so the static table holds no
    // scene object and the current one is read at each press.
    static const Row rows[] = {
        {"HomeScreen", true, Action::Show, &UIController::quitGameScreen},
        {"GameScreen", true, Action::GameBack, &UIController::gameScreen},
        {"EpisodeScreen", false, Action::Hide, &UIController::episodeScreen},
        {"LevelScreen", true, Action::Hide, &UIController::levelScreen},
        {"Settings", true, Action::Hide, &UIController::settingScreen},
        {"QuitGame", true, Action::Hide, &UIController::quitGameScreen},
        {"ResetProgressConfirmation", true, Action::Hide, &UIController::resetProgressConfirm},
        {"CommonPopup", false, Action::Hide, &UIController::commonPopup},
        {"SelectLanguage", true, Action::Hide, &UIController::selectLanguageScreen},
        {"RateUs", true, Action::Hide, &UIController::rateUsScreen},
        {"RevealCharacterPopup", true, Action::Hide, &UIController::revealLetterPopup},
        {"RemoveLettersPopup", true, Action::Hide, &UIController::removeLettersPopup},
        {"GetMoreCoins", true, Action::Hide, &UIController::getMoreCoinsPopup},
        {"MoreGames", true, Action::Hide, &UIController::moreGamesScreen},
        {"PrivacyPolicy", true, Action::Hide, &UIController::privacyPolicyScreen},
    };
    for (const Row& row : rows) {
        // A name without a row falls through the loop, and the key then has no effect beyond the
        // lock it used.
        if (currentScreen != row.name) continue;
        // Played before the target is tested, so the sound does not depend on the screen being
        // present.
        if (row.sound && links.playCustomSound) links.playCustomSound(escClip);
        eng::Object* target = this->*row.screen;
        switch (row.action) {
            case Action::Show:
                if (target) UIExtentions::Activate(target);
                break;
            case Action::Hide:
                if (target) UIExtentions::Deactivate(target);
                break;
            // The row's screen pointer is not used for this action; leaving a game is left to the
            // linked handler.
            case Action::GameBack:
                if (links.gameBackButton) links.gameBackButton();
                break;
        }
        return;
    }
}

// --- screens ---

eng::Object* UIController::SpawnUIScreen(const std::string& name) {
    const std::string path = kTemplateFolder + name;
    const eng::Object* tmpl = eng::Resources::loadTemplate(path);
    if (!tmpl) {
        eng::Log::warning("UIController: no screen template at '" + path + "'");
        return nullptr;
    }
    eng::Object* screen = eng::engine().instantiate(*tmpl, UICanvas);
    // The name matters later: FinishClosing removes a screen from the stack by its object name.
    screen->setName(name);
    // Position, scale and size offset are reset so that the copy sits on the canvas by its
    // anchors; with stretched anchors, a zero sizeDelta makes it match the anchored area exactly.
    screen->rect.anchoredPosition = {0, 0};
    screen->rect.localScale = {1, 1};
    screen->rect.sizeDelta = {0, 0};
    UIExtentions::Activate(screen);
    return screen;
}

void UIController::QuitGame() {
    // The delay lets the confirmation dialog close before the exit is requested.
    invoke("QuitGameAfterDelay", kQuitDelay, [this] { QuitGameAfterDelay(); });
}

// On the desktop the game ends instead of going to the background (a minimised window that keeps
// running is not what a player who said "quit" expects): what was stored is written first.
void UIController::QuitGameAfterDelay() {
    eng::KeyValueStore::prefs().flush();
    eng::Log::info("UIController: quitting");
    eng::engine().requestExit();
}

void UIController::ShowMessage(const std::string& title, const std::string& message) {
    // Without a popup in the scene the message is dropped.
    if (!commonPopup) return;
    UIExtentions::Activate(commonPopup);
    if (auto* popup = commonPopup->getComponent<CommonPopup>()) popup->SetText(title, message);
}

void UIController::ShowRateUs() {
    if (rateUsScreen) UIExtentions::Activate(rateUsScreen);
}

void UIController::CloseRateUs(bool rated) {
    // The rating is recorded before the next level is requested, so code run by that load already
    // sees it. The level is loaded whether or not the player rated.
    if (rated) ProfileManager::Instance()->SetRated();
    if (rateUsScreen) UIExtentions::Deactivate(rateUsScreen);
    if (links.clearAnswerPanel) links.clearAnswerPanel();
    if (links.gameLoadLevel) links.gameLoadLevel();
}

void UIController::ClearCache() { eng::Resources::unloadUnused(); }

// --- closing screens ---

void UIController::TrackClosing(eng::Object* screen, eng::RoutineHandle handle) {
    // An empty handle means there is no closing routine to follow, so nothing is stored.
    if (handle) closing_.emplace_back(eng::Ref<eng::Object>(screen), handle);
}

void UIController::ForgetClosing(eng::Object* screen) {
    // Also drops entries whose screen no longer exists, which keeps the list from collecting dead
    // references.
    std::erase_if(closing_, [&](const auto& entry) { return !entry.first || entry.first.get() == screen; });
}

bool UIController::FinishClosing(eng::Object* screen) {
    bool any = false;
    for (const auto& [target, handle] : closing_) {
        // An entry may outlive its routine, so a finished one is skipped and does not count as an
        // interrupted closing.
        if (target.get() != screen || !eng::engine().isRunning(handle)) continue;
        stopRoutine(handle);
        any = true;
    }
    // Done after the loop, because erasing entries inside it would invalidate the iteration.
    ForgetClosing(screen);
    // The stopped routine does not reach its end, so the name is taken off the stack here. The
    // screen is not deactivated; true tells the caller that a closing was cut short.
    if (any) Pop(screen->name());
    return any;
}

bool UIController::IsClosing(const eng::Object* screen) const {
    for (const auto& [target, handle] : closing_)
        if (target.get() == screen && eng::engine().isRunning(handle)) return true;
    return false;
}
