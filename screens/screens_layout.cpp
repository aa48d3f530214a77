#include "screens/screens_layout.h"

#include "engine/ui/layout_schema.h"
#include "puzzle/answer_panel.h"
#include "screens/home_screen.h"
#include "screens/level_complete.h"
#include "screens/notice_banner.h"
#include "screens/progress_bar.h"

void RegisterScreenLayoutTypes() {
    using eng::ui::Schema;
    auto& r = eng::ui::LayoutRegistry::instance();
    r.add<HomeScreen>("HomeScreen", [](Schema<HomeScreen>& s) {
        s.field("levelLabel", &HomeScreen::levelLabel)
            .field("previewCells", &HomeScreen::previewCells)
            .handler("OnPlayButtonPressed", &HomeScreen::OnPlayButtonPressed);
    });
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
}
