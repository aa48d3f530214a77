#pragma once
// The current language, its string table and the language-changed notification.
//
// A string table is content/Localization/Xmls/strings-<code in lower case>.xml: root "Resources",
// every "string" element below it (document order) is an entry with the tag in "name" and the text
// in "text". The first entry of a tag wins; tags are case-sensitive. A code without a table uses the
// English one. Lookups go through an index built once per loaded table.
//
// A table that is not well-formed (or a missing English table) logs an error and leaves every text
// empty; the game carries on.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "engine/assets/texture.h"
#include "engine/core/notification.h"
#include "foundation/singleton.h"

// One selectable language of the picker.
struct Langauge {
    std::string LanguageName;
    std::string LangaugeCode;
    std::shared_ptr<eng::Sprite> imgFlag;
    std::string flagPath;  // where imgFlag came from ("Pictures/Flags/GB")
    bool isAvailable = false;
    std::string fillerLetters;  // the language's own letters beyond A to Z, dealt as fillers too
};

// The authored list of languages, content/Data/LocalizationInfo.json.
struct LocalizationInfo {
    std::vector<Langauge> LanguageList;

    static constexpr const char* kPath = "Data/LocalizationInfo";
    // Cached per path like every data asset; nullptr (with a warning) when missing or malformed.
    static std::shared_ptr<LocalizationInfo> Load(const std::string& path = kPath);
};

// A placeholder in a localised text and what replaces it.
struct SpecialTagReplacer {
    std::string specialTag;
    std::string replaceValue;

    SpecialTagReplacer() = default;
    SpecialTagReplacer(std::string tag, std::string value)
        : specialTag(std::move(tag)), replaceValue(std::move(value)) {}
};

// Applies the replacers in list order, each to every occurrence (exact, case-sensitive); a later
// replacer sees the result of the earlier ones. A replacer with an empty tag is skipped.
std::string ApplySpecialTags(std::string text, const std::vector<SpecialTagReplacer>& replacers);

class LocalizationManager : public Singleton<LocalizationManager> {
public:
    using Document = std::shared_ptr<const pugi::xml_document>;

    static constexpr const char* kLangKey = "currentLangCode";
    static constexpr const char* kTablePrefix = "Localization/Xmls/strings-";
    static constexpr const char* kEnglishTable = "Localization/Xmls/strings-en";

    Document xDocLocalizedText;
    pugi::xml_node xEleRoot;  // the root when it is named "Resources", else empty
    std::string defaultLangCode = "EN";
    std::string currentLangCode = "EN";
    std::shared_ptr<LocalizationInfo> localizationInfo;  // loaded at creation when not authored

    // Raised by SetLanguage with the new code, after the new table is in place.
    static inline eng::Notification<std::string> OnLanguageChangedEvent;

    // Own creation step: stored or device language, then its table. Not registered here; the
    // accessor finds the service by search.
    void awake() override;

    void SetLanguage(const std::string& langCode);
    const std::string& getCurrentLanguageCode() const { return currentLangCode; }
    std::optional<std::string> GetLocalizedTextForTag(const std::string& tag) const;
    std::shared_ptr<eng::Sprite> GetLocalizedImageForTag(const std::string& tag) const;
    // Device language -> "EN", "FR", "DE", "IT", "ES" or "SV" (English for any other).
    std::string GetSystemLanguageCode() const;
    // Loads the table for the code (English when it has none) into `document`; empty on failure.
    void InitLanguageXML(const std::string& langCode, Document& document);

    // Entries of the current table (first occurrence of each tag).
    size_t entryCount() const { return index_.size(); }

private:
    // Sets xEleRoot from the document and rebuilds the index.
    void useDocument();

    std::string tablePath_;  // what xDocLocalizedText was loaded from, for messages
    // Tag -> text of its first entry; nullopt when that entry has no "text".
    std::unordered_map<std::string, std::optional<std::string>> index_;
};

// Device language name -> code, by the "contains" order of the table (English, French, German,
// Italian, Spanish, Swedish; anything else is English).
std::string LanguageCodeForLanguageName(const std::string& languageName);
