#pragma once
// The device language as the engine reports it: its English name ("German", "Spanish", ...), taken
// from the POSIX locale of the environment (LC_ALL, then LC_MESSAGES, then LANG; the first that is
// set and not empty). "Unknown" when none is set, or for "C"/"POSIX" and codes we do not know.
#include <string>
#include <string_view>

// "de_DE.UTF-8", "sv", "pt-BR", "es_ES@euro" -> "German", "Swedish", "Portuguese", "Spanish".
std::string LanguageNameForLocale(std::string_view locale);

// The locale text the environment gives (empty when none is set).
std::string DeviceLocale();

// LanguageNameForLocale(DeviceLocale()).
std::string DeviceLanguageName();
