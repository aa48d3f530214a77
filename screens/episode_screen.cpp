/*
 * Builds and runs the episode list and the level list, taking the progress from UIController and
 * the level data from LevelInfo. EpisodeScreen creates its rows once, one per fixed step, and
 * keeps what it loaded; a pressed row leads through OpenLevelScreen to PrepareLevelScreen, which
 * reuses its rows from one episode to the next. A chosen level is either stored in UIController as
 * the play position or loaded through it, depending on whether the game screen is showing.
 * ListKeys works on the scroll view and also switches off the bodies of rows out of view.
 */
#include "screens/episode_screen.h"

#include <algorithm>

#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/scroll_view.h"
#include "foundation/ui_extentions.h"
#include "localization/localization_manager.h"
#include "puzzle/input_manager.h"
#include "screens/episode_names.h"
#include "screens/ui_controller.h"

namespace {

// Starts at `o` itself and climbs, so the nearest match wins; a null `o` gives null.
template <typename T>
T* inParents(eng::Object* o) {
    for (; o; o = o->parent())
        if (T* t = o->getComponent<T>()) return t;
    return nullptr;
}

// Gate for presses: the handlers that open, close or choose something ask it before they change
// anything.
bool inputOpen() { return InputManager::Instance()->canInput(0, true); }

// Dimmed, locked and refusing presses; or open.
void applyLock(eng::Object& row, bool locked, eng::Object* imgLock, eng::Object* imgSign) {
    if (auto* g = row.getComponent<eng::ui::CanvasGroup>()) g->setAlpha(locked ? 0.5f : 1.f);
    // Lock and sign exclude each other. The sign's picture is set afterwards by the callers, and
    // for open rows only.
    if (imgLock) imgLock->setActive(locked);
    if (imgSign) imgSign->setActive(!locked);
    if (auto* b = row.getComponent<eng::ui::Button>()) b->setInteractable(!locked);
}

void setSign(eng::Object* imgSign, const std::shared_ptr<eng::Sprite>& sprite) {
    // A null sprite leaves the picture the sign already has.
    if (!imgSign || !sprite) return;
    if (auto* img = imgSign->getComponent<eng::ui::Image>()) img->setSprite(sprite);
}

// Pairs frames and pictures by index up to the shorter list. Surplus frames keep what they showed,
// and so do all of them when the level is null.
void showPictures(std::vector<eng::Ref<eng::ui::Image>>& frames, const Level* level) {
    if (!level) return;
    for (size_t i = 0; i < frames.size() && i < level->allPictures.size(); ++i)
        if (eng::ui::Image* img = frames[i].get()) img->setSprite(level->allPictures[i].sprite());
}

// Finds a level by its number as text, not by its place in the list, so the order of the data does
// not matter. For 7 the text must be exactly "7"; "07" would not match.
const Level* levelNumbered(const LevelInfo* info, int n) {
    if (!info) return nullptr;
    const std::string number = std::to_string(n);
    for (const Level& l : info->allLevels)
        if (l.levelNumber == number) return &l;
    return nullptr;
}

// Scroll offset clamped to what the content allows.
void scrollTo(eng::Object* content, int y, int maxAllowed) {
    if (!content) return;
    // Content shorter than its viewport gives a negative maximum, which is raised to 0 first
    // because clamp needs a high bound no lower than the low one. An offset of 690 with a maximum
    // of 500 becomes 500, and with a maximum of -80 it becomes 0.
    y = std::clamp(y, 0, std::max(0, maxAllowed));
    eng::ui::setAnchoredPosition(*content, {0, static_cast<float>(y)});
}

int maxScroll(eng::Object* content, eng::Object* viewport) {
    if (!content || !viewport) return 0;
    // Each height is cut to whole units before subtracting: 2200.7 and 1000.2 give 1200. The
    // result is negative when the content fits its viewport.
    return static_cast<int>(eng::ui::rectSize(*content).y) - static_cast<int>(eng::ui::rectSize(*viewport).y);
}

}  // namespace

// --- episode rows ---

