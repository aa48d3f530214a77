#pragma once
// The one-call message popup ("CommonPopup"). This holds the texts; the popup screen's labels show
// them once the settings-and-dialogs screens are built.
#include <string>

#include "engine/core/engine.h"

class CommonPopup : public eng::ComponentT<CommonPopup> {
public:
    virtual void SetText(const std::string& titleText, const std::string& messageText) {
        title = titleText;
        message = messageText;
    }
    std::string title;
    std::string message;
};
