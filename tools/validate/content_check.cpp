/*
 * Checks a game content folder and returns the problems found together with counts of what was
 * looked at. A Checker walks the language list, episodes, string tables, fonts and optional data
 * files, reporting through add() and carrying on where it can, so that one run lists many faults.
 * The language list comes first because it fills languages_, which the level answers and string
 * tables are checked against. Pictures are decoded once per path into decoded_, and the search for
 * repeated images in an episode relies on those results being there already. JSON is read through
 * small typed accessors that turn a wrong shape into an absent value.
 */
#include "tools/validate/content_check.h"
#include "tools/validate/file_limits.h"

#include <png.h>
#include <utf8proc.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

namespace ws::content_check {
namespace fs = std::filesystem;
using nlohmann::json;

// An empty `where` is left out together with its colon: file "Fonts" with the message "has no
// font" gives "Fonts: has no font".
std::string toString(const Problem& p) {
    std::string s = p.file;
    if (!p.where.empty()) s += ": " + p.where;
    return s + ": " + p.message;
}

// Returns nothing for a good answer, otherwise the end of a sentence that the caller begins, such
// as: answer "cat" is not upper case ('c'). The first fault found wins, and the length is judged
// last.
std::optional<std::string> answerProblem(std::string_view answer) {
    if (answer.empty()) return "is empty";
    auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(answer.data());
    auto left = static_cast<utf8proc_ssize_t>(answer.size());
    std::size_t letters = 0;
    while (left > 0) {
        utf8proc_int32_t cp = 0;
        // The result is the number of bytes used, or negative for a malformed sequence. Stopping
        // at zero or less also makes sure the loop always moves forward.
        utf8proc_ssize_t n = utf8proc_iterate(bytes, left, &cp);
        if (n <= 0) return "is not valid UTF-8";
        std::string ch(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
        bytes += n;
        left -= n;
        ++letters;
        auto cat = utf8proc_category(cp);
        // The categories from LU to LO are consecutive and cover all kinds of letter. Combining
        // marks lie outside, so É must be the single character U+00C9: written as E followed by
        // U+0301 it is refused at the accent.
        bool letter = cat >= UTF8PROC_CATEGORY_LU && cat <= UTF8PROC_CATEGORY_LO;
        if (!letter) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
            return "contains '" + ch + "' (" + hex + "), which is not a letter";
        }
        // A lower-case letter with no upper-case form (such as ß) is still not upper case.
        if (cat == UTF8PROC_CATEGORY_LL || utf8proc_toupper(cp) != cp) return "is not upper case ('" + ch + "')";
    }
    // Counts code points, not bytes: "ÉTÉ" takes 5 bytes but has 3 letters.
    if (letters > kMaxAnswerLetters)
        return "has " + std::to_string(letters) + " letters, more than " + std::to_string(kMaxAnswerLetters);
    return std::nullopt;
}

// Gives the distinct placeholders in order of first appearance: "{a} of {b}, {a}" yields {a} and
// {b}. Empty braces, or braces around spaces, do not count.
std::vector<std::string> placeholders(std::string_view text) {
    static const std::regex re(R"(\{[A-Za-z0-9_]+\})");
    std::vector<std::string> out;
    // The regex iterator keeps iterators into this string, so it has to be a named copy that lives
    // as long as the loop.
    std::string s(text);
    for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it) {
        std::string ph = it->str();
        if (std::find(out.begin(), out.end(), ph) == out.end()) out.push_back(ph);
    }
    return out;
}