void EpisodeContent::remap(const eng::CloneMap& m) {
    // The references into the row go through the clone map so that a copy works on its own parts;
    // a new reference field needs its line here too.
    for (auto& f : pictureFrames) m.remap(f);
    m.remap(txtEpisodeName);
    m.remap(txtEpisodeNumber);
    m.remap(imgLock);
    m.remap(imgSign);
}

void EpisodeContent::SetEpisodeUI(int _episodeNumber, const std::string& episodeName, const Level* thisLevel) {
    showPictures(pictureFrames, thisLevel);
    if (auto* l = txtEpisodeName.get()) l->setText(episodeName);
    episodeNumber = _episodeNumber;
    // onEnable can call Refresh before this point, while the number is still -1; until the flag is
    // set such a call does nothing.
    isInitialized = true;
    Refresh();
}

void EpisodeContent::onEnable() { Refresh(); }

void EpisodeContent::Refresh() {
    if (!isInitialized) return;
    const int P = UIController::Instance()->currentProgressEpisode;
    // With the progress at episode 3, rows 1 and 2 are open and take the check mark, row 3 is open
    // and keeps the sign it has, and row 4 onwards is locked.
    locked_ = episodeNumber > P;
    applyLock(obj(), locked_, imgLock, imgSign);
    if (!locked_ && episodeNumber < P)
        if (EpisodeScreen* s = EpisodeScreen::Of(object())) setSign(imgSign, s->imgCheckMark);
    // Texts again, so a language change shows on the next showing.
    if (auto* l = txtEpisodeNumber.get()) {
        std::string word = "Episode";
        if (auto t = LocalizationManager::Instance()->GetLocalizedTextForTag("txtEpisode")) word = *t;
        l->setText(word + " " + std::to_string(episodeNumber));
    }
    if (auto* l = txtEpisodeName.get()) l->setText(EpisodeDisplayName(episodeNumber));
}

void EpisodeContent::OnOpenEpisodeButtoPressed() {
    if (!inputOpen() || locked_) return;
    if (EpisodeScreen* s = EpisodeScreen::Of(object())) s->OpenLevelScreen(episodeNumber);
}

// --- episode screen ---

EpisodeScreen* EpisodeScreen::Of(eng::Object* o) { return inParents<EpisodeScreen>(o); }

// Level rows reach the episode screen this way, through UIController, to borrow its sprites. The
// result is null without a controller, a screen object or the component on it.
EpisodeScreen* EpisodeScreen::Current() {
    if (!UIController::Exists()) return nullptr;
    eng::Object* s = UIController::Instance()->episodeScreen;
    return s ? s->getComponent<EpisodeScreen>() : nullptr;
}

void EpisodeScreen::remap(const eng::CloneMap& m) {
    m.remap(episodeContentTemplate);
    m.remap(episodeScroll);
    m.remap(txtLoading);
}

void EpisodeScreen::start() {
    // The list stays hidden behind the loading text until the routine has built all rows, as the
    // build is spread over many steps.
    if (episodeScroll) episodeScroll->setActive(false);
    if (txtLoading) txtLoading->setActive(true);
    startRoutine(InitializeEpisodeScreen(), "InitializeEpisodeScreen");
}

void EpisodeScreen::onEnable() {
    // On the first showing there are no rows to scroll to yet; the routine schedules that scroll
    // itself once they are built.
    if (isInitialized) SetScrollPosition();
}

eng::Routine EpisodeScreen::InitializeEpisodeScreen() {
    co_await eng::wait_seconds(kBuildDelay);
    UIController* ui = UIController::Instance();
    // Without an episode list the total is 0: no row is built, but the screen still ends up
    // initialized and the loading text goes away.
    const int total = ui->episodeLevelList ? ui->episodeLevelList->totalEpisodes() : 0;
    for (int index = 1; index <= total && episodeContentTemplate && episodeScroll; ++index) {
        eng::Object* row = eng::engine().instantiate(*episodeContentTemplate, episodeScroll);
        row->rect.anchoredPosition = {0, 0};
        row->rect.rotation = 0;
        row->setName("episode-" + std::to_string(index));
        row->setActive(true);
        auto info = LevelInfo::Load(index);
        // A null result is stored as well, so that episode n stays at index n - 1, where
        // OpenLevelScreen looks for it.
        allEpisodeInfo.push_back(info);
        if (auto* content = row->getComponent<EpisodeContent>())
            content->SetEpisodeUI(index, EpisodeDisplayName(index), levelNumbered(info.get(), 1));
        // Waiting after each row spreads the loading and copying over several steps instead of
        // doing it all in one.
        co_await eng::fixed_step();
    }
    if (txtLoading) txtLoading->setActive(false);
    if (episodeScroll) episodeScroll->setActive(true);
    isInitialized = true;
    // The scroll range depends on the content's height, so it is measured after a delay, with the
    // list active and its rows in place.
    invoke("SetScrollPositionOnStartup", kScrollDelay, [this] { SetScrollPositionOnStartup(); });
}

