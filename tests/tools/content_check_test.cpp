// The content checker on small content folders, each broken in one way.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tools/validate/content_check.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using ws::content_check::checkContent;
using ws::content_check::Result;

// A valid content folder of one episode with two levels in English and Swedish,
// kept as data so that a case can break one thing before it is written out.
struct Fixture {
    // A brace list made only of pairs that begin with a string becomes a JSON object, any other
    // list an array. The extra braces here thus make "episodes" an array holding one object.
    // levelsCount has to match the two entries of allLevels below.
    json episodeList = {{"episodes", {{{"episodeNumber", 1}, {"episodeName", "One"}, {"levelsCount", 2}}}}};
    json languages = {
        {"languages",
         {{{"languageName", "English"}, {"languageCode", "EN"}, {"flag", "Pictures/Flags/GB"}, {"available", true}},
          {{"languageName", "Svenska"}, {"languageCode", "SV"}, {"flag", "Pictures/Flags/SE"}, {"available", true}}}}};
    // The order matters to levelAt() and answer(), which pick levels and languages by position.
    json episode = {{"episodeNumber", 1},
                    {"episodeName", "One"},
                    {"allLevels", {level("1", "apple", "ÄPPLE"), level("2", "bear", "BJÖRN")}}};
    // Keyed by the lower-case language code that goes into the file name, while the language list
    // and the answers use upper case. Both tables need the same tags, and each text the same
    // placeholders as the English one.
    std::map<std::string, std::map<std::string, std::string>> strings = {
        {"en", {{"txtPlay", "Play"}, {"txtReachLevel", "Reach level {level}! You are on level {cLevel}."}}},
        {"sv", {{"txtPlay", "Spela"}, {"txtReachLevel", "Nå nivå {level}! Du är på nivå {cLevel}."}}},
    };
    // Paths as the JSON names them, without extension; write() adds ".png".
    std::set<std::string> pictures = {"Pictures/Flags/GB", "Pictures/Flags/SE"};
    std::map<std::string, std::string> drawnAs;  // picture -> picture whose image it gets (a repeat)
    // The explicit length of 8 is needed because the literal begins with a NUL byte: converted as
    // a plain C string it would be empty.
    std::map<std::string, std::string> raw = {{"Fonts/Test.ttf", std::string("\0\1\0\0font", 8)}};  // written last

    // Adds the files that level() refers to, so a new word used in a level needs its five pictures
    // inserted as well.
    Fixture() {
        for (const char* word : {"apple", "bear"}) {
            for (const char* suffix : {"_1", "_2", "_3", "_4", "_logo"})
                pictures.insert(std::string("Pictures/Levels/") + word + suffix);
        }
    }

    // `word` names the pictures and, in upper case, serves as both the default and the English
    // answer: "apple" gives "APPLE". It has to be plain ASCII, since the conversion works byte by
    // byte. `sv` is taken as it is and must already be in upper case.
    static json level(const std::string& number, const std::string& word, const std::string& sv) {
        std::string base = "Pictures/Levels/" + word;
        std::string en = word;
        for (auto& c : en) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return {
            {"levelNumber", number},
            {"allPictures", {base + "_1", base + "_2", base + "_3", base + "_4"}},
            {"logo", base + "_logo"},
            {"defaultAnswer", en},
            {"localizedAnswers", {{{"languageCode", "EN"}, {"answer", en}}, {{"languageCode", "SV"}, {"answer", sv}}}}};
    }

    // Zero-based, so levelAt(1) is the level numbered "2". Returns a reference into `episode`, so
    // an assignment through it ends up in the file written later.
    json& levelAt(int i) { return episode["allLevels"][static_cast<std::size_t>(i)]; }
    // `lang` is the position in localizedAnswers as level() fills it: 0 is English, 1 is Swedish.
    json& answer(int level, int lang) {
        return levelAt(level)["localizedAnswers"][static_cast<std::size_t>(lang)]["answer"];
    }

