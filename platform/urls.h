#pragma once
// Opening addresses in the desktop's own handler (browser, mail program, file manager): our stand-in
// for the mobile system's "open URL". Only what a player's tap may reach opens: http, https and
// mailto addresses, and file addresses of what the game itself wrote (a shared picture, its folder).
// Anything else is refused with a warning naming it, never handed to a shell.
//
// Headless runs (and tests) record the addresses instead of opening them, so a script can check
// what a button would have opened. Main thread only.
#include <string>
#include <string_view>
#include <vector>

namespace platform::urls {

enum class Outcome { Opened, Recorded, Refused, Failed };

// Opens (or records) the address; logs "Opening <url>" or why it was not opened.
Outcome open(std::string_view url);
bool allowed(std::string_view url);

// When true, addresses are recorded and not opened (headless runs).
void setRecordOnly(bool recordOnly);
bool recordOnly();
// Every address opened or recorded in this run, oldest first.
const std::vector<std::string>& opened();
void clearOpened();

// A mailto: address with its subject and body percent-encoded.
std::string mailto(std::string_view address, std::string_view subject, std::string_view body);
// A file:// address for a local path (percent-encoded where needed).
std::string fileUrl(std::string_view path);

}  // namespace platform::urls
