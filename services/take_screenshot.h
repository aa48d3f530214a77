#pragma once
// Sharing the puzzle. TakeScreenshot sits on the game screen: its two buttons reset any zoomed
// picture, let the pictures settle with input shut, render the screen off-screen at twice the
// window's resolution, save it as "shared img.png" in the game's cache folder and hand it to the
// share sheet (platform/share.h): the targeted share aims at the messaging app and sets no title,
// the open share sets the title to the subject and names no app.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"

struct SDL_Surface;

namespace eng {
struct Sprite;
}
class PictureZoom;

class TakeScreenshot : public eng::ComponentT<TakeScreenshot> {
public:
    // Objects left out of the shared picture (hidden while it is drawn), and objects only it shows.
    std::vector<eng::Object*> _excludedObjects;
    std::vector<eng::Object*> _includedObjects;
    eng::Object* whatsAppBtn = nullptr;  // the targeted share; shown only when its app is installed
    eng::Object* facebookBtn = nullptr;  // the open share; always shown
    std::string whatsappNamespace = "com.whatsapp";
    std::string locTagWhatsAppSubject = "txtWhatsAppSubject";
    std::string locTagWhatsAppContent = "txtWhatsAppContent";
    std::string locTagFacebookSubject = "txtFacebookSubject";
    std::string locTagFacebookContent = "txtFacebookContent";
    float _zoomwait = 1.5f;  // seconds between resetting the zoom and taking the picture
    std::vector<PictureZoom*> _zoomPhotos;

    static constexpr const char* kFileName = "shared img.png";

    void onEnable() override;
    void onDisable() override;

    void ShareWhatsApp();
    void ShareFacebook();
    // Renders, saves and returns the path of the picture; "" (with the reason logged) on failure. The
    // share buttons do the same with the saving on a worker.
    std::string DoTakeScreenshot();

    // Whether a share is waiting for the pictures to settle.
    bool sharing() const { return sharing_; }

    void remap(const eng::CloneMap& m) override;

private:
    eng::Routine ShareRoutine(bool targeted);
    // The screen drawn at twice the window's size, what is left out hidden (caller frees).
    SDL_Surface* RenderPicture();
    bool sharing_ = false;
};

// The path of the shared picture in the cache folder (the folder is made when missing).
std::string SharedPicturePath();
// Localized text of a tag, the tag itself when no table has it.
std::string ShareText(const std::string& tag);
// The open share of a fixed picture, as the settings screen's share button does it: the sprite's
// pixels saved as PNG to the shared picture's path, then subject, title = subject, text, no target.
// False (logged) when the picture cannot be saved.
bool ShareLogo(const std::shared_ptr<eng::Sprite>& logo, const std::string& subjectTag, const std::string& contentTag);