    // Writes the generated files first and `raw` last, so a `raw` entry with the same path
    // replaces the good file with broken bytes. A file that must be absent has to be removed from
    // its own table instead.
    void write(const fs::path& dir) const {
        // The stream is a temporary, closed at the end of its statement, so each file is complete
        // before the checker opens it.
        auto put = [&](const std::string& rel, const std::string& bytes) {
            fs::create_directories((dir / rel).parent_path());
            std::ofstream(dir / rel, std::ios::binary) << bytes;
        };
        // dump() throws on strings that are not valid UTF-8; bytes like that have to go in through
        // `raw`.
        put("Data/EpisodeLevelsList.json", episodeList.dump());
        put("Data/LocalizationInfo.json", languages.dump());
        put("Levels/Episode-1.json", episode.dump());
        for (const auto& [lang, table] : strings) {
            std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Resources>\n";
            // Tags and texts are inserted without XML escaping, so they must not contain an
            // ampersand, a less-than sign or a double quote unless the case wants broken XML.
            for (const auto& [tag, text] : table) xml += "  <string name=\"" + tag + "\" text=\"" + text + "\"/>\n";
            put("Localization/Xmls/strings-" + lang + ".xml", xml + "</Resources>\n");
        }
        for (const auto& p : pictures) {
            // A repeated picture keeps a file of its own; only the name its image is drawn from
            // changes.
            auto same = drawnAs.find(p);
            writePng(dir / (p + ".png"), same == drawnAs.end() ? p : same->second);
        }
        for (const auto& [rel, bytes] : raw) put(rel, bytes);
    }

    // Each picture gets an image of its own, drawn from its name, unless told to copy another.
    static void writePng(const fs::path& p, const std::string& imageOf) {
        fs::create_directories(p.parent_path());
        png_image image;
        // libpng's simplified API wants the structure zeroed, with the version set, before the
        // first call.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = 4;
        image.height = 4;
        image.format = PNG_FORMAT_RGBA;
        // 4 x 4 pixels of 4 bytes each. Blue and alpha keep the value 200; only red and green
        // carry the hash.
        std::vector<png_byte> pixels(4 * 4 * 4, 200);
        // Equal names give equal hashes within a run, so two files drawn from the same name hold
        // the same pixels. That is what the repeated-image cases rely on.
        std::size_t seed = std::hash<std::string>{}(imageOf);
        // One step is one pixel. The red shift runs 0, 4, ... 28 and then starts over at the ninth
        // pixel, so the red values cover the low 36 bits of the hash, and green takes 8 bits from
        // bit 40 up.
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = static_cast<png_byte>(seed >> (i % 32));
            pixels[i + 1] = static_cast<png_byte>(seed >> 40);
        }
        // ASSERT needs a function returning void and leaves only this one: after a failure the
        // test is marked failed but write() carries on.
        ASSERT_TRUE(png_image_write_to_file(&image, p.c_str(), 0, pixels.data(), 0, nullptr)) << p;
    }
};

// Gives each test a temporary folder of its own, empty at the start, and a single way from a
// Fixture to the checker's result.
class ContentCheck : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite, test and process id together keep tests that run in parallel processes out of
        // each other's folders.
        std::string name = std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(getpid());
        // Names of parameterized tests contain slashes, as in "Cases/BrokenContent", which would
        // otherwise turn into nested folders.
        for (auto& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        dir_ = fs::temp_directory_path() / ("ws_content_check_" + name);
        // Clears what an interrupted run with the same process id may have left. The folder itself
        // is created only by the first file written.
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes over what is there without clearing it, so a test that calls this repeatedly keeps
    // files from earlier calls unless the new fixture writes the same paths.
    Result check(const Fixture& f) {
        f.write(dir_);
        return checkContent(dir_);
    }

    // One line per problem, for failure messages and for searching all problems at once.
    static std::string all(const Result& r) {
        std::string s;
        for (const auto& p : r.problems) s += "  " + toString(p) + "\n";
        return s;
    }

    fs::path dir_;
};

