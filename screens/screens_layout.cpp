#include "screens/screens_layout.h"

#include "engine/ui/layout_schema.h"
#include "puzzle/answer_panel.h"
#include "screens/home_screen.h"
#include "screens/notice_banner.h"
#include "screens/level_complete_panel.h"

void RegisterScreenLayoutTypes() {
    using eng::ui::Schema;
    auto& r = eng::ui::LayoutRegistry::instance();
    r.add<HomeScreen>("HomeScreen", [](Schema<HomeScreen>& s) {
        s.field("levelLabel", &HomeScreen::levelLabel)
            .field("previewCells", &HomeScreen::previewCells)
            .handler("OnPlayButtonPressed", &HomeScreen::OnPlayButtonPressed);
    });
    r.add<LevelCompletePanel>("LevelCompletePanel", [](Schema<LevelCompletePanel>& s) {
        s.field("word", &LevelCompletePanel::word)
            .field("logo", &LevelCompletePanel::logo)
            .handler("OnContinuePressed", &LevelCompletePanel::OnContinuePressed);
    });
    r.add<NoticeBanner>("NoticeBanner", [](Schema<NoticeBanner>& s) {
        s.field("panel", &NoticeBanner::panel)
            .field("message", &NoticeBanner::message)
            .field("showSeconds", &NoticeBanner::showSeconds)
            .field("lockNoticeDelay", &NoticeBanner::lockNoticeDelay)
            .handler("OnTapped", &NoticeBanner::OnTapped);
    });
}
