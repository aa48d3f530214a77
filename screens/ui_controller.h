#pragma once
// The screen controller: references to every screen, the stack of open screen names, the back key,
// the quit path, the rate-us hand-over, a message popup, a cache purge after each level, and the
// saved play position of the current language.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets/audio_clip.h"
#include "engine/core/engine.h"
#include "foundation/singleton.h"
#include "levels/episode_levels_list.h"
#include "levels/level.h"

class UIController : public Singleton<UIController> {
public:
    // Screens, set by the scene. The stack keeps object names and the back table matches them, so
    // each object must carry the name noted beside it.
    eng::Object* homeScreen = nullptr;            // "HomeScreen"
    eng::Object* episodeScreen = nullptr;         // "EpisodeScreen"
    eng::Object* levelScreen = nullptr;           // "LevelScreen"
    eng::Object* gameScreen = nullptr;            // "GameScreen"
    eng::Object* levelCompleteScreen = nullptr;   // any name; no back row
    eng::Object* settingScreen = nullptr;         // "Settings"
    eng::Object* quitGameScreen = nullptr;        // "QuitGame"
    eng::Object* resetProgressConfirm = nullptr;  // "ResetProgressConfirmation"
    eng::Object* commonPopup = nullptr;           // "CommonPopup"
    eng::Object* selectLanguageScreen = nullptr;  // "SelectLanguage"
    eng::Object* rateUsScreen = nullptr;          // "RateUs"
    eng::Object* revealLetterPopup = nullptr;     // "RevealCharacterPopup"
    eng::Object* removeLettersPopup = nullptr;    // "RemoveLettersPopup"
    eng::Object* getMoreCoinsPopup = nullptr;     // "GetMoreCoins"
    eng::Object* moreGamesScreen = nullptr;       // "MoreGames"
    eng::Object* privacyPolicyScreen = nullptr;   // "PrivacyPolicy"

    // Parent of screens made from templates.
    eng::Object* UICanvas = nullptr;
    // The back-key sound.
    std::shared_ptr<eng::AudioClip> escClip;

    // Screen height / width in pixels; 1.775 until the controller first becomes active.
    float screenAspect = 1.775f;
    static inline eng::Notification<float> OnScreenAsectDetected;

    // Calls into the services of other folders (gameplay, level complete, audio); DefaultLinks()
    // reaches the real ones. Tests put fakes here; an unset one skips its step.
    struct Links {
        std::function<void(const std::shared_ptr<eng::AudioClip>&)>
            playCustomSound;                     // AudioController::PlayCustomSound
        std::function<void()> playLevelUpSound;  // AudioController::PlayLevelUpSound
        std::function<void()> gameBackButton;    // GamePlay::OnBackButtonPressed on gameScreen
        std::function<void()> gameLoadLevel;     // GamePlay::LoadLevel on gameScreen
        std::function<void()> clearAnswerPanel;  // GamePlay::Instance()->answerPanel->Clear()
        std::function<void(const PictureRef& logo)> setLevelCompleteLogo;  // LevelComplete::SetLogo
    };
    static Links DefaultLinks();
    static inline Links links = DefaultLinks();

    // --- screen stack ---
    void Push(const std::string& screenName);
    void Pop(const std::string& screenName);
    // The screen on top, or "" when none is open.
    std::string Peek() const;
    const std::vector<std::string>& ScreenStack() const { return screenStack; }
    // Top of the current controller's stack ("" without one): what the script driver expects against.
    static std::string TopOfStack();

    // --- back key and screens ---
    void ProcessBackButton(const std::string& currentScreen);
    // A copy of the template "Prefabs/UIScreens/<name>" under UICanvas, shown; nullptr (with a
    // warning) when there is no such template.
    eng::Object* SpawnUIScreen(const std::string& name);
    // Ends the game 0.5 s later: the store is written and the engine asked to exit.
    void QuitGame();
    void QuitGameAfterDelay();
    void ShowMessage(const std::string& title, const std::string& message);
    void ShowRateUs();
    void CloseRateUs(bool rated);
    // Releases assets nothing holds any more.
    void ClearCache();

    // --- saved progress (per language) ---
    int currentProgressEpisode = 0;
    int currentProgressLevel = 0;
    int currentEpisode = 1;
    int currentLevel = 1;
    int currentPlayingLevel = 1;
    int totalPlayedLevel = 1;
    // Set by the scene; loaded from "Data/EpisodeLevelsList" at first run when not set.
    std::shared_ptr<EpisodeLevelsList> episodeLevelList;

    // The last level of the last episode is solved: the home screen says so and Play opens the
    // episode list. Stored beside the position, which keeps pointing at that last level.
    bool allLevelsSolved = false;

    int levelsPerEpisode() const;
    void SetCurrentLevel();
    void ResetProgress();
    void OnLevelCompleted(const Level& lvl);
    void LoadSelectedLevel(int episodeNumber, int levelNumber);

    static std::string EpisodeKey(const std::string& languageCode) { return "currentEpisode_" + languageCode; }
    static std::string LevelKey(const std::string& languageCode) { return "currentLevel_" + languageCode; }
    static std::string AllSolvedKey(const std::string& languageCode) { return "allLevelsSolved_" + languageCode; }
    static constexpr const char* kHelpShownKey = "HelpShown";

    // A language's saved position as the game plays it: inside the content, and past the level stored
    // as solved when an update has added levels after it.
    struct SavedProgress {
        int episode = 1;
        int level = 1;
        bool allSolved = false;
    };
    SavedProgress StoredProgress(const std::string& languageCode) const;
    // Progress is kept per language: a switch shows the new language's own position (a level being
    // played stays the one on screen).
    void OnLanguageChanged(const std::string& languageCode);

    // --- lifecycle ---
    void onEnable() override;
    void onDisable() override;
    void start() override;
    void update() override;

    // Closing screens (UIExtentions): a screen shown again while its close runs finishes it first.
    void TrackClosing(eng::Object* screen, eng::RoutineHandle handle);
    void ForgetClosing(eng::Object* screen);
    // Stops the pending close of the screen and takes it off the stack; false when none was pending.
    bool FinishClosing(eng::Object* screen);
    // Whether the screen is playing its closing animation (still shown, already answered).
    bool IsClosing(const eng::Object* screen) const;

private:
    std::string languageCode() const;
    const EpisodeLevelsList& episodes() const;

    std::vector<std::string> screenStack;
    eng::NotificationToken languageToken_ = 0;
    std::vector<std::pair<eng::Ref<eng::Object>, eng::RoutineHandle>> closing_;
};
