/*
 * Describes the home, episode, level and level-complete screens, their rows, the notice banner and
 * the progress bar to the layout registry. For a component type it gives a type name and a lambda
 * that fills a schema: fields pair a key with a member pointer, handlers pair a key with a method
 * that a button can call. The screens' own logic stays in their classes; what is kept here is the
 * mapping between layout text and C++ members, so the two sides must agree on the keys.
 */
#include "screens/screens_layout.h"

#include "engine/ui/layout_schema.h"
#include "puzzle/answer_panel.h"
#include "screens/episode_screen.h"
#include "screens/home_screen.h"
#include "screens/level_complete.h"
#include "screens/notice_banner.h"
#include "screens/progress_bar.h"

void RegisterScreenLayoutTypes() {
    using eng::ui::Schema;
    // Bound by reference because the entries must land in the shared registry; a plain auto would
    // ask for a copy.
    auto& r = eng::ui::LayoutRegistry::instance();
    // The compiler checks the member pointers but not the strings. A changed key compiles and
    // still stops matching layouts that use the old one.
    r.add<HomeScreen>("HomeScreen", [](Schema<HomeScreen>& s) {
        s.field("fakeLoadingTime", &HomeScreen::fakeLoadingTime)
            .field("introClip", &HomeScreen::introClip)
            .field("titleImage", &HomeScreen::titleImage)
            .field("progressContent", &HomeScreen::progressContent)
            .field("btnPlay", &HomeScreen::btnPlay)
            .field("header", &HomeScreen::header)
            .field("txtLevel", &HomeScreen::txtLevel)
            .field("txtEpisode", &HomeScreen::txtEpisode)
            .field("pictureFrames", &HomeScreen::pictureFrames)
            .field("txtAllSolved", &HomeScreen::txtAllSolved)
            .handler("OnPlayButtonPressed", &HomeScreen::OnPlayButtonPressed);
    });
    // No fields are exposed, so a layout can bind the press but cannot set data on this component.
    r.add<EpisodeButton>("EpisodeButton", [](Schema<EpisodeButton>& s) {
        s.handler("OnEpisodeButtonPressed", &EpisodeButton::OnEpisodeButtonPressed);
    });
    // Keys follow the members' exact spelling, including the leading underscore of _lvlNumber and
    // the name desactivarRate.
    r.add<LevelComplete>("LevelComplete", [](Schema<LevelComplete>& s) {
        s.field("logoImg", &LevelComplete::logoImg)
            .field("_lvlNumber", &LevelComplete::_lvlNumber)
            .field("episodeName", &LevelComplete::episodeName)
            .field("heading", &LevelComplete::heading)
            .field("header", &LevelComplete::header)
            .field("levelcompleteContent", &LevelComplete::levelcompleteContent)
            .field("answerPanel", &LevelComplete::answerPanel)
            .field("desactivarRate", &LevelComplete::desactivarRate)
            .handler("OnContinueButtonPressed", &LevelComplete::OnContinueButtonPressed);
    });
    // The two timing members are exposed beside the object references, so a layout can tune them
    // without a rebuild.
    r.add<NoticeBanner>("NoticeBanner", [](Schema<NoticeBanner>& s) {
        s.field("panel", &NoticeBanner::panel)
            .field("message", &NoticeBanner::message)
            .field("showSeconds", &NoticeBanner::showSeconds)
            .field("lockNoticeDelay", &NoticeBanner::lockNoticeDelay)
            .handler("OnTapped", &NoticeBanner::OnTapped);
    });
    r.add<ProgressBar>("ProgressBar", [](Schema<ProgressBar>& s) {
        s.field("imgProgress", &ProgressBar::imgProgress)
            .field("txtLevelProgress", &ProgressBar::txtLevelProgress)
            .field("_barSpeed", &ProgressBar::_barSpeed);
    });
    // The template and the row height are both layout data: a change to the row's design may need
    // a matching rowHeight.
    r.add<EpisodeScreen>("EpisodeScreen", [](Schema<EpisodeScreen>& s) {
        s.field("episodeContentTemplate", &EpisodeScreen::episodeContentTemplate)
            .field("episodeScroll", &EpisodeScreen::episodeScroll)
            .field("txtLoading", &EpisodeScreen::txtLoading)
            .field("imgCheckMark", &EpisodeScreen::imgCheckMark)
            .field("imgRightArrow", &EpisodeScreen::imgRightArrow)
            .field("rowHeight", &EpisodeScreen::rowHeight)
            .handler("OnCloseButtonPressed", &EpisodeScreen::OnCloseButtonPressed);
    });
    // The handler key is OnOpenEpisodeButtoPressed, letter for letter; a layout has to use that
    // same text.
    r.add<EpisodeContent>("EpisodeContent", [](Schema<EpisodeContent>& s) {
        s.field("pictureFrames", &EpisodeContent::pictureFrames)
            .field("txtEpisodeName", &EpisodeContent::txtEpisodeName)
            .field("txtEpisodeNumber", &EpisodeContent::txtEpisodeNumber)
            .field("imgLock", &EpisodeContent::imgLock)
            .field("imgSign", &EpisodeContent::imgSign)
            .handler("OnOpenEpisodeButtoPressed", &EpisodeContent::OnOpenEpisodeButtoPressed);
    });
    r.add<LevelScreen>("LevelScreen", [](Schema<LevelScreen>& s) {
        s.field("levelContentTemplate", &LevelScreen::levelContentTemplate)
            .field("levelContentRoot", &LevelScreen::levelContentRoot)
            .field("levelContentScroll", &LevelScreen::levelContentScroll)
            .field("txtTitle", &LevelScreen::txtTitle)
            .field("rowHeight", &LevelScreen::rowHeight)
            .handler("OnCloseButtonPressed", &LevelScreen::OnCloseButtonPressed);
    });
    // Shares the keys pictureFrames, imgLock and imgSign with EpisodeContent. Keys are given per
    // component type, so the same word can serve both.
    r.add<LevelContent>("LevelContent", [](Schema<LevelContent>& s) {
        s.field("pictureFrames", &LevelContent::pictureFrames)
            .field("imgLock", &LevelContent::imgLock)
            .field("imgSign", &LevelContent::imgSign)
            .field("txtLevel", &LevelContent::txtLevel)
            .handler("OnPressed", &LevelContent::OnPressed);
    });
    r.add<ListKeys>("ListKeys",
                    [](Schema<ListKeys>& s) { s.field("screen", &ListKeys::screen).field("step", &ListKeys::step); });
}
