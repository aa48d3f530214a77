#pragma once
// Our stand-in for the phone's native share sheet. A share request carries a file, a subject, an
// optional title, a text and an optional target app. On the desktop the picture is also copied into
// the player's pictures folder (under a name that never replaces a file of theirs) and the request is
// handed to the sheet the game installs (its share panel), which offers what a desktop can do with
// it. Without a sheet the request is only logged. Main thread only.
#include <functional>
#include <string>
#include <vector>

namespace platform::share {

struct ShareRequest {
    std::vector<std::string> files;  // paths of the attached files
    std::string subject;
    std::string title;  // empty: the sheet shows no title of its own
    std::string text;
    std::string target;  // app package the share is aimed at; empty: any app
    // Filled by Share(): the copy of the first file in the pictures folder ("" when it failed).
    std::string savedCopy;
};

using Sheet = std::function<void(const ShareRequest&)>;
void setSheet(Sheet sheet);

// Copies the first file into the pictures folder, then shows the request on the sheet.
void Share(ShareRequest request);
// The requests shared in this run, oldest first (for tests).
const std::vector<ShareRequest>& shared();

// Whether a target app is installed. A desktop has no app packages: the messaging app counts as
// installed when the setting "share.whatsappInstalled" says so; any other package is not.
bool IsAppInstalled(const std::string& package);

// The game's cache folder: $XDG_CACHE_HOME/wordsight, else ~/.cache/wordsight (not created here).
std::string cacheDir();
// The player's pictures folder: $XDG_PICTURES_DIR, else ~/Pictures (not created here).
std::string picturesDir();
// A path in `dir` for `stem` + ".png" that names no existing file ("stem 2.png", ... when taken).
std::string freshPath(const std::string& dir, const std::string& stem);

// Puts text on the desktop's clipboard. Headless runs (see platform/urls.h) record it instead.
bool CopyText(const std::string& text);
const std::vector<std::string>& copiedTexts();

}  // namespace platform::share