namespace {

const std::vector<std::string> kDefaultLanguages = {"EN", "ES", "FR", "IT", "DE", "SV"};

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string lower(std::string s) {
    // std::tolower is undefined for negative values, which a plain char can hold for bytes outside
    // ASCII.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Typed access to JSON that may have any shape.
const json* member(const json& obj, const char* key) {
    // Null stands for both a value that is not an object and a key that is absent. A key whose
    // value is JSON null still gives a pointer. The pointer leads into `obj`, so the document must
    // outlive it.
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}
const std::string* stringMember(const json& obj, const char* key) {
    // An absent member and one of another type look the same to the caller, which therefore needs
    // a single test for both. The text is not copied.
    const json* v = member(obj, key);
    return v && v->is_string() ? v->get_ptr<const std::string*>() : nullptr;
}
std::optional<long long> intMember(const json& obj, const char* key) {
    const json* v = member(obj, key);
    // A number written as 3.0 is parsed as floating point and is refused here.
    if (v && v->is_number_integer()) return v->get<long long>();
    return std::nullopt;
}

std::string levelWhere(std::size_t index, const json& level) {
    // Counts from 1 and adds the answer when there is one, as in "level 3 (CAT)". It works for a
    // level of any JSON type, because the accessor copes with non-objects.
    std::string w = "level " + std::to_string(index + 1);
    if (const std::string* a = stringMember(level, "defaultAnswer")) w += " (" + *a + ")";
    return w;
}
std::string withLanguage(const std::string& where, const std::string& code) { return where + ", language " + code; }

// Holds the findings and lookups of a single pass over one folder. run() moves the result out, so
// an instance is good for one call.
class Checker {
public:
    explicit Checker(fs::path dir) : dir_(std::move(dir)) {}

    Result run() {
        if (!fs::is_directory(dir_)) {
            add("", "", "content folder " + dir_.string() + " does not exist");
            return std::move(result_);
        }
        // Must stay ahead of the episode and string table checks, which loop over languages_ and
        // would otherwise find it empty and ask for no translations.
        checkLanguageList();
        checkEpisodes();
        checkStringTables();
        checkFonts();
        checkCrossPromotion();
        checkRemoteConfigDefaults();
        for (auto& p : checkFiles(dir_)) result_.problems.push_back(std::move(p));
        result_.languages = static_cast<int>(languages_.size());
        // The number of distinct paths for which a decode was tried, so flags, logos and icons
        // count too, as do pictures that are missing or broken.
        result_.pictures = static_cast<int>(decoded_.size());
        return std::move(result_);
    }

private:
    void add(std::string file, std::string where, std::string message) {
        result_.problems.push_back({std::move(file), std::move(where), std::move(message)});
    }

    // An empty result means that there is nothing more to do: the problem has been reported, or
    // the file is optional and absent. `required` silences only the missing file; an optional file
    // that exists must still parse.
    std::optional<json> readJson(const std::string& rel, bool required = true) {
        fs::path p = dir_ / rel;
        if (!fs::is_regular_file(p)) {
            if (required) add(rel, "", "file is missing");
            return std::nullopt;
        }
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        try {
            return json::parse(ss.str());
        } catch (const json::exception& e) {
            add(rel, "", std::string("is not valid JSON: ") + e.what());
            return std::nullopt;
        }
    }

    // A picture path is relative to the content folder and has no extension.
    void checkPicture(const std::string& file, const std::string& where, const json* value, const std::string& what) {
        // `value` is null when the member is absent, so callers can hand over what member()
        // returned without testing it.
        if (!value || !value->is_string() || value->get<std::string>().empty()) {
            add(file, where, what + " must be a picture path (text)");
            return;
        }
        const std::string path = value->get<std::string>();
        // Joining an absolute path to dir_ would replace dir_ altogether, and ".." could climb out
        // of it. The search for ".." is plain text, so a name like "a..b" is refused too.
        if (path.front() == '/' || path.find("..") != std::string::npos || path.find('\\') != std::string::npos) {
            add(file, where, what + " " + inQuotes(path) + " must be a path inside the content folder");
            return;
        }
        // ".png" is appended below, so "cat.png" would be looked up as "cat.png.png". Anything
        // after a dot in the last part counts as an extension: "cat.v2" is refused as well.
        if (fs::path(path).has_extension()) {
            add(file, where, what + " " + inQuotes(path) + " must be given without extension");
            return;
        }
        // A picture used in many places is decoded once, but its error is reported at each place
        // that uses it.
        auto known = decoded_.find(path);
        std::string error = known != decoded_.end() ? known->second : decodePng(dir_ / (path + ".png"));
        decoded_.emplace(path, error);
        if (!error.empty()) add(file, where, what + " " + inQuotes(path) + " (" + path + ".png) " + error);
    }

    // Returns an empty string for a good picture, otherwise the end of a sentence for
    // checkPicture. The pixels are decoded in full, because a file cut off after its header would
    // still open without error.
    static std::string decodePng(const fs::path& p) {
        if (!fs::is_regular_file(p)) return "is missing";
        png_image image;
        // libpng's simplified reader requires a zeroed structure with the version set before the
        // first call.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, p.c_str()))
            return std::string("does not decode as PNG: ") + image.message;
        // Sets the layout of the output to 4 bytes per pixel, which PNG_IMAGE_SIZE uses below, so
        // it must be chosen before the buffer is allocated.
        image.format = PNG_FORMAT_RGBA;
        // The limit is tested on the header, before any memory is taken for pixels: 8192 x 8192 at
        // 4 bytes each is 256 MiB at most. Leaving here skips the finishing call, which would have
        // released the reader, so it is freed by hand.
        if (image.width == 0 || image.height == 0 || image.width > 8192 || image.height > 8192) {
            png_image_free(&image);
            return "has an unusable size";
        }
        std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
        // A row stride of 0 means tightly packed rows, which is how the buffer was sized. This
        // call releases the reader whether it succeeds or fails.
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
            return std::string("does not decode as PNG: ") + image.message;
        return {};
    }

    void checkLanguageList() {
        const std::string file = "Data/LocalizationInfo.json";
        auto doc = readJson(file);
        const json* list = doc ? member(*doc, "languages") : nullptr;
        // Tests `doc` first because readJson has already reported a file that is missing or does
        // not parse.
        if (doc && (!list || !list->is_array() || list->empty())) add(file, "", "needs a non-empty \"languages\" list");
        if (list && list->is_array()) {
            for (std::size_t i = 0; i < list->size(); ++i) {
                const json& lang = (*list)[i];
                const std::string* code = stringMember(lang, "languageCode");
                std::string where = "language " + (code ? *code : "#" + std::to_string(i + 1));
                // Compares bytes with A to Z, so exactly two ASCII capitals pass. A code that
                // fails is never stored, since stored codes become part of the string table file
                // names.
                if (!code || code->size() != 2 ||
                    !std::all_of(code->begin(), code->end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
                    add(file, where, "languageCode must be two capital letters");
                    continue;
                }
                // A second entry would have every answer and string table of that language checked
                // and reported twice.
                if (std::find(languages_.begin(), languages_.end(), *code) != languages_.end()) {
                    add(file, where, "is listed twice");
                    continue;
                }
                // Stored before the remaining fields are looked at, so a language without a name
                // or flag still has its translations checked. One marked as not available needs
                // them just the same.
                languages_.push_back(*code);
                const std::string* name = stringMember(lang, "languageName");
                if (!name || name->empty()) add(file, where, "languageName is missing");
                const json* available = member(lang, "available");
                if (!available || !available->is_boolean()) add(file, where, "available must be true or false");
                checkPicture(file, where, member(lang, "flag"), "flag");
            }
        }
        // Without a usable list, answers and strings are still checked for the shipped languages.
        if (languages_.empty()) languages_ = kDefaultLanguages;
        // English is the reference for the string tables. The fallback list contains it, so this
        // can be reported only for a list that was read and left it out.
        if (std::find(languages_.begin(), languages_.end(), "EN") == languages_.end())
            add(file, "", "English (EN) must be one of the languages");
    }

    void checkEpisodes() {
        const std::string file = "Data/EpisodeLevelsList.json";
        auto doc = readJson(file);
        if (!doc) return;
        const json* list = member(*doc, "episodes");
        if (!list || !list->is_array() || list->empty()) {
            add(file, "", "needs a non-empty \"episodes\" list");
            return;
        }
        for (std::size_t i = 0; i < list->size(); ++i) {
            const json& ep = (*list)[i];
            const std::string where = "episode " + std::to_string(i + 1);
            // The number has to match the position, because the level file is found by position:
            // the third entry must say 3 and leads to Levels/Episode-3.json. Otherwise the entry
            // is reported and its level file is not opened.
            auto number = intMember(ep, "episodeNumber");
            if (!number || *number != static_cast<long long>(i + 1)) {
                add(file, where, "episodeNumber must be " + std::to_string(i + 1));
                continue;
            }
            const std::string* name = stringMember(ep, "episodeName");
            if (!name || name->empty()) add(file, where, "episodeName is missing");
            auto count = intMember(ep, "levelsCount");
            if (!count || *count <= 0) {
                add(file, where, "levelsCount must be a positive number");
                continue;
            }
            // Counts the entries with a right number and a positive level count, whatever the
            // level file turns out to hold.
            ++result_.episodes;
            checkEpisode(static_cast<int>(i + 1), *count);
        }
    }

    // `number` and `levelsCount` come from the episode list, and the level file has to agree with
    // both. A disagreement is reported, but the levels that are there are still checked.
    void checkEpisode(int number, long long levelsCount) {
        const std::string file = "Levels/Episode-" + std::to_string(number) + ".json";
        auto doc = readJson(file);
        if (!doc) return;
        auto n = intMember(*doc, "episodeNumber");
        if (!n || *n != number) add(file, "", "episodeNumber must be " + std::to_string(number));
        const json* levels = member(*doc, "allLevels");
        if (!levels || !levels->is_array()) {
            add(file, "", "needs an \"allLevels\" list");
            return;
        }
        if (static_cast<long long>(levels->size()) != levelsCount)
            add(file, "",
                "has " + std::to_string(levels->size()) + " levels, but Data/EpisodeLevelsList.json says " +
                    std::to_string(levelsCount));
        bool numbersReported = false;
        for (std::size_t i = 0; i < levels->size(); ++i) {
            const json& level = (*levels)[i];
            const std::string where = levelWhere(i, level);
            const std::string* ln = stringMember(level, "levelNumber");
            const std::string expected = std::to_string(i + 1);
            // The number is stored as text and compared as text: "7" passes for the seventh level,
            // while "07" or a bare 7 does not. The bare number is reported as "none".
            if (!ln || *ln != expected) {
                // One report per episode: after a gap every later number is off as well.
                if (!numbersReported)
                    add(file, where,
                        "levelNumber must be " + inQuotes(expected) + " (numbers run 1.." +
                            std::to_string(levels->size()) + "), found " + (ln ? inQuotes(*ln) : std::string("none")));
                numbersReported = true;
            }
            checkLevel(file, where, level);
            ++result_.levels;
        }
        // Has to follow the loop: it looks only at pictures that checkPicture has already decoded
        // without error and would pass over the others in silence.
        checkRepeatedPictures(file, *levels);
    }

    void checkLevel(const std::string& file, const std::string& where, const json& level) {
        if (!level.is_object()) {
            add(file, where, "must be an object");
            return;
        }
        const json* pictures = member(level, "allPictures");
        // With any other number of entries the pictures are not looked at one by one, and this
        // single report stands for the list.
        if (!pictures || !pictures->is_array() || pictures->size() != 4) {
            add(file, where, "allPictures must list four pictures");
        } else {
            std::set<std::string> seen;
            for (std::size_t k = 0; k < pictures->size(); ++k) {
                const json& pic = (*pictures)[k];
                // Catches the same path listed twice. Two different paths with equal contents are
                // left to checkRepeatedPictures, which in turn skips repeated paths, so neither
                // fault is reported twice.
                if (pic.is_string() && !seen.insert(pic.get<std::string>()).second)
                    add(file, where, "picture " + inQuotes(pic.get<std::string>()) + " is used twice");
                checkPicture(file, where, &pic, "picture " + std::to_string(k + 1));
            }
        }
        checkPicture(file, where, member(level, "logo"), "logo");

        const std::string* def = stringMember(level, "defaultAnswer");
        if (!def) {
            add(file, where, "defaultAnswer is missing");
        } else if (auto why = answerProblem(*def)) {
            add(file, where, "defaultAnswer " + inQuotes(*def) + " " + *why);
        } else {
            // defaults_ lasts for the whole run, so an answer must be unique across all episodes
            // and not just within its own. emplace keeps the first entry, so every later report
            // names the first use.
            auto [it, fresh] = defaults_.emplace(*def, file + " " + where);
            if (!fresh) add(file, where, "defaultAnswer " + inQuotes(*def) + " is already used by " + it->second);
        }

        const json* answers = member(level, "localizedAnswers");
        if (!answers || !answers->is_array()) {
            add(file, where, "localizedAnswers must be a list");
            return;
        }
        // Codes that have an entry, even one without text. Such an entry is reported once as
        // missing and not again by the loop at the end.
        std::set<std::string> found;
        for (const json& a : *answers) {
            const std::string* code = stringMember(a, "languageCode");
            const std::string* text = stringMember(a, "answer");
            if (!code) {
                add(file, where, "an answer has no languageCode");
                continue;
            }
            const std::string w = withLanguage(where, *code);
            // An unlisted language does not end the check of this entry: its text is still held to
            // the same rules.
            if (std::find(languages_.begin(), languages_.end(), *code) == languages_.end())
                add(file, w, "is not in Data/LocalizationInfo.json");
            if (!found.insert(*code).second) add(file, w, "has two answers");
            if (!text)
                add(file, w, "answer is missing");
            else if (auto why = answerProblem(*text))
                add(file, w, "answer " + inQuotes(*text) + " " + *why);
        }
        // The reverse direction: each listed language needs an entry in every level.
        for (const auto& code : languages_)
            if (!found.count(code)) add(file, withLanguage(where, code), "answer is missing");
    }

    struct Table {
        // Tells a table that could not be used from one that was read and is simply empty.
        bool ok = false;
        std::map<std::string, std::string> texts;  // tag -> text
    };

    Table readTable(const std::string& file) {
        Table t;
        fs::path p = dir_ / file;
        if (!fs::is_regular_file(p)) {
            add(file, "", "file is missing");
            return t;
        }
        pugi::xml_document doc;
        pugi::xml_parse_result parsed = doc.load_file(p.c_str());
        if (!parsed) {
            add(file, "",
                std::string("is not well-formed XML: ") + parsed.description() + " at byte " +
                    std::to_string(parsed.offset));
            return t;
        }
        pugi::xml_node root = doc.document_element();
        if (std::strcmp(root.name(), "Resources") != 0) {
            add(file, "", "root element must be <Resources>, found <" + std::string(root.name()) + ">");
            return t;
        }
        for (pugi::xml_node node : root.children()) {
            // Only elements matter here; other nodes, such as stray text between them, are passed
            // over.
            if (node.type() != pugi::node_element) continue;
            if (std::strcmp(node.name(), "string") != 0) {
                add(file, "", "unexpected element <" + std::string(node.name()) + ">");
                continue;
            }
            std::string name = node.attribute("name").value();
            pugi::xml_attribute text = node.attribute("text");
            if (name.empty()) {
                add(file, "", "a <string> has no name");
                continue;
            }
            // pugixml gives an empty value for an absent attribute, so the tag is still entered
            // below and checkStringTables does not also call it missing.
            if (!text) add(file, "tag " + name, "has no text attribute");
            // The first definition is the one kept for the later comparisons.
            if (!t.texts.emplace(name, text.value()).second) add(file, "tag " + name, "is defined twice");
        }
        // Faults in single entries do not clear this, so the rest of the table can still be
        // compared.
        t.ok = true;
        return t;
    }

    static std::string tableFile(const std::string& code) {
        // Codes are upper case in the data but lower case in file names: "DE" gives
        // Localization/Xmls/strings-de.xml.
        return "Localization/Xmls/strings-" + lower(code) + ".xml";
    }

    // Compares each language with English in both directions: tags and placeholders that are
    // absent, and those that English does not have.
    void checkStringTables() {
        const std::string enFile = tableFile("EN");
        Table en = readTable(enFile);
        for (const auto& code : languages_) {
            if (code == "EN") continue;
            const std::string file = tableFile(code);
            Table t = readTable(file);
            if (t.ok && code == "FR") checkFrenchSpacing(file, t);
            // Without a usable English table there is nothing to compare with, but the other
            // tables have by then been read and the French spacing checked, so their own faults
            // still show.
            if (!t.ok || !en.ok) continue;
            for (const auto& [tag, enText] : en.texts) {
                const std::string where = withLanguage("tag " + tag, code);
                auto it = t.texts.find(tag);
                if (it == t.texts.end()) {
                    add(file, where, "is missing (it is in " + enFile + ")");
                    continue;
                }
                // Order and number of uses are free, so a translation may turn "{a} of {b}"
                // around. The braces are part of the search, so "{1}" is not found inside "{10}".
                for (const auto& ph : placeholders(enText))
                    if (it->second.find(ph) == std::string::npos)
                        add(file, where, "lacks the placeholder " + ph + " that English has");
                auto english = placeholders(enText);
                for (const auto& ph : placeholders(it->second))
                    if (std::find(english.begin(), english.end(), ph) == english.end())
                        add(file, where, "has the placeholder " + ph + " that English does not have");
            }
            for (const auto& [tag, text] : t.texts)
                if (!en.texts.count(tag)) add(file, withLanguage("tag " + tag, code), "is not in " + enFile);
        }
    }

    void checkFonts() {
        const std::string folder = "Fonts";
        fs::path p = dir_ / folder;
        int fonts = 0;
        std::error_code ec;
        if (fs::is_directory(p)) {
            // With an error code the constructor does not throw: a folder that cannot be opened
            // gives an empty loop and ends up reported as having no font.
            for (const auto& entry : fs::directory_iterator(p, ec)) {
                std::string ext = lower(entry.path().extension().string());
                if (ext != ".ttf" && ext != ".otf") continue;
                // Counted before its contents are looked at, so a folder whose only font is broken
                // gets one report and not a second one about having none.
                ++fonts;
                std::ifstream in(entry.path(), std::ios::binary);
                char magic[4] = {};
                in.read(magic, 4);
                // The first four bytes tell the kind: 0 1 0 0 or "true" for TrueType outlines,
                // "OTTO" for OpenType with CFF outlines. memcmp is needed because the first
                // pattern contains zero bytes.
                bool sfnt = (std::memcmp(magic, "\0\1\0\0", 4) == 0 || std::memcmp(magic, "OTTO", 4) == 0 ||
                             std::memcmp(magic, "true", 4) == 0);
                // The stream is in a failed state when the file has fewer than four bytes or could
                // not be opened.
                if (!in || !sfnt)
                    add(folder + "/" + entry.path().filename().string(), "", "is not a TrueType or OpenType font");
            }
        }
        if (fonts == 0) add(folder, "", "has no font (.ttf or .otf)");
    }

    void checkCrossPromotion() {
        const std::string file = "Data/CrosspromoAsset.json";
        auto doc = readJson(file, false);
        if (!doc) return;
        const json* items = member(*doc, "items");
        if (!items || !items->is_array()) {
            add(file, "", "needs an \"items\" list");
            return;
        }
        for (std::size_t i = 0; i < items->size(); ++i) {
            const json& item = (*items)[i];
            const std::string where = "item " + std::to_string(i + 1);
            for (const char* key : {"game", "icon", "android", "ios"})
                if (!stringMember(item, key)) add(file, where, std::string(key) + " must be text");
            const std::string* icon = stringMember(item, "icon");
            // An icon containing "://" is taken as a web address and not looked up. Any other icon
            // has to be a picture in the content folder.
            if (icon && icon->find("://") == std::string::npos) checkPicture(file, where, member(item, "icon"), "icon");
        }
    }

    void checkRemoteConfigDefaults() {
        const std::string file = "Data/RemoteConfigDefaults.json";
        auto doc = readJson(file, false);
        if (!doc) return;
        if (!doc->is_object()) {
            add(file, "", "must be an object of text values");
            return;
        }
        // Numbers and booleans have to be quoted: "3" passes, a bare 3 does not.
        for (const auto& [key, value] : doc->items())
            if (!value.is_string()) add(file, "key " + key, "value must be text");
    }

    // The pipeline renders one thing as one file wherever it appears, so a picture shown twice
    // in an episode (or twice in a level) is a repeated file content. Different episodes may
    // share a picture. Pictures that failed to decode are reported elsewhere and skipped here.
    void checkRepeatedPictures(const std::string& file, const json& levels) {
        struct Use {
            std::string where;
            std::size_t picture;
            std::string path;
        };
        // Created anew for each episode, which is what lets different episodes share a picture.
        std::map<std::string, Use> inEpisode;  // content digest -> first use
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const json* pictures = member(levels[i], "allPictures");
            if (!pictures || !pictures->is_array()) continue;
            const std::string where = levelWhere(i, levels[i]);
            std::map<std::string, std::size_t> inLevel;  // content digest -> picture number
            std::set<std::string> paths;
            for (std::size_t k = 0; k < pictures->size(); ++k) {
                const json& pic = (*pictures)[k];
                if (!pic.is_string()) continue;
                const std::string path = pic.get<std::string>();
                auto known = decoded_.find(path);
                // The insert comes last in the condition, so only readable pictures enter `paths`.
                // A path seen before in this level is skipped because checkLevel has already
                // reported it.
                if (known == decoded_.end() || !known->second.empty() || !paths.insert(path).second) continue;
                const std::string digest = contentDigest(path);
                // Files that could not be read all have the same empty digest and would otherwise
                // count as copies of one another.
                if (digest.empty()) continue;
                const std::size_t number = k + 1;
                if (auto same = inLevel.find(digest); same != inLevel.end()) {
                    add(file, where,
                        "pictures " + std::to_string(same->second) + " and " + std::to_string(number) +
                            " are the same image; a level needs four different pictures");
                    // Already reported within its level, so the copy is not compared with the rest
                    // of the episode as well.
                    continue;
                }
                inLevel.emplace(digest, number);
                // Keeps the first use and does not replace it. If picture 3 of level 2 has the
                // digest of picture 1 of level 1, the emplace fails and `first` still names level
                // 1, picture 1, for the message.
                auto [first, fresh] = inEpisode.emplace(digest, Use{where, number, path});
                if (!fresh && first->second.where != where)
                    add(file, where,
                        "picture " + std::to_string(number) + " " + inQuotes(path) + " is the same image as picture " +
                            std::to_string(first->second.picture) + " of " + first->second.where + " " +
                            inQuotes(first->second.path) + "; a picture may appear only once in an episode");
            }
        }
    }

    // File length and FNV-1a of the bytes; empty when the file cannot be read.
    std::string contentDigest(const std::string& path) {
        auto cached = digests_.find(path);
        if (cached != digests_.end()) return cached->second;
        std::ifstream in(dir_ / (path + ".png"), std::ios::binary);
        std::string digest;
        if (in) {
            std::uint64_t h = 1469598103934665603ull;
            std::uint64_t size = 0;
            char buf[1 << 14];
            // The last block is usually short: read() then fails but gcount() is above zero, so
            // the tail is still hashed. A file of 40000 bytes goes through as 16384, 16384 and
            // 7232.
            while (in.read(buf, sizeof buf) || in.gcount() > 0) {
                for (std::streamsize j = 0; j < in.gcount(); ++j) {
                    h ^= static_cast<unsigned char>(buf[j]);
                    h *= 1099511628211ull;
                }
                size += static_cast<std::uint64_t>(in.gcount());
            }
            // With the length in front, files of different sizes can never be equal, whatever
            // their hashes.
            digest = std::to_string(size) + ":" + std::to_string(h);
        }
        // An empty digest is stored too, so an unreadable file is tried once.
        digests_.emplace(path, digest);
        return digest;
    }

    // French sets ! ? : ; apart with a no-break space (U+00A0), so that the line breaker, which
    // breaks at ordinary spaces, never leaves the mark alone at the start of a line. The narrow
    // one (U+202F) is not in the game's font. "://" in an address is not punctuation.
    void checkFrenchSpacing(const std::string& file, const Table& table) {
        // In UTF-8 the first takes two bytes and the second three, hence the different offsets
        // used to look back below.
        static const std::string nbsp = "\xC2\xA0", narrow = "\xE2\x80\xAF";
        for (const auto& [tag, text] : table.texts) {
            for (std::size_t i = 0; i < text.size(); ++i) {
                const char c = text[i];
                // Going byte by byte is enough, because every byte of a multi-byte UTF-8 character
                // is above the ASCII range and cannot be mistaken for one of these marks.
                if (c != '!' && c != '?' && c != ':' && c != ';') continue;
                // For a colon at the very end, i + 1 equals the size, which compare() allows: it
                // sees an empty string and finds no match.
                if (c == ':' && text.compare(i + 1, 2, "//") == 0) continue;
                if (i > 0 && (text[i - 1] == '!' || text[i - 1] == '?')) continue;  // "?!" takes one space
                if (i >= 2 && text.compare(i - 2, 2, nbsp) == 0) continue;
                const std::string mark(1, c);
                const std::string where = withLanguage("tag " + tag, "FR");
                // Only marks without a proper space get this far, and the branches just choose the
                // message. "Bravo !" with an ordinary space falls to the second, while "Bravo!" or
                // a mark at the very start falls to the last.
                if (i >= 3 && text.compare(i - 3, 3, narrow) == 0)
                    add(file, where,
                        "has a narrow no-break space (U+202F) before '" + mark +
                            "', which the game's font lacks; use U+00A0");
                else if (i > 0 && text[i - 1] == ' ')
                    add(file, where,
                        "has a plain space before '" + mark +
                            "'; use a no-break space (U+00A0) so no line starts with it");
                else
                    add(file, where, "needs a no-break space (U+00A0) before '" + mark + "'");
            }
        }
    }

    fs::path dir_;
    Result result_;
    std::map<std::string, std::string> digests_;  // picture path -> content digest
    // Distinct two-letter codes in the order of the list; never empty once checkLanguageList has
    // run.
    std::vector<std::string> languages_;
    std::map<std::string, std::string> decoded_;   // picture path -> error ("" when fine)
    std::map<std::string, std::string> defaults_;  // default answer -> where it was first seen
};

}  // namespace

// Each call gets a fresh Checker, so no decoded pictures, digests or answers carry over from one
// folder to the next.
Result checkContent(const std::filesystem::path& contentDir) { return Checker(contentDir).run(); }

}  // namespace ws::content_check
