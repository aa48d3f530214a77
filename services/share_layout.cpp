/*
 * Tells the layout loader how to fill and wire the screenshot sharing, the share panel, the
 * more-games screen with its entries, and the two link buttons. Each type is registered with the
 * field and handler names a layout may use, tied to the matching members. The names are plain
 * strings, so a changed key must be changed in the layouts too.
 */
#include "services/share_layout.h"

#include "engine/ui/layout_schema.h"
#include "puzzle/puzzle_grid.h"
#include "services/more_games.h"
#include "services/share_panel.h"
#include "services/take_screenshot.h"

void RegisterShareLayoutTypes() {
    using eng::ui::Schema;
    auto& r = eng::ui::LayoutRegistry::instance();
    r.add<TakeScreenshot>("TakeScreenshot", [](Schema<TakeScreenshot>& s) {
        s.field("_excludedObjects", &TakeScreenshot::_excludedObjects)
            .field("_includedObjects", &TakeScreenshot::_includedObjects)
            .field("whatsAppBtn", &TakeScreenshot::whatsAppBtn)
            .field("facebookBtn", &TakeScreenshot::facebookBtn)
            .field("whatsappNamespace", &TakeScreenshot::whatsappNamespace)
            .field("locTagWhatsAppSubject", &TakeScreenshot::locTagWhatsAppSubject)
            .field("locTagWhatsAppContent", &TakeScreenshot::locTagWhatsAppContent)
            .field("locTagFacebookSubject", &TakeScreenshot::locTagFacebookSubject)
            .field("locTagFacebookContent", &TakeScreenshot::locTagFacebookContent)
            .field("_zoomwait", &TakeScreenshot::_zoomwait)
            .field("_zoomPhotos", &TakeScreenshot::_zoomPhotos)
            .handler("ShareWhatsApp", &TakeScreenshot::ShareWhatsApp)
            .handler("ShareFacebook", &TakeScreenshot::ShareFacebook);
    });
    // SharePanel::Show tests each of these fields before using it, so a layout may leave some out.
    // The shared content comes through Show, not from the layout.
    r.add<SharePanel>("SharePanel", [](Schema<SharePanel>& s) {
        s.field("txtTitle", &SharePanel::txtTitle)
            .field("txtHeading", &SharePanel::txtHeading)
            .field("txtMessage", &SharePanel::txtMessage)
            .field("preview", &SharePanel::preview)
            .field("copiedNotice", &SharePanel::copiedNotice)
            .handler("OnOpenPressed", &SharePanel::OnOpenPressed)
            .handler("OnOpenFolderPressed", &SharePanel::OnOpenFolderPressed)
            .handler("OnEmailPressed", &SharePanel::OnEmailPressed)
            .handler("OnCopyTextPressed", &SharePanel::OnCopyTextPressed)
            .handler("OnCloseButtonPressed", &SharePanel::OnCloseButtonPressed);
    });
    // crosspromoAsset is not offered here, as the scene sets it. Without panelRoot or itemTemplate
    // the screen stays empty, while verticalLayoutGroup may be missing.
    r.add<MoreGamesScreen>("MoreGamesScreen", [](Schema<MoreGamesScreen>& s) {
        s.field("panelRoot", &MoreGamesScreen::panelRoot)
            .field("verticalLayoutGroup", &MoreGamesScreen::verticalLayoutGroup)
            .field("itemTemplate", &MoreGamesScreen::itemTemplate)
            .handler("OnCloseButtonPressed", &MoreGamesScreen::OnCloseButtonPressed);
    });
    // The name and the store address are not layout fields; SetName and SetUrl supply them. Until
    // SetUrl is called, storeUrl is empty and a tap only logs a warning.
    r.add<MoreGamesItem>("MoreGamesItem", [](Schema<MoreGamesItem>& s) {
        s.field("IconImage", &MoreGamesItem::IconImage)
            .field("nameText", &MoreGamesItem::nameText)
            .handler("OpenURL", &MoreGamesItem::OpenURL);
    });
    // Needs no field for its target, since it asks UIController for the screen when pressed.
    r.add<GamesButton>("GamesButton", [](Schema<GamesButton>& s) {
        s.handler("OnMoreGamesButtonPressed", &GamesButton::OnMoreGamesButtonPressed);
    });
    // The handler has the same name as the one of MoreGamesItem, but each belongs to its own
    // type's schema.
    r.add<OpenUrlBtn>("OpenUrlBtn", [](Schema<OpenUrlBtn>& s) {
        s.field("url", &OpenUrlBtn::url).handler("OpenURL", &OpenUrlBtn::OpenURL);
    });
}