void EpisodeScreen::SetScrollPositionOnStartup() {
    maxAllowedScroll = episodeScroll ? maxScroll(episodeScroll, episodeScroll->parent()) : 0;
    SetScrollPosition();
}

void EpisodeScreen::SetScrollPosition() {
    const int P = UIController::Instance()->currentProgressEpisode;
    if (episodeScroll) maxAllowedScroll = maxScroll(episodeScroll, episodeScroll->parent());
    // With rows of 220 and the progress at episode 4 this aims at 220 * 3 + 30 = 690, and scrollTo
    // cuts it to the range just measured.
    scrollTo(episodeScroll, rowHeight * (P - 1) + 30, maxAllowedScroll);
}

void EpisodeScreen::OpenLevelScreen(int episodeNumber) {
    UIController* ui = UIController::Instance();
    if (!ui->levelScreen || episodeNumber < 1) return;
    UIExtentions::Activate(ui->levelScreen);
    auto* screen = ui->levelScreen->getComponent<LevelScreen>();
    const size_t i = static_cast<size_t>(episodeNumber - 1);
    // Episode 5 sits at index 4. An episode the build has not reached yet has no entry and is
    // loaded directly.
    std::shared_ptr<LevelInfo> info = i < allEpisodeInfo.size() ? allEpisodeInfo[i] : LevelInfo::Load(episodeNumber);
    if (screen) screen->PrepareLevelScreen(episodeNumber, info);
}

void EpisodeScreen::OnCloseButtonPressed() {
    if (!inputOpen()) return;
    UIExtentions::Deactivate(object());
}

// --- level rows ---

void LevelContent::remap(const eng::CloneMap& m) {
    for (auto& f : pictureFrames) m.remap(f);
    m.remap(imgLock);
    m.remap(imgSign);
    m.remap(txtLevel);
}

void LevelContent::SetLevelUI(const Level* thisLevel) { showPictures(pictureFrames, thisLevel); }

void LevelContent::InitializeLevel(bool isLocked, bool isLastUnlockedLevel) {
    locked_ = isLocked;
    applyLock(obj(), isLocked, imgLock, imgSign);
    // A locked row needs no picture, since applyLock has just hidden its sign. Among open rows the
    // arrow marks the level the player has reached and the check mark the others.
    if (!isLocked)
        if (EpisodeScreen* s = EpisodeScreen::Current())
            setSign(imgSign, isLastUnlockedLevel ? s->imgRightArrow : s->imgCheckMark);
    if (auto* l = txtLevel.get()) l->setText(LevelDisplayName(levelNumber));
}

void LevelContent::OnPressed() {
    if (locked_) return;
    // The input check is left to OnLevelSelected, which also reads the level from the object
    // passed here.
    if (LevelScreen* s = inParents<LevelScreen>(object())) s->OnLevelSelected(object());
}

// --- level screen ---

void LevelScreen::remap(const eng::CloneMap& m) {
    m.remap(levelContentTemplate);
    m.remap(levelContentRoot);
    m.remap(levelContentScroll);
    m.remap(txtTitle);
}

void LevelScreen::onDisable() {
    // Hidden on closing, so the next showing does not begin with the old episode's rows;
    // PrepareLevelScreen switches it on again once they are updated.
    if (levelContentRoot) levelContentRoot->setActive(false);
}