// The baseline for the broken cases: each of them starts from this same fixture, so they show
// something only while it passes.
TEST_F(ContentCheck, ValidFixturePasses) {
    Result r = check(Fixture{});
    EXPECT_TRUE(r.ok()) << all(r);
    EXPECT_EQ(r.episodes, 1);
    EXPECT_EQ(r.levels, 2);
    EXPECT_EQ(r.languages, 2);
    // Two flags, and for each of two levels four pictures and a logo: 2 + 2 * 5 = 12.
    EXPECT_EQ(r.pictures, 12);
}

TEST_F(ContentCheck, MissingFolderIsAProblem) {
    // Nothing has been written here, so even the parent folder is absent.
    Result r = checkContent(dir_ / "nowhere");
    // Has to stop the test on failure, since problems[0] below needs at least one entry.
    ASSERT_FALSE(r.ok());
    EXPECT_NE(toString(r.problems[0]).find("does not exist"), std::string::npos);
}

struct BrokenCase {
    const char* name;
    // Changes the fixture in memory, before anything is written to disk.
    std::function<void(Fixture&)> breakIt;
    std::vector<std::string> expected;  // all of these appear in one problem's text
};

// Names the case instead of dumping its bytes in test listings.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenContent : public ContentCheck, public ::testing::WithParamInterface<BrokenCase> {};

// One single problem must contain all the expected parts; parts scattered over several problems do
// not count. Further problems are allowed, as one break can have several consequences.
TEST_P(BrokenContent, IsReportedWithItsPlace) {
    const BrokenCase& c = GetParam();
    Fixture f;
    c.breakIt(f);
    Result r = check(f);
    ASSERT_FALSE(r.ok()) << c.name;
    bool found = false;
    for (const auto& p : r.problems) {
        std::string text = toString(p);
        // Starts out true, so a case with an empty `expected` would be satisfied by whatever
        // problem comes first.
        bool match = true;
        for (const auto& e : c.expected) match = match && text.find(e) != std::string::npos;
        found = found || match;
    }
    EXPECT_TRUE(found) << "no problem mentions all expected parts; got:\n" << all(r);
}

// Must stay above the table: objects in one source file are initialized in order, and the cases
// copy these strings.
const std::string kEpisode = "Levels/Episode-1.json";
const std::string kSvStrings = "Localization/Xmls/strings-sv.xml";

