#include "screens/settings_dialogs.h"

#include "foundation/ui_extentions.h"
#include "puzzle/input_manager.h"
#include "screens/common_popup.h"
#include "screens/home_screen.h"
#include "screens/settings.h"
#include "screens/ui_controller.h"

namespace {

// A dialog on its way out still shows its buttons during the closing animation: a second press
// must not run the action again. Otherwise the input lock decides.
bool pressAccepted(const eng::Component& dialog) {
    if (UIController::Instance()->IsClosing(dialog.object())) return false;
    return InputManager::Instance()->canInput(0, true);
}

void closeDialog(eng::Component& dialog) {
    PlaySettingsClick();
    UIExtentions::Deactivate(dialog.object());
}

}  // namespace

// --- quit ---

void QuitGame::OnYesButtonPressed() {
    if (!pressAccepted(*this)) return;
    UIController::Instance()->QuitGame();
    closeDialog(*this);
}

void QuitGame::OnNoButtonPressed() {
    if (pressAccepted(*this)) closeDialog(*this);
}

void QuitGame::OnCloseButtonPressed() {
    if (pressAccepted(*this)) closeDialog(*this);
}

// --- reset progress ---

void ResetProgressConfirm::OnYesButtonPressed() {
    if (!pressAccepted(*this)) return;
    UIController* ui = UIController::Instance();
    ui->ResetProgress();
    // The home screen stays shown below the settings: it must not show the old level until it is
    // next opened.
    if (ui->homeScreen && ui->homeScreen->activeInHierarchy())
        if (auto* home = ui->homeScreen->getComponent<HomeScreen>()) home->SetCurrentLevelUIOnHomeScreen();
    closeDialog(*this);
}

void ResetProgressConfirm::OnNoButtonPressed() {
    if (pressAccepted(*this)) closeDialog(*this);
}

void ResetProgressConfirm::OnCloseButtonPressed() {
    if (pressAccepted(*this)) closeDialog(*this);
}

// --- message popup ---

void CommonPopup::SetText(const std::string& titleText, const std::string& messageText) {
    title = titleText;
    message = messageText;
    if (auto* l = txtTitle.get()) l->setText(title);
    if (auto* l = txtMessage.get()) l->setText(message);
}

void CommonPopup::Close() {
    if (pressAccepted(*this)) closeDialog(*this);
}