void LevelScreen::ensureRows(int count) {
    // Rows are added but not removed. After an episode of 20 levels, one of 12 uses the first 12
    // and the caller hides the rest. A missing template or content ends the loop at once.
    while (static_cast<int>(allLevels.size()) < count && levelContentTemplate && levelContentScroll) {
        const int n = static_cast<int>(allLevels.size()) + 1;
        eng::Object* row = eng::engine().instantiate(*levelContentTemplate, levelContentScroll);
        row->rect.anchoredPosition = {0, 0};
        // OnLevelSelected reads the level back out of this name, so the prefix and the number must
        // stay in the form it parses.
        row->setName("Level-" + std::to_string(n));
        row->setActive(true);
        auto* content = row->getComponent<LevelContent>();
        // Without the component nothing is added to the list, so the loop condition would hold
        // forever.
        if (!content) break;
        content->levelNumber = n;
        // The list holds plain pointers and owns nothing: a row must not be destroyed while it is
        // listed here.
        allLevels.push_back(content);
    }
}

void LevelScreen::PrepareLevelScreen(int _episodeNumber, const std::shared_ptr<LevelInfo>& episodeInfo) {
    episodeNumber = _episodeNumber;
    UIController* ui = UIController::Instance();
    const int P = ui->currentProgressEpisode, Q = ui->currentProgressLevel;
    int count = ui->episodeLevelList ? ui->episodeLevelList->GetLevels(episodeNumber) : -1;
    // A negative count, which also stands for having no episode list, falls back to the number of
    // levels in the episode's data, or to 0 without data.
    if (count < 0) count = episodeInfo ? static_cast<int>(episodeInfo->allLevels.size()) : 0;
    ensureRows(count);
    if (auto* t = txtTitle.get()) t->setText(EpisodeDisplayName(episodeNumber));
    for (size_t i = 0; i < allLevels.size(); ++i) {
        LevelContent* row = allLevels[i];
        const int n = static_cast<int>(i) + 1;
        // Rows past this episode's levels are not shown (they would keep another episode's pictures).
        row->obj().setActive(n <= count);
        if (n > count) continue;
        row->SetLevelUI(levelNumbered(episodeInfo.get(), n));
        // With the progress at episode 3, level 5, all of episode 2 is open with check marks. In
        // episode 3, levels 1 to 4 get the check mark, 5 gets the arrow and 6 onwards is locked.
        // Episode 4 is locked throughout.
        if (episodeNumber < P)
            row->InitializeLevel(false, false);
        else if (Q < n || episodeNumber > P)
            row->InitializeLevel(true, false);
        else
            row->InitializeLevel(false, n == Q);
    }
    if (levelContentRoot) levelContentRoot->setActive(true);
    invoke("SetScrollPosition", kScrollDelay, [this] { SetScrollPosition(); });
}

void LevelScreen::SetScrollPosition() {
    UIController* ui = UIController::Instance();
    maxAllowedScroll = maxScroll(levelContentScroll, levelContentRoot);
    // An episode before the progress opens at its end. Otherwise, with rows of 175 and the
    // progress at level 5, the aim is 175 * 4 + 20 = 720, which scrollTo then clamps.
    const int y =
        episodeNumber < ui->currentProgressEpisode ? maxAllowedScroll : rowHeight * (ui->currentProgressLevel - 1) + 20;
    scrollTo(levelContentScroll, y, maxAllowedScroll);
}

void LevelScreen::OnLevelSelected(eng::Object* levelContent) {
    if (!inputOpen() || !levelContent) return;
    UIController* ui = UIController::Instance();
    if (ui->episodeScreen) UIExtentions::Deactivate(ui->episodeScreen);
    int n = 0;
    std::string name = levelContent->name();
    // "Level-12" is cut to "12" and read as 12. A name without the prefix is parsed as it stands;
    // if no number can be read from it, stoi throws and the level becomes 0.
    if (name.rfind("Level-", 0) == 0) name = name.substr(6);
    try {
        n = std::stoi(name);
    } catch (...) {
        n = 0;
    }
    if (ui->gameScreen && !ui->gameScreen->activeInHierarchy()) {
        // Chosen from home: showing the game screen loads the play position, so set it and show the
        // screen (loading here as well would start the level twice).
        ui->currentEpisode = episodeNumber;
        ui->currentLevel = n;
        // Without an episode list the number within the episode is used as it is.
        ui->currentPlayingLevel = ui->episodeLevelList ? ui->episodeLevelList->GetCompletedLevels(n, episodeNumber) : n;
        if (ui->homeScreen) UIExtentions::Deactivate(ui->homeScreen);
        UIExtentions::Activate(ui->gameScreen);
    } else {
        // Here the game screen is already up, or there is none, so no showing of it will load the
        // position; the level has to be asked for directly.
        ui->LoadSelectedLevel(episodeNumber, n);
    }
    UIExtentions::Deactivate(object());
}