// The expected texts show how a level is named: the number is its position and the word in
// brackets its defaultAnswer. With levelNumber changed to "3" the text still says level 2, and a
// second "APPLE" is reported as level 2 (APPLE). On length, four times BEAR is 16 letters against
// a limit of 14, while the row of Å counts as 15 letters although it takes 30 bytes. The lambdas
// index levels and languages from 0.
const BrokenCase kBrokenCases[] = {
    {"MissingPicture",
     [](Fixture& f) { f.pictures.erase("Pictures/Levels/bear_3"); },
     {kEpisode, "level 2 (BEAR)", "Pictures/Levels/bear_3", "is missing"}},
    {"PictureNotPng",
     [](Fixture& f) { f.raw["Pictures/Levels/apple_2.png"] = "GIF89a"; },
     {kEpisode, "level 1 (APPLE)", "apple_2", "does not decode as PNG"}},
    {"TruncatedPng",
     [](Fixture& f) { f.raw["Pictures/Levels/apple_logo.png"] = std::string("\x89PNG\r\n\x1a\n", 8); },
     {kEpisode, "level 1 (APPLE)", "logo", "does not decode as PNG"}},
    {"PicturePathWithExtension",
     [](Fixture& f) { f.levelAt(0)["allPictures"][0] = "Pictures/Levels/apple_1.png"; },
     {kEpisode, "level 1 (APPLE)", "without extension"}},
    {"ThreePictures",
     [](Fixture& f) { f.levelAt(1)["allPictures"].erase(3); },
     {kEpisode, "level 2 (BEAR)", "four pictures"}},
    {"SamePictureTwice",
     [](Fixture& f) { f.levelAt(1)["allPictures"][2] = "Pictures/Levels/bear_1"; },
     {kEpisode, "level 2 (BEAR)", "used twice"}},
    {"SameImageTwiceInALevel",
     [](Fixture& f) { f.drawnAs["Pictures/Levels/bear_4"] = "Pictures/Levels/bear_2"; },
     {kEpisode, "level 2 (BEAR)", "pictures 2 and 4 are the same image"}},
    {"SameImageTwiceInAnEpisode",
     [](Fixture& f) { f.drawnAs["Pictures/Levels/bear_3"] = "Pictures/Levels/apple_1"; },
     {kEpisode, "level 2 (BEAR)",
      "picture 3 \"Pictures/Levels/bear_3\" is the same image as picture 1 of level 1 (APPLE)", "once in an episode"}},
    {"BadEpisodeJson",
     [](Fixture& f) { f.raw[kEpisode] = R"({"episodeNumber": 1, "allLevels": [)"; },
     {kEpisode, "not valid JSON"}},
    {"BadEpisodeListJson",
     [](Fixture& f) { f.raw["Data/EpisodeLevelsList.json"] = "{episodes: []}"; },
     {"Data/EpisodeLevelsList.json", "not valid JSON"}},
    {"LowerCaseAnswer",
     [](Fixture& f) { f.answer(0, 1) = "äpple"; },
     {kEpisode, "level 1 (APPLE), language SV", "not upper case"}},
    {"SharpSIsNotUpperCase",
     [](Fixture& f) { f.answer(1, 1) = "STRAßE"; },
     {kEpisode, "level 2 (BEAR), language SV", "not upper case ('ß')"}},
    {"AnswerTooLong",
     [](Fixture& f) { f.answer(1, 0) = "BEARBEARBEARBEAR"; },
     {kEpisode, "level 2 (BEAR), language EN", "16 letters, more than 14"}},
    {"LengthCountsLettersNotBytes",
     [](Fixture& f) { f.answer(1, 1) = "ÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅ"; },
     {kEpisode, "language SV", "15 letters"}},
    {"AnswerWithSpace",
     [](Fixture& f) { f.answer(0, 0) = "ICE CREAM"; },
     {kEpisode, "level 1 (APPLE), language EN", "not a letter"}},
    {"AnswerWithDigit", [](Fixture& f) { f.answer(0, 1) = "R2D2"; }, {kEpisode, "language SV", "'2'", "not a letter"}},
    {"MissingLanguageAnswer",
     [](Fixture& f) { f.levelAt(0)["localizedAnswers"].erase(1); },
     {kEpisode, "level 1 (APPLE), language SV", "answer is missing"}},
    {"BadDefaultAnswer",
     [](Fixture& f) { f.levelAt(1)["defaultAnswer"] = "Bear"; },
     {kEpisode, "level 2", "defaultAnswer", "not upper case"}},
    {"DuplicateDefaultAnswer",
     [](Fixture& f) { f.levelAt(1)["defaultAnswer"] = "APPLE"; },
     {kEpisode, "level 2 (APPLE)", "already used by Levels/Episode-1.json level 1 (APPLE)"}},
    {"LevelNumberGap",
     [](Fixture& f) { f.levelAt(1)["levelNumber"] = "3"; },
     {kEpisode, "level 2 (BEAR)", "levelNumber must be \"2\"", "found \"3\""}},
    {"LevelNumberAsNumber",
     [](Fixture& f) { f.levelAt(0)["levelNumber"] = 1; },
     {kEpisode, "level 1 (APPLE)", "levelNumber must be \"1\""}},
    {"LevelsCountMismatch",
     [](Fixture& f) { f.episodeList["episodes"][0]["levelsCount"] = 3; },
     {kEpisode, "has 2 levels", "says 3"}},
    {"MissingEpisodeFile",
     [](Fixture& f) {
         // Only the list entry is added. write() generates a file for episode 1 alone, so the
         // second one does not exist.
         f.episodeList["episodes"].push_back({{"episodeNumber", 2}, {"episodeName", "Two"}, {"levelsCount", 20}});
     },
     {"Levels/Episode-2.json", "file is missing"}},
    {"MissingTag",
     [](Fixture& f) { f.strings["sv"].erase("txtPlay"); },
     {kSvStrings, "tag txtPlay, language SV", "is missing"}},
    {"MissingPlaceholder",
     [](Fixture& f) { f.strings["sv"]["txtReachLevel"] = "Nå nivå {level}!"; },
     {kSvStrings, "tag txtReachLevel, language SV", "{cLevel}"}},
    {"UnknownPlaceholder",
     [](Fixture& f) { f.strings["sv"]["txtPlay"] = "Spela {name}"; },
     {kSvStrings, "tag txtPlay", "{name}", "English does not have"}},
    {"MalformedXml",
     [](Fixture& f) { f.raw[kSvStrings] = "<Resources><string name=\"txtPlay\" text=\"Spela\">"; },
     {kSvStrings, "not well-formed XML"}},
    {"WrongXmlRoot",
     [](Fixture& f) { f.raw[kSvStrings] = "<Strings/>"; },
     {kSvStrings, "root element must be <Resources>"}},
    {"MissingStringTable", [](Fixture& f) { f.strings.erase("sv"); }, {kSvStrings, "file is missing"}},
    {"MissingFlag",
     [](Fixture& f) { f.pictures.erase("Pictures/Flags/SE"); },
     {"Data/LocalizationInfo.json", "language SV", "flag", "is missing"}},
    {"NoFont", [](Fixture& f) { f.raw.erase("Fonts/Test.ttf"); }, {"Fonts", "no font"}},
    {"NotAFont", [](Fixture& f) { f.raw["Fonts/Test.ttf"] = "<html>"; }, {"Fonts/Test.ttf", "not a TrueType"}},
    // Wrong shapes must be reported, not crash the check.
    {"PicturesNotAList",
     [](Fixture& f) { f.levelAt(0)["allPictures"] = 5; },
     {kEpisode, "level 1 (APPLE)", "allPictures"}},
    {"AnswersNotAList", [](Fixture& f) { f.levelAt(0)["localizedAnswers"] = "x"; }, {kEpisode, "localizedAnswers"}},
    {"LevelNotAnObject", [](Fixture& f) { f.levelAt(1) = json::array(); }, {kEpisode, "level 2", "must be an object"}},
    {"EpisodesNotAList",
     [](Fixture& f) {
         // The key stays but holds an object, which tells a wrong type apart from a missing entry.
         f.episodeList = {{"episodes", json::object()}};
     },
     {"Data/EpisodeLevelsList.json", "\"episodes\""}},
    {"LanguageListIsArray",
     [](Fixture& f) { f.languages = json::array(); },
     {"Data/LocalizationInfo.json", "\"languages\""}},
};

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenContent, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of SameImageTwiceInAnEpisode: the same repeat is accepted once it crosses into
// another episode.
TEST_F(ContentCheck, APictureMayReturnInALaterEpisode) {
    Fixture f;
    f.episodeList["episodes"].push_back({{"episodeNumber", 2}, {"episodeName", "Two"}, {"levelsCount", 1}});
    json second = {{"episodeNumber", 2}, {"episodeName", "Two"}, {"allLevels", {Fixture::level("1", "cat", "KATT")}}};
    // Goes in through `raw` because write() generates only the first episode's file.
    f.raw["Levels/Episode-2.json"] = second.dump();
    for (const char* suffix : {"_1", "_2", "_3", "_4", "_logo"})
        f.pictures.insert(std::string("Pictures/Levels/cat") + suffix);
    // The second picture of "cat" gets the image of episode 1's first picture, under a path of its
    // own.
    f.drawnAs["Pictures/Levels/cat_2"] = "Pictures/Levels/apple_1";
    Result r = check(f);
    EXPECT_TRUE(r.ok()) << all(r);
    EXPECT_EQ(r.episodes, 2);
}

