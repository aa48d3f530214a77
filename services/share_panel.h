#pragma once
// The share panel ("SharePanel"): the desktop's answer to the phone's share sheet. It shows the
// shared picture with the share's title (or the plain "Share" heading when the share set none) and
// text, and offers what a desktop can do with them: open the picture or its folder, write an e-mail
// with the subject and text, copy the text. Every button asks the input lock first.
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "platform/share.h"

class SharePanel : public eng::ComponentT<SharePanel> {
public:
    eng::Ref<eng::ui::Label> txtTitle;    // the share's title; hidden when it has none
    eng::Object* txtHeading = nullptr;    // the plain heading, shown when there is no title
    eng::Ref<eng::ui::Label> txtMessage;  // the share's text
    eng::Ref<eng::ui::Image> preview;     // the shared picture
    eng::Object* copiedNotice = nullptr;  // shown once the text is copied

    void update() override;

    // Shows the panel for a request; the scene installs this as the share sheet.
    void Show(const platform::share::ShareRequest& request);
    const platform::share::ShareRequest& request() const { return request_; }

    void OnOpenPressed();
    void OnOpenFolderPressed();
    void OnEmailPressed();
    void OnCopyTextPressed();
    void OnCloseButtonPressed();

    void remap(const eng::CloneMap& m) override {
        m.remap(txtTitle);
        m.remap(txtHeading);
        m.remap(txtMessage);
        m.remap(preview);
        m.remap(copiedNotice);
    }

private:
    // The picture the player keeps: the pictures-folder copy, else the cache file.
    std::string picture() const;
    platform::share::ShareRequest request_;
};