void LevelScreen::OnCloseButtonPressed() {
    if (!inputOpen()) return;
    UIExtentions::Deactivate(object());
}

// --- keys ---

void ListKeys::update() {
    // The top screen is compared by name, so the object in `screen` must carry the name
    // UIController knows it by.
    if (!screen || !UIController::Exists() || UIController::Instance()->Peek() != screen->name()) return;
    auto* view = getComponent<eng::ui::ScrollView>();
    if (!view) return;
    auto& in = eng::engine().input();
    const float page = eng::ui::rectSize(obj()).y;
    // Keys pressed in the same frame add up: Up and Down together cancel out and nothing scrolls.
    float dy = 0;
    if (in.keyDown(eng::Key::Down)) dy += step;
    if (in.keyDown(eng::Key::Up)) dy -= step;
    if (in.keyDown(eng::Key::PageDown)) dy += page;
    if (in.keyDown(eng::Key::PageUp)) dy -= page;
    if (dy != 0) view->scrollBy({0, dy});
    // The normalized position runs from 1 at the top of the list to 0 at the bottom.
    if (in.keyDown(eng::Key::Home)) view->setNormalizedPosition(1);
    if (in.keyDown(eng::Key::End)) view->setNormalizedPosition(0);
    // These keys scroll the list here; keyboard focus does not move with them as well.
    for (eng::Key k :
         {eng::Key::Up, eng::Key::Down, eng::Key::PageUp, eng::Key::PageDown, eng::Key::Home, eng::Key::End})
        in.useKey(k);
}

void ListKeys::lateUpdate() {
    auto* view = getComponent<eng::ui::ScrollView>();
    eng::Object* content = view ? view->content() : nullptr;
    if (!content) return;
    const auto& rows = content->children();
    const float y = content->rect.anchoredPosition.y;
    // The rows are walked only after the offset or the number of rows has changed. The far-off
    // starting value of lastY_ lets the first call through.
    if (y == lastY_ && rows.size() == lastRows_) return;
    lastY_ = y;
    lastRows_ = rows.size();
    // The rows are one height, stacked from the top by the content's layout: which are in view
    // follows from the scroll offset alone (asking each row for its placement costs more than
    // drawing it).
    float top = 0, spacing = 0;
    if (auto* g = content->getComponent<eng::ui::VerticalLayoutGroup>()) {
        top = g->padding().top;
        spacing = g->spacing();
    }
    const float view_h = eng::ui::rectSize(obj()).y;
    float pos = top;
    for (const auto& child : rows) {
        eng::Object* row = child.get();
        // A row that is switched off takes no place in the layout, so it must not move `pos`
        // either.
        if (!row->activeSelf()) continue;
        // With rows of 175, no padding or spacing, an offset of 700 and a view of 1000, tops from
        // 350 to 1875 count as visible, which is rows 3 to 11.
        const float h = row->rect.sizeDelta.y;
        // One row of margin either side: a fling never shows an empty slot.
        const bool visible = pos + h + h >= y && pos - h <= y + view_h;
        // Advanced before the early exit below, because a row without a "Body" or without a change
        // still takes up its place.
        pos += h + spacing;
        eng::Object* body = row->find("Body");
        if (!body || body->activeSelf() == visible) continue;
        body->setActive(visible);
        // Pictures coming into view start decoding together on the workers; the frame that draws
        // them then waits for the slowest rather than for each in turn.
        if (visible)
            for (eng::ui::Image* img : body->getComponentsInChildren<eng::ui::Image>())
                if (const auto& sprite = img->sprite(); sprite && sprite->texture) sprite->texture->prefetch();
    }
}
