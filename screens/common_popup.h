#pragma once
// The one-call message popup ("CommonPopup"): a title and a message; yes, no and close all just
// close it.
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/text.h"

class CommonPopup : public eng::ComponentT<CommonPopup> {
public:
    // May be absent; the texts are kept either way.
    eng::Ref<eng::ui::Label> txtTitle;
    eng::Ref<eng::ui::Label> txtMessage;
    std::string title;
    std::string message;

    virtual void SetText(const std::string& titleText, const std::string& messageText);
    void OnYesButtonPressed() { Close(); }
    void OnNoButtonPressed() { Close(); }
    void OnCloseButtonPressed() { Close(); }

    void remap(const eng::CloneMap& m) override {
        m.remap(txtTitle);
        m.remap(txtMessage);
    }

private:
    void Close();
};
