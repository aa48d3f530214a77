/*
 * Chooses the current language, loads its string table and answers lookups by tag. Loading takes
 * two steps that belong together: InitLanguageXML replaces the document, then useDocument rebuilds
 * the root and the index from it. At start-up the code comes from the store or the device;
 * SetLanguage later repeats both steps, stores the new code and notifies listeners. Texts come
 * from the index, pictures straight from the resources under the current code.
 */
#include "localization/localization_manager.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "engine/assets/resources.h"
#include "engine/core/log.h"
#include "engine/store/key_value_store.h"
#include "localization/device_language.h"

namespace {

std::string lowerAscii(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string upperAscii(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool tableExists(const std::string& path) { return !eng::Resources::find(path, {".xml"}).empty(); }

std::shared_ptr<LocalizationInfo> parseInfo(const nlohmann::json& j) {
    auto info = std::make_shared<LocalizationInfo>();
    // at() throws when "languages" is absent, whereas a missing field of an entry just takes its
    // default; an entry without "available" is therefore not available.
    for (const auto& l : j.at("languages")) {
        Langauge lang;
        lang.LanguageName = l.value("languageName", std::string());
        lang.LangaugeCode = l.value("languageCode", std::string());
        lang.flagPath = l.value("flag", std::string());
        lang.isAvailable = l.value("available", false);
        lang.fillerLetters = l.value("fillerLetters", std::string());
        if (!lang.flagPath.empty()) lang.imgFlag = eng::Resources::loadSprite(lang.flagPath);
        info->LanguageList.push_back(std::move(lang));
    }
    return info;
}

}  // namespace

std::shared_ptr<LocalizationInfo> LocalizationInfo::Load(const std::string& path) {
    return eng::Resources::loadAsset<LocalizationInfo>(path, parseInfo);
}

std::string ApplySpecialTags(std::string text, const std::vector<SpecialTagReplacer>& replacers) {
    for (const auto& r : replacers) {
        if (r.specialTag.empty()) continue;  // would match everywhere and never end
        std::string out;
        size_t from = 0;
        // The search goes on behind each match in the unchanged text, so a value that contains its
        // own tag is not replaced again: with "{n}" replaced by "<{n}>", "a{n}b" becomes "a<{n}>b"
        // and the loop ends.
        for (size_t at; (at = text.find(r.specialTag, from)) != std::string::npos; from = at + r.specialTag.size()) {
            out.append(text, from, at - from);
            out += r.replaceValue;
        }
        out.append(text, from, std::string::npos);
        text = std::move(out);
    }
    return text;
}

std::string LanguageCodeForLanguageName(const std::string& name) {
    static const std::pair<const char*, const char*> table[] = {
        {"English", "EN"}, {"French", "FR"}, {"German", "DE"}, {"Italian", "IT"}, {"Spanish", "ES"}, {"Swedish", "SV"},
    };
    // A fragment may stand anywhere in the name, and the first row that matches wins.
    for (auto& [fragment, code] : table)
        if (name.find(fragment) != std::string::npos) return code;
    return "EN";
}

void LocalizationManager::awake() {
    if (!localizationInfo) localizationInfo = LocalizationInfo::Load();
    auto& store = eng::KeyValueStore::prefs();
    // A code taken from the device is not stored: the player's choice is what persists.
    currentLangCode = store.hasKey(kLangKey) ? store.getString(kLangKey, defaultLangCode) : GetSystemLanguageCode();
    InitLanguageXML(currentLangCode, xDocLocalizedText);
    useDocument();
}

std::string LocalizationManager::GetSystemLanguageCode() const {
    return LanguageCodeForLanguageName(DeviceLanguageName());
}

void LocalizationManager::InitLanguageXML(const std::string& langCode, Document& document) {
    // "DE" gives "Localization/Xmls/strings-de".
    std::string path = kTablePrefix + lowerAscii(langCode);
    if (!tableExists(path)) {
        // Only the table falls back; currentLangCode keeps the requested code, which still decides
        // the folder for pictures.
        path = kEnglishTable;
        if (!tableExists(path)) {
            eng::Log::error("Localization: the English string table '" + path + "' is missing from " +
                            eng::Resources::root() + "; texts stay empty");
            document.reset();
            tablePath_ = path;
            return;
        }
    }
    tablePath_ = path;
    document = eng::Resources::loadXml(path);
    // A table that exists but cannot be read is not replaced by the English one.
    if (!document)
        eng::Log::error("Localization: string table '" + path +
                        "' could not be read (not well-formed XML); texts stay empty");
}

void LocalizationManager::useDocument() {
    // Cleared before any early return, so a failed load leaves no entries of the previous
    // language. xEleRoot is a handle into the document and does not keep it alive, so it must be
    // renewed whenever the document is replaced.
    index_.clear();
    xEleRoot = pugi::xml_node();
    if (!xDocLocalizedText) return;
    pugi::xml_node root = xDocLocalizedText->document_element();
    if (std::string_view(root.name()) != "Resources") {
        eng::Log::error("Localization: string table '" + tablePath_ + "' has the root '" + root.name() +
                        "' instead of 'Resources'; texts stay empty");
        return;
    }
    xEleRoot = root;
    // Every "string" element below the root, in document order; the first of a tag wins.
    pugi::xml_node n = root.first_child();
    // Walks the tree without recursion: down to the first child if there is one, otherwise up to
    // the nearest node with a next sibling and on to that. Climbing back to the root ends the
    // loop.
    while (n && n != root) {
        if (n.type() == pugi::node_element && std::string_view(n.name()) == "string") {
            if (pugi::xml_attribute name = n.attribute("name")) {
                pugi::xml_attribute text = n.attribute("text");
                // try_emplace keeps the first entry even when it has no "text", so a later entry
                // with the same tag and a text does not fill the gap.
                index_.try_emplace(name.value(), text ? std::optional<std::string>(text.value()) : std::nullopt);
            }
        }
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n != root && !n.next_sibling()) n = n.parent();
        if (n != root) n = n.next_sibling();
    }
}

void LocalizationManager::SetLanguage(const std::string& langCode) {
    InitLanguageXML(langCode, xDocLocalizedText);
    useDocument();
    eng::KeyValueStore::prefs().setString(kLangKey, langCode);
    // Set before the event is raised, because listeners look up their pictures by this code while
    // it is being handled.
    currentLangCode = langCode;
    OnLanguageChangedEvent.raise(langCode);
}

std::optional<std::string> LocalizationManager::GetLocalizedTextForTag(const std::string& tag) const {
    if (!xEleRoot) return std::nullopt;
    auto it = index_.find(tag);
    // An unknown tag and an entry without "text" both give nullopt; an entry with text="" gives an
    // empty string, which callers do show.
    if (it == index_.end()) return std::nullopt;
    return it->second;
}

std::shared_ptr<eng::Sprite> LocalizationManager::GetLocalizedImageForTag(const std::string& tag) const {
    // For "de" and the tag "logo" this is "LocalizedImages/DE/logo". There is no fallback to the
    // English picture.
    std::string path = "LocalizedImages/" + upperAscii(currentLangCode) + "/" + tag;
    // Absent pictures are normal (most tags have none): look before loading so nothing is logged.
    if (eng::Resources::find(path, {".png", ".jpg", ".jpeg"}).empty()) return nullptr;
    return eng::Resources::loadSprite(path);
}
