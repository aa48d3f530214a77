#pragma once
// Episode and level selection: the episode list (one row per episode with its first level's
// pictures, its number and localized name, and a lock, a check mark or the plain sign), and the
// level list of one episode. Rows beyond the progress are locked; choosing a level replays it.
// Rows are copies of a template in a scroll view; the list scrolls to the progress row, and with the
// wheel, a drag or the keys (arrows a row, Page Up/Down a page) while its screen is on top.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "levels/level.h"

class EpisodeContent : public eng::ComponentT<EpisodeContent> {
public:
    std::vector<eng::Ref<eng::ui::Image>> pictureFrames;
    eng::Ref<eng::ui::Label> txtEpisodeName;    // the localized name
    eng::Ref<eng::ui::Label> txtEpisodeNumber;  // "Episode N"
    eng::Object* imgLock = nullptr;
    eng::Object* imgSign = nullptr;

    void SetEpisodeUI(int _episodeNumber, const std::string& episodeName, const Level* thisLevel);
    void OnOpenEpisodeButtoPressed();
    // Lock, sign and texts against the progress; runs each time the row is shown.
    void Refresh();
    void onEnable() override;
    void remap(const eng::CloneMap& m) override;
    int episode() const { return episodeNumber; }
    bool locked() const { return locked_; }

private:
    bool isInitialized = false;
    int episodeNumber = -1;
    bool locked_ = false;
};

class EpisodeScreen : public eng::ComponentT<EpisodeScreen> {
public:
    static constexpr float kBuildDelay = 0.4f;
    static constexpr float kScrollDelay = 0.1f;

    eng::Object* episodeContentTemplate = nullptr;
    eng::Object* episodeScroll = nullptr;  // the content of the list's scroll view
    eng::Object* txtLoading = nullptr;
    std::shared_ptr<eng::Sprite> imgCheckMark;
    std::shared_ptr<eng::Sprite> imgRightArrow;
    int rowHeight = 220;

    void start() override;
    void onEnable() override;
    void remap(const eng::CloneMap& m) override;

    void OpenLevelScreen(int episodeNumber);
    void OnCloseButtonPressed();
    void SetScrollPosition();
    void SetScrollPositionOnStartup();
    eng::Routine InitializeEpisodeScreen();

    bool initialized() const { return isInitialized; }
    const std::vector<std::shared_ptr<LevelInfo>>& episodes() const { return allEpisodeInfo; }
    // The screen that holds `o` (a row or a button on it).
    static EpisodeScreen* Of(eng::Object* o);
    // The one in the scene's episode screen.
    static EpisodeScreen* Current();

private:
    std::vector<std::shared_ptr<LevelInfo>> allEpisodeInfo;
    bool isInitialized = false;
    int maxAllowedScroll = 0;
};

class LevelContent : public eng::ComponentT<LevelContent> {
public:
    std::vector<eng::Ref<eng::ui::Image>> pictureFrames;
    eng::Object* imgLock = nullptr;
    eng::Object* imgSign = nullptr;
    int levelNumber = 1;
    eng::Ref<eng::ui::Label> txtLevel;

    void SetLevelUI(const Level* thisLevel);
    void InitializeLevel(bool isLocked, bool isLastUnlockedLevel);
    void OnPressed();
    void remap(const eng::CloneMap& m) override;
    bool locked() const { return locked_; }

private:
    bool locked_ = false;
};

class LevelScreen : public eng::ComponentT<LevelScreen> {
public:
    static constexpr float kScrollDelay = 0.1f;

    eng::Object* levelContentTemplate = nullptr;  // copied once per level as "Level-<n>"
    eng::Object* levelContentRoot = nullptr;      // the list's viewport
    eng::Object* levelContentScroll = nullptr;    // the scrolled content
    eng::Ref<eng::ui::Label> txtTitle;            // the episode's name
    int rowHeight = 175;

    void onDisable() override;
    void remap(const eng::CloneMap& m) override;

    void PrepareLevelScreen(int _episodeNumber, const std::shared_ptr<LevelInfo>& episodeInfo);
    void OnLevelSelected(eng::Object* levelContent);
    void OnCloseButtonPressed();
    void SetScrollPosition();

    int episode() const { return episodeNumber; }
    const std::vector<LevelContent*>& rows() const { return allLevels; }

private:
    void ensureRows(int count);
    std::vector<LevelContent*> allLevels;
    int episodeNumber = 0;
    int maxAllowedScroll = 0;
};

// On a scroll view: the arrow keys move it by `step` design units, Page Up and Page Down by its
// height, Home and End to either end, while `screen` is the screen on top. Rows scrolled out of
// view have their "Body" hidden (the row itself keeps its place in the list), so a long list costs
// a frame what its visible rows cost.
class ListKeys : public eng::ComponentT<ListKeys> {
public:
    eng::Object* screen = nullptr;
    float step = 175;
    void update() override;
    void lateUpdate() override;
    void remap(const eng::CloneMap& m) override { m.remap(screen); }

private:
    float lastY_ = -1e9f;
    size_t lastRows_ = 0;
};