// Expects U+00A0 before the marks tested here; a plain space, no space and the narrow U+202F are
// each reported.
TEST_F(ContentCheck, FrenchSetsHighPunctuationApartWithANoBreakSpace) {
    // The acceptable rows mark the limits of the rule: "?!" needs one space before the pair, not
    // one inside it, and the colon of a web address needs none. In the last row the colon is right
    // and only the semicolon is wrong, so one good mark must not hide a later bad one.
    struct Row {
        const char* text;
        const char* problem;  // nullptr: acceptable
    } rows[] = {
        {"Bravo\u00a0!", nullptr},
        {"Prêt\u202f?", "U+202F"},
        {"Quoi\u00a0?!", nullptr},
        {"Voir https://exemple.fr", nullptr},
        {"Bravo !", "plain space before '!'"},
        {"Bravo!", "needs a no-break space (U+00A0) before '!'"},
        {"Note\u00a0: ceci ; cela", "before ';'"},
    };
    // Each row adds French in full, with language entry, flag, answers and string table, so that
    // txtPlay is the only text that can be at fault. Every row writes the same paths, so nothing
    // from the row before survives.
    for (const auto& row : rows) {
        Fixture f;
        f.languages["languages"].push_back(
            {{"languageName", "Français"}, {"languageCode", "FR"}, {"flag", "Pictures/Flags/FR"}, {"available", true}});
        f.pictures.insert("Pictures/Flags/FR");
        // Both levels need a French answer, or the missing ones would be reported. They may share
        // "MOT": the acceptable rows pass with it, whereas a repeated defaultAnswer is an error.
        for (int i = 0; i < 2; ++i)
            f.levelAt(i)["localizedAnswers"].push_back({{"languageCode", "FR"}, {"answer", "MOT"}});
        // txtReachLevel keeps both placeholders and a proper no-break space, so it adds no problem
        // of its own.
        f.strings["fr"] = {{"txtPlay", row.text}, {"txtReachLevel", "Niveau {level}\u00a0! Tu es au niveau {cLevel}."}};
        Result r = check(f);
        std::string problems = all(r);
        if (!row.problem) {
            EXPECT_TRUE(r.ok()) << row.text << "\n" << problems;
        } else {
            // Searches the joined text of all problems, so the message and its place are looked up
            // separately.
            EXPECT_NE(problems.find(row.problem), std::string::npos) << row.text << "\n" << problems;
            EXPECT_NE(problems.find("tag txtPlay, language FR"), std::string::npos) << problems;
        }
    }
}

