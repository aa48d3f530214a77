/*
 * Turns the game screen, or a sprite handed in, into a PNG in the cache folder and passes it with
 * localized texts to the platform's share call. A button press starts a routine that shuts input,
 * resets the zooms, waits, draws the picture and then encodes and writes it, usually on a worker
 * thread. The sharing_ flag spans the routine from its first step until the save has finished,
 * which keeps a second press out and tells onDisable whether input must be reopened. Surfaces are
 * owned by hand, so each path has one place that frees them.
 */
#include "services/take_screenshot.h"

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <system_error>

#include "engine/assets/image_codec.h"
#include "engine/assets/texture.h"
#include "engine/backend/backend.h"
#include "engine/core/log.h"
#include "engine/ui/input_dispatcher.h"
#include "engine/ui/ui_system.h"
#include "localization/localization_manager.h"
#include "platform/share.h"
#include "puzzle/input_manager.h"
#include "puzzle/puzzle_grid.h"

namespace {

constexpr const char* kRoutine = "ShareRoutine";

// Writes next to the final name and renames over it, so a reader never sees half a picture.
bool writeFile(const std::string& path, const std::string& bytes, std::string& error) {
    // The temporary file sits in the same folder as the target, so the rename stays on one file
    // system.
    std::string tmp = path + ".part";
    SDL_RWops* f = SDL_RWFromFile(tmp.c_str(), "wb");
    if (!f) {
        error = SDL_GetError();
        return false;
    }
    bool ok = SDL_RWwrite(f, bytes.data(), 1, bytes.size()) == bytes.size();
    // The close comes first in the condition so that it runs even after a short write. Its result
    // counts too, because buffered bytes may fail to reach the disk only at this point.
    ok = SDL_RWclose(f) == 0 && ok;
    std::error_code ec;
    if (ok) std::filesystem::rename(tmp, path, ec);
    // The message is taken before the clean-up, since remove() reuses ec and would overwrite the
    // reason the rename failed.
    if (!ok || ec) {
        error = ok ? ec.message() : "write failed";
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

// Does not free the surface; the caller keeps it. On success path holds the file's location, and
// on failure it is emptied after logging, so DoTakeScreenshot can return it as it stands.
bool savePicture(SDL_Surface* picture, std::string& path) {
    path = SharedPicturePath();
    std::string png, error;
    if (path.empty()) {
        error = "no cache folder";
    } else if (eng::image::encodePng(picture, png, &error) && writeFile(path, png, error)) {
        return true;
    }
    eng::Log::error("Share: cannot save the shared picture " + path + ": " + error);
    path.clear();
    return false;
}

}  // namespace

std::string SharedPicturePath() {
    std::error_code ec;
    std::filesystem::path dir = platform::share::cacheDir();
    std::filesystem::create_directories(dir, ec);
    // A folder that already exists does not set ec, so this branch is taken only when the folder
    // really cannot be made. Callers recognise the failure by the empty string.
    if (ec) {
        eng::Log::error("Share: cannot make the cache folder " + dir.string() + ": " + ec.message());
        return {};
    }
    return (dir / TakeScreenshot::kFileName).string();
}

std::string ShareText(const std::string& tag) {
    if (auto text = LocalizationManager::Instance()->GetLocalizedTextForTag(tag)) return *text;
    eng::Log::warning("Share: no text for the tag " + tag);
    return tag;
}

// Every object and zoom pointer the component holds has to pass through the map here; a pointer
// field added later needs its own line, or a clone keeps pointing at the source's object.
void TakeScreenshot::remap(const eng::CloneMap& m) {
    for (auto& o : _excludedObjects) m.remap(o);
    for (auto& o : _includedObjects) m.remap(o);
    m.remap(whatsAppBtn);
    m.remap(facebookBtn);
    for (auto& z : _zoomPhotos) m.remap(z);
}

void TakeScreenshot::onEnable() {
    if (whatsAppBtn) whatsAppBtn->setActive(platform::share::IsAppInstalled(whatsappNamespace));
    if (facebookBtn) facebookBtn->setActive(true);
    for (eng::Object* o : _includedObjects)
        if (o) o->setActive(false);
}

void TakeScreenshot::onDisable() {
    // Its routine stops with the screen: input must not stay shut behind it.
    if (sharing_) {
        sharing_ = false;
        InputManager::Instance()->EnableTouch();
    }
}

void TakeScreenshot::ShareWhatsApp() {
    // Testing sharing_ first means a press during a running share returns without consulting the
    // input lock at all.
    if (sharing_ || !InputManager::Instance()->canInput(0, true)) return;
    eng::Log::info("pushed share");
    startRoutine(ShareRoutine(true), kRoutine);
}

void TakeScreenshot::ShareFacebook() {
    if (sharing_ || !InputManager::Instance()->canInput(0, true)) return;
    eng::Log::info("pushed share");
    startRoutine(ShareRoutine(false), kRoutine);
}

eng::Routine TakeScreenshot::ShareRoutine(bool targeted) {
    sharing_ = true;
    // Shut for the whole wait (taps, typed letters and the back key alike); this replaces the
    // one-frame closing of the press that started it.
    InputManager::Instance()->DisableTouchForDelay(_zoomwait);
    for (PictureZoom* z : _zoomPhotos)
        if (z) z->ResetZoom();
    co_await eng::wait_seconds(_zoomwait);
    InputManager::Instance()->EnableTouch();
    SDL_Surface* picture = RenderPicture();
    std::string path = picture ? SharedPicturePath() : std::string();
    if (path.empty()) {
        // Both failures end here: no picture was drawn, or there is no folder for it. Only the
        // second leaves a surface to free, and input is already open again.
        if (picture) SDL_FreeSurface(picture);
        sharing_ = false;
        co_return;
    }
    // Encoding a picture of this size takes a third of a second and more: off the frame loop. Headless
    // runs keep their exact clock instead (the next frame waits for it), so scripts see the same frames.
    const auto started = std::chrono::steady_clock::now();
    const bool exactClock = eng::Backend::current() && eng::Backend::current()->headless();
    // The lambda takes over the surface and frees it whether or not encoding works, so the routine
    // must not touch picture after this. Its result is the error text, empty when the file was
    // written.
    std::future<std::string> saving =
        std::async(exactClock ? std::launch::deferred : std::launch::async, [picture, path] {
            std::string png, error;
            if (eng::image::encodePng(picture, png, &error)) writeFile(path, png, error);
            SDL_FreeSurface(picture);
            return error;
        });
    // The future is polled once per check with a zero timeout, so frames go on while the worker
    // runs. A deferred task would never report ready, which is why the headless run skips this
    // wait.
    if (!exactClock)
        co_await eng::wait_until(
            [&saving] { return saving.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    sharing_ = false;
    // In a headless run the encoding and writing happen inside this get(), on the calling thread.
    if (std::string error = saving.get(); !error.empty()) {
        eng::Log::error("Share: cannot save the shared picture " + path + ": " + error);
        co_return;
    }
    // The clock started after drawing, so this covers encoding and writing, plus, on the worker
    // path, the time until the next poll noticed the end.
    eng::Log::info(
        "Share: picture saved in " +
        std::to_string(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count()) +
        (exactClock ? " ms" : " ms (off the frame loop)"));
    platform::share::ShareRequest request;
    request.files.push_back(path);
    request.subject = ShareText(targeted ? locTagWhatsAppSubject : locTagFacebookSubject);
    if (!targeted) request.title = request.subject;
    request.text = ShareText(targeted ? locTagWhatsAppContent : locTagFacebookContent);
    if (targeted) request.target = whatsappNamespace;
    platform::share::Share(std::move(request));
}

SDL_Surface* TakeScreenshot::RenderPicture() {
    eng::ui::UiSystem* ui = eng::ui::UiSystem::current();
    if (!ui) {
        eng::Log::error("Share: nothing is drawn, so there is no picture to share");
        return nullptr;
    }
    eng::Vec2 screen = eng::engine().screenSize();
    // The size is cut to whole units before doubling: a 540 x 960 screen gives a 1080 x 1920
    // picture.
    const int w = 2 * static_cast<int>(screen.x), h = 2 * static_cast<int>(screen.y);
    std::vector<eng::Object*> hidden, shown;
    // Only objects whose state really changes are remembered, so one that was already hidden is
    // not switched on by the restore below.
    for (eng::Object* o : _excludedObjects)
        if (o && o->activeSelf()) {
            o->setActive(false);
            hidden.push_back(o);
        }
    for (eng::Object* o : _includedObjects)
        if (o && !o->activeSelf()) {
            o->setActive(true);
            shown.push_back(o);
        }
    std::string error;
    const auto started = std::chrono::steady_clock::now();
    SDL_Surface* picture = ui->renderOffscreen(w, h, &error);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // The restore comes before the result is checked, so a failed drawing also leaves the screen
    // as it was.
    for (eng::Object* o : hidden) o->setActive(true);
    for (eng::Object* o : shown) o->setActive(false);
    if (!picture) {
        eng::Log::error("Share: cannot draw the shared picture (" + std::to_string(w) + "x" + std::to_string(h) +
                        "): " + error);
        return nullptr;
    }
    eng::Log::info("Share: " + std::to_string(w) + "x" + std::to_string(h) + " picture drawn in " + std::to_string(ms) +
                   " ms");
    return picture;
}

std::string TakeScreenshot::DoTakeScreenshot() {
    SDL_Surface* picture = RenderPicture();
    if (!picture) return {};
    std::string path;
    savePicture(picture, path);
    SDL_FreeSurface(picture);
    return path;
}

bool ShareLogo(const std::shared_ptr<eng::Sprite>& logo, const std::string& subjectTag, const std::string& contentTag) {
    if (!logo || !logo->texture || !logo->texture->surface()) {
        eng::Log::error("Share: the settings screen has no picture to share");
        return false;
    }
    SDL_Surface* whole = logo->texture->surface();
    // The sprite may be one region of a larger texture, so only its rectangle is copied, with
    // fractions cut off.
    SDL_Rect cut{static_cast<int>(logo->rect.x), static_cast<int>(logo->rect.y), static_cast<int>(logo->rect.w),
                 static_cast<int>(logo->rect.h)};
    SDL_Surface* part = SDL_CreateRGBSurfaceWithFormat(0, cut.w, cut.h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!part) {
        eng::Log::error(std::string("Share: cannot copy the settings picture: ") + SDL_GetError());
        return false;
    }
    // Copied as it is, alpha included; the sprite's own blend mode is put back.
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetSurfaceBlendMode(whole, &mode);
    // With blending on, colours would be multiplied by alpha on the way into the empty copy: a
    // channel of 200 at alpha 128 would arrive as about 100.
    SDL_SetSurfaceBlendMode(whole, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(whole, &cut, part, nullptr);
    SDL_SetSurfaceBlendMode(whole, mode);
    std::string path;
    bool saved = savePicture(part, path);
    SDL_FreeSurface(part);
    if (!saved) return false;
    platform::share::ShareRequest request;
    request.files.push_back(path);
    request.subject = ShareText(subjectTag);
    request.title = request.subject;
    request.text = ShareText(contentTag);
    platform::share::Share(std::move(request));
    return true;
}
