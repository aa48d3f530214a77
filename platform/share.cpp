/*
 * Carries out a share request in a fixed order: save a copy of the first attached file, log, store
 * the request, then hand the stored request to the installed sheet. Path helpers choose the
 * folders and a free file name for that copy, and clipboard text is handled separately. The sheet
 * and both histories are plain file-level variables without locking.
 */
#include "platform/share.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/assets/settings.h"
#include "engine/core/log.h"
#include "platform/urls.h"

namespace platform::share {
namespace {

namespace fs = std::filesystem;

Sheet sheet_;
std::vector<ShareRequest> shared_;
std::vector<std::string> copied_;

// An unset or empty variable falls back to homeRelative under HOME. Without HOME the base is ".",
// so the result is relative to the working directory.
std::string envDir(const char* var, const char* homeRelative) {
    if (const char* v = std::getenv(var); v && *v) return v;
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : ".") / homeRelative).string();
}

// The copy the player keeps: their pictures folder, a new file each time.
std::string keepCopy(const std::string& file) {
    // The error_code overloads report failure without throwing; an empty return value tells Share
    // that no copy was made.
    std::error_code ec;
    fs::path dir = picturesDir();
    fs::create_directories(dir, ec);
    if (ec) {
        eng::Log::warning("Share: cannot make the pictures folder " + dir.string() + ": " + ec.message());
        return {};
    }
    std::string to = freshPath(dir.string(), "Wordsight puzzle");
    // Fails rather than replaces, should a file of that name appear meanwhile.
    fs::copy_file(file, to, fs::copy_options::none, ec);
    if (ec) {
        eng::Log::warning("Share: cannot copy the picture to " + to + ": " + ec.message());
        return {};
    }
    return to;
}

}  // namespace

void setSheet(Sheet sheet) { sheet_ = std::move(sheet); }

void Share(ShareRequest request) {
    // A failed copy leaves savedCopy empty but doesn't stop the share.
    if (!request.files.empty()) request.savedCopy = keepCopy(request.files.front());
    eng::Log::info("Share: \"" + request.subject + "\"" +
                   (request.target.empty() ? std::string() : " to " + request.target) +
                   (request.savedCopy.empty() ? std::string() : ", picture saved as " + request.savedCopy));
    shared_.push_back(request);
    // The sheet gets a reference into shared_, which a later Share may invalidate by growing the
    // vector, so a sheet that needs the request longer must copy it.
    if (sheet_) sheet_(shared_.back());
}

const std::vector<ShareRequest>& shared() { return shared_; }

bool IsAppInstalled(const std::string& package) {
    return package == "com.whatsapp" && eng::Settings::getBool("share.whatsappInstalled", false);
}

std::string cacheDir() { return (fs::path(envDir("XDG_CACHE_HOME", ".cache")) / "wordsight").string(); }

std::string picturesDir() { return envDir("XDG_PICTURES_DIR", "Pictures"); }

std::string freshPath(const std::string& dir, const std::string& stem) {
    std::error_code ec;
    fs::path p = fs::path(dir) / (stem + ".png");
    // exists() follows links and reports a dangling one as absent, hence the extra is_symlink
    // test. With "a.png" and "a 2.png" taken, the result is "a 3.png".
    for (int n = 2; fs::exists(p, ec) || fs::is_symlink(p, ec); ++n)
        p = fs::path(dir) / (stem + " " + std::to_string(n) + ".png");
    return p.string();
}

bool CopyText(const std::string& text) {
    // Recorded before any attempt, so copiedTexts() also lists text the clipboard refused.
    copied_.push_back(text);
    if (urls::recordOnly() || !SDL_WasInit(SDL_INIT_VIDEO)) {
        eng::Log::info("Copied to the clipboard (recorded, headless): " + text);
        return true;
    }
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        eng::Log::warning(std::string("Cannot copy to the clipboard: ") + SDL_GetError());
        return false;
    }
    eng::Log::info("Copied to the clipboard: " + text);
    return true;
}

const std::vector<std::string>& copiedTexts() { return copied_; }

}  // namespace platform::share
