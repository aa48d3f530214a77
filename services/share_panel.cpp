/*
 * Presents a prepared share to the player. Show keeps a copy of the request, fills the texts and
 * the preview from it and then activates the panel; the buttons work from that copy, so Show has
 * to come before them. The open buttons use the file chosen by picture().
 */
#include "services/share_panel.h"

#include <filesystem>

#include "engine/assets/texture.h"
#include "engine/core/log.h"
#include "foundation/ui_extentions.h"
#include "platform/urls.h"
#include "puzzle/input_manager.h"
#include "screens/ui_controller.h"

void SharePanel::update() {
    // The screen controller's back table does not know this panel: the back key closes it here.
    if (eng::engine().input().backKeyDown() && UIController::Instance()->Peek() == object()->name())
        UIExtentions::Deactivate(object());
}

void SharePanel::Show(const platform::share::ShareRequest& request) {
    request_ = request;
    // Title and heading exclude each other: the heading shows only when the request has no title.
    const bool titled = !request.title.empty();
    if (txtTitle) {
        txtTitle->setText(request.title);
        txtTitle->object()->setActive(titled);
    }
    if (txtHeading) txtHeading->setActive(!titled);
    if (txtMessage) txtMessage->setText(request.text);
    // Hides a notice left over from an earlier showing.
    if (copiedNotice) copiedNotice->setActive(false);
    if (preview) {
        std::shared_ptr<eng::Texture> shot;
        if (!request.files.empty()) {
            std::string error;
            // Only the first file is previewed. If it fails to load, the preview is hidden and the
            // panel still opens.
            shot = eng::Texture::loadFile(request.files.front(), &error);
            if (!shot) eng::Log::warning("Share: cannot show the shared picture: " + error);
        }
        preview->setSprite(shot ? eng::Sprite::whole(shot) : nullptr);
        preview->object()->setActive(shot != nullptr);
    }
    // Comes last, so the content is in place when the panel appears.
    UIExtentions::Activate(object());
}

// The saved copy wins over the first shared file. With neither, the result is empty and both open
// buttons do nothing.
std::string SharePanel::picture() const {
    if (!request_.savedCopy.empty()) return request_.savedCopy;
    return request_.files.empty() ? std::string() : request_.files.front();
}

void SharePanel::OnOpenPressed() {
    if (!InputManager::Instance()->canInput(0, true)) return;
    if (std::string p = picture(); !p.empty()) platform::urls::open(platform::urls::fileUrl(p));
}

void SharePanel::OnOpenFolderPressed() {
    if (!InputManager::Instance()->canInput(0, true)) return;
    if (std::string p = picture(); !p.empty())
        platform::urls::open(platform::urls::fileUrl(std::filesystem::path(p).parent_path().string()));
}

void SharePanel::OnEmailPressed() {
    if (!InputManager::Instance()->canInput(0, true)) return;
    platform::urls::open(platform::urls::mailto("", request_.subject, request_.text));
}

void SharePanel::OnCopyTextPressed() {
    if (!InputManager::Instance()->canInput(0, true)) return;
    bool ok = platform::share::CopyText(request_.text);
    // A failed copy also hides the notice of an earlier successful one.
    if (copiedNotice) copiedNotice->setActive(ok);
}

void SharePanel::OnCloseButtonPressed() {
    if (!InputManager::Instance()->canInput(0, true)) return;
    UIExtentions::Deactivate(object());
}
