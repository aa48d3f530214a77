/*
 * Works out the English name of the device language from the environment. DeviceLocale picks the
 * locale text, and LanguageNameForLocale cuts it down to its language code and looks that up in a
 * fixed table.
 */
#include "localization/device_language.h"

#include <cctype>
#include <cstdlib>
#include <unordered_map>

namespace {

// ISO 639-1 codes of the languages a phone reports, with the engine's English names.
const std::unordered_map<std::string, std::string>& languageNames() {
    // Built on the first call and kept. Several codes may share a name: "nb", "nn" and "no" all
    // give "Norwegian".
    static const std::unordered_map<std::string, std::string> names = {
        {"af", "Afrikaans"},     {"ar", "Arabic"},        {"eu", "Basque"},     {"be", "Belarusian"},
        {"bg", "Bulgarian"},     {"ca", "Catalan"},       {"zh", "Chinese"},    {"cs", "Czech"},
        {"da", "Danish"},        {"nl", "Dutch"},         {"en", "English"},    {"et", "Estonian"},
        {"fo", "Faroese"},       {"fi", "Finnish"},       {"fr", "French"},     {"de", "German"},
        {"el", "Greek"},         {"he", "Hebrew"},        {"iw", "Hebrew"},     {"hu", "Hungarian"},
        {"is", "Icelandic"},     {"id", "Indonesian"},    {"in", "Indonesian"}, {"it", "Italian"},
        {"ja", "Japanese"},      {"ko", "Korean"},        {"lv", "Latvian"},    {"lt", "Lithuanian"},
        {"nb", "Norwegian"},     {"nn", "Norwegian"},     {"no", "Norwegian"},  {"pl", "Polish"},
        {"pt", "Portuguese"},    {"ro", "Romanian"},      {"ru", "Russian"},    {"sr", "SerboCroatian"},
        {"hr", "SerboCroatian"}, {"sh", "SerboCroatian"}, {"sk", "Slovak"},     {"sl", "Slovenian"},
        {"es", "Spanish"},       {"sv", "Swedish"},       {"th", "Thai"},       {"tr", "Turkish"},
        {"uk", "Ukrainian"},     {"vi", "Vietnamese"},    {"hi", "Hindi"},
    };
    return names;
}

}  // namespace

std::string LanguageNameForLocale(std::string_view locale) {
    // The language part ends at the territory, codeset or modifier.
    size_t end = locale.find_first_of("_-.@");
    // Without a separator end is npos and the whole text is the code. "DE_de.UTF-8" is cut at 2 to
    // "DE", then lowered to "de" to match the table's keys.
    std::string code(locale.substr(0, end));
    // The unsigned cast matters: std::tolower is undefined for negative values other than EOF.
    for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto& names = languageNames();
    auto it = names.find(code);
    return it == names.end() ? "Unknown" : it->second;
}

std::string DeviceLocale() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        // Any non-empty value ends the search, so LC_ALL=C hides LANG=de_DE and the language
        // becomes "Unknown".
        if (v && *v) return v;
    }
    return {};
}

std::string DeviceLanguageName() { return LanguageNameForLocale(DeviceLocale()); }
