/*
 * Filters addresses by scheme, keeps a list of the accepted ones and passes them to SDL unless
 * record-only mode is on. The same mode flag also makes share's CopyText skip the clipboard. The
 * builders for mailto and file addresses percent-encode their parts, so that text from the game
 * cannot break the address structure.
 */
#include "platform/urls.h"

#include <SDL.h>

#include <cctype>

#include "engine/core/log.h"

namespace platform::urls {
namespace {

bool recordOnly_ = false;
std::vector<std::string> opened_;

// Only s is lowered, so prefix must be given in lower case.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// Unreserved characters stay; everything else (spaces, '&', '?', '#', non-ASCII bytes) is encoded.
std::string percentEncode(std::string_view s, std::string_view keep) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' ||
            keep.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            // Each byte becomes two hex digits, high half first: a space (0x20) gives "%20", and a
            // two-byte UTF-8 letter gives two such groups. The unsigned loop variable keeps the
            // table index within 0 to 15 for bytes above 0x7f.
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

bool allowed(std::string_view url) {
    // Control characters would let an address carry a second line to whatever reads it.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return false;
    for (std::string_view scheme : {"http://", "https://", "file://"})
        if (startsWithNoCase(url, scheme) && url.size() > scheme.size()) return true;
    // 7 is the length of "mailto:", so an address must follow it.
    return startsWithNoCase(url, "mailto:") && url.size() > 7;
}

Outcome open(std::string_view url) {
    std::string u(url);
    if (!allowed(url)) {
        eng::Log::warning("Not opening \"" + u + "\": only http, https, mailto and file addresses open");
        return Outcome::Refused;
    }
    // Added after the check and before the attempt: refused addresses are absent from the list,
    // while ones SDL fails to open are in it.
    opened_.push_back(u);
    if (recordOnly_) {
        eng::Log::info("Opening " + u + " (recorded, not opened: headless)");
        return Outcome::Recorded;
    }
    eng::Log::info("Opening " + u);
    if (SDL_OpenURL(u.c_str()) != 0) {
        eng::Log::warning("Could not open " + u + ": " + SDL_GetError());
        return Outcome::Failed;
    }
    return Outcome::Opened;
}

void setRecordOnly(bool r) { recordOnly_ = r; }
bool recordOnly() { return recordOnly_; }
const std::vector<std::string>& opened() { return opened_; }
void clearOpened() { opened_.clear(); }

std::string mailto(std::string_view address, std::string_view subject, std::string_view body) {
    std::string out = "mailto:" + percentEncode(address, "@+");
    // The first field present takes '?' and a following one '&'. With an empty subject and the
    // body "a b", the address ends in "?body=a%20b".
    char sep = '?';
    if (!subject.empty()) {
        out += sep + std::string("subject=") + percentEncode(subject, "");
        sep = '&';
    }
    if (!body.empty()) out += sep + std::string("body=") + percentEncode(body, "");
    return out;
}

std::string fileUrl(std::string_view path) { return "file://" + percentEncode(path, "/"); }

}  // namespace platform::urls