// Calls the rule directly, with no folder involved. That also allows "\xC3", a lead byte without
// its continuation, which the JSON fixture could not write out.
TEST(AnswerRules, LettersOnlyUpperCaseUpTo14CodePoints) {
    using ws::content_check::answerProblem;
    struct Row {
        const char* answer;
        const char* problem;  // nullptr: acceptable
    } rows[] = {
        {"WATER", nullptr},
        {"ÉTOILE", nullptr},
        {"ŒUF", nullptr},
        {"ÖVERRASKNING", nullptr},
        {"ÅÅÅÅÅÅÅÅÅÅÅÅÅÅ", nullptr},  // 14 letters, 28 bytes
        {"", "empty"},
        {"T-REX", "not a letter"},
        {"L'EAU", "not a letter"},
        {"Water", "upper case"},
        {"\xC3", "UTF-8"},
    };
    for (const auto& row : rows) {
        // Holds a text only when the answer is rejected. Dereferencing it in the message below is
        // fine because the message is built only when the expectation fails, that is, when there
        // is a text.
        auto why = answerProblem(row.answer);
        if (!row.problem)
            EXPECT_FALSE(why) << row.answer << ": " << *why;
        else
            EXPECT_TRUE(why && why->find(row.problem) != std::string::npos) << row.answer << ": " << why.value_or("ok");
    }
}

}  // namespace
