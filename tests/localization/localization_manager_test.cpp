// String tables, language choice at start-up, language switches and placeholders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/key_value_store.h"
#include "localization/device_language.h"
#include "localization/localization_manager.h"

namespace fs = std::filesystem;

namespace {

// Sets the locale variables for one test and puts the old values back.
class ScopedLocale {
public:
    // Only LANG set.
    explicit ScopedLocale(const char* lang) : ScopedLocale(std::map<std::string, std::string>{{"LANG", lang}}) {}
    // A variable that is missing from the map is unset and not left alone, so the locale of the
    // machine cannot influence the result.
    explicit ScopedLocale(const std::map<std::string, std::string>& values) {
        for (const char* v : kVars) {
            const char* old = std::getenv(v);
            // Copied into a string before the change, because setenv may invalidate the pointer
            // that getenv returned. The empty optional records that the variable was not set,
            // which is different from being set to an empty string.
            saved_[v] = old ? std::optional<std::string>(old) : std::nullopt;
            auto it = values.find(v);
            if (it != values.end()) {
                setenv(v, it->second.c_str(), 1);
            } else {
                unsetenv(v);
            }
        }
    }
    // A copy would restore the same variables a second time, possibly in the middle of another
    // test.
    ScopedLocale(const ScopedLocale&) = delete;
    ~ScopedLocale() {
        // Both branches are cast to void because setenv and unsetenv are called just for their
        // effect. Variables that were unset before are unset again.
        for (auto& [k, v] : saved_) v ? (void)setenv(k.c_str(), v->c_str(), 1) : (void)unsetenv(k.c_str());
    }

private:
    // These three are saved and cleared even when a test sets just LANG, because the other two
    // take precedence over it.
    static constexpr const char* kVars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::map<std::string, std::optional<std::string>> saved_;
};

// Nearly every entry here backs a row of the lookup test: duplicates, tags that differ in case, a
// missing text, a missing name, a foreign element, a nested entry and an escaped character. The
// order of the duplicates matters, since the first one counts.
const char* kEnglish = R"(<?xml version="1.0" encoding="utf-8"?>
<Resources>
  <string name="txtPlay" text="Play"/>
  <string name="txtLevel" text="Level"/>
  <string name="txtLevel" text="Second level entry"/>
  <string name="TXTCASE" text="upper"/>
  <string name="txtNoText"/>
  <string name="txtNoText" text="later entry with text"/>
  <string text="entry without a name"/>
  <label name="txtNotAString" text="ignored"/>
  <group>
    <string name="txtNested" text="Nested entry"/>
  </group>
  <string name="txtAmp" text="Tom &amp; Jerry"/>
  <string name="txtReachLevel" text="Reach level {level}, you are on {cLevel}"/>
</Resources>
)";

// Has just two tags, with texts that differ from the English ones, so a lookup shows which table
// is loaded.
const char* kSpanish = R"(<?xml version="1.0" encoding="utf-8"?>
<Resources>
  <string name="txtPlay" text="Jugar"/>
  <string name="txtLevel" text="Nivel"/>
</Resources>
)";

class LocalizationTest : public ::testing::Test {
protected:
    // The folder name combines process id and test name, so tests that run in parallel do not
    // share tables. Parameterised test names contain a slash, which makes the root a folder inside
    // a folder; create_directories makes both levels.
    void SetUp() override {
        eng::Log::setEcho(false);
        root_ = fs::temp_directory_path() / ("ws-loc-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "Localization/Xmls");
        writeTable("en", kEnglish);
        writeTable("es", kSpanish);
        eng::Resources::setRoot(root_.string());
        eng::KeyValueStore::prefs().deleteAll();
        // The event is static, and a subscriber left from an earlier test would refer to variables
        // that no longer exist.
        LocalizationManager::OnLanguageChangedEvent.clear();
    }
    void TearDown() override {
        LocalizationManager::OnLanguageChangedEvent.clear();
        eng::KeyValueStore::prefs().deleteAll();
        eng::Resources::setRoot(WS_SOURCE_DIR "/content");
        fs::remove_all(root_);
    }

    // Opening the stream empties an existing file, so a test can replace a table that SetUp has
    // written.
    void writeTable(const std::string& code, const std::string& text) {
        std::ofstream(root_ / "Localization/Xmls" / ("strings-" + code + ".xml")) << text;
    }
    void removeTable(const std::string& code) {
        fs::remove(root_ / "Localization/Xmls" / ("strings-" + code + ".xml"));
    }

    // The language is chosen while the component starts, so the locale, the tables and any stored
    // code must be in place before this call.
    LocalizationManager* create() { return e_.createObject("Localization")->addComponent<LocalizationManager>(); }

    fs::path root_;
    eng::Engine e_;
};

// An expected value of nullopt means that the lookup gives no text at all, which is not the same
// as an empty text.
struct LookupCase {
    const char* tag;
    std::optional<std::string> expected;
    const char* why;
};

TEST_F(LocalizationTest, LookupFollowsFirstMatchAndExactTags) {
    ScopedLocale locale("en_GB.UTF-8");
    auto* loc = create();
    const LookupCase cases[] = {
        {"txtPlay", "Play", "plain entry"},
        {"txtLevel", "Level", "a duplicated tag gives the first entry"},
        {"txtlevel", std::nullopt, "tags are case-sensitive"},
        {"TXTLEVEL", std::nullopt, "tags are case-sensitive"},
        {"txtCase", std::nullopt, "an entry differing only in case does not match"},
        {"TXTCASE", "upper", "exact case matches"},
        {"txtMissing", std::nullopt, "a tag without an entry gives nothing"},
        {"txtNoText", std::nullopt, "the first entry has no text, so there is none (a later one does not count)"},
        {"", std::nullopt, "an entry without a name never matches"},
        {"txtNotAString", std::nullopt, "only string elements are entries"},
        {"txtNested", "Nested entry", "string elements anywhere below the root count"},
        {"txtAmp", "Tom & Jerry", "texts come decoded"},
    };
    // The tag and the reason are added to the message, because several rows expect the same
    // result.
    for (const auto& c : cases) EXPECT_EQ(loc->GetLocalizedTextForTag(c.tag), c.expected) << c.tag << ": " << c.why;
}

TEST_F(LocalizationTest, FirstRunTakesTheDeviceLanguageWithoutStoringOrNotifying) {
    ScopedLocale locale("es_ES.UTF-8");
    int notified = 0;
    // Subscribed before the manager exists, so a notification sent during its start would be
    // counted.
    LocalizationManager::OnLanguageChangedEvent.add([&](std::string) { ++notified; });
    auto* loc = create();
    EXPECT_EQ(loc->getCurrentLanguageCode(), "ES");
    EXPECT_EQ(loc->GetLocalizedTextForTag("txtPlay"), "Jugar");
    // As nothing is stored, the device is asked again at the next start, and a changed device
    // language takes effect.
    EXPECT_FALSE(eng::KeyValueStore::prefs().hasKey("currentLangCode"));
    EXPECT_EQ(notified, 0);
}

// At start-up the code itself falls back to EN. This differs from SetLanguage, which keeps a code
// without a table and takes just the English texts.
TEST_F(LocalizationTest, DeviceLanguageWithoutATableGivesEnglish) {
    ScopedLocale locale("pt_BR.UTF-8");
    auto* loc = create();
    EXPECT_EQ(loc->getCurrentLanguageCode(), "EN");
    EXPECT_EQ(loc->GetLocalizedTextForTag("txtPlay"), "Play");
}

TEST_F(LocalizationTest, StoredLanguageWinsOverTheDeviceAfterARestart) {
    // Placeholder
    ScopedLocale locale("de_DE.UTF-8");
    {
        // The device says German, which has no table here and would give English, so ES after the
        // restart can only come from the stored code.
        auto* first = create();
        first->SetLanguage("ES");
        eng::destroy(first->object());
        // The old manager has to be gone before a new one is created in the same engine.
        e_.stepFrames(1);
    }
    auto* loc = create();
    EXPECT_EQ(loc->getCurrentLanguageCode(), "ES");
    EXPECT_EQ(loc->GetLocalizedTextForTag("txtLevel"), "Nivel");
}

TEST_F(LocalizationTest, CodeWithoutATableSwitchesToEnglishTextsButKeepsTheCode) {
    ScopedLocale locale("es_ES");
    auto* loc = create();
    // Starting from Spanish texts matters: "Play" afterwards proves that the English table was
    // loaded and not that the old one was simply kept.
    ASSERT_EQ(loc->GetLocalizedTextForTag("txtPlay"), "Jugar");
    std::vector<std::string> codes;
    LocalizationManager::OnLanguageChangedEvent.add([&](std::string c) { codes.push_back(c); });
    eng::LogCapture log;
    loc->SetLanguage("pt");
    EXPECT_EQ(loc->GetLocalizedTextForTag("txtPlay"), "Play");
    EXPECT_EQ(loc->getCurrentLanguageCode(), "pt");
    // The code is stored as passed, although the texts on screen are English.
    EXPECT_EQ(eng::KeyValueStore::prefs().getString("currentLangCode"), "pt");
    EXPECT_EQ(codes, std::vector<std::string>{"pt"});
    EXPECT_EQ(log.lines().size(), 0u) << "falling back to English is silent";
}

// "Es" is lowered to "es" for the file name alone; the code that callers read back stays
// unchanged.
TEST_F(LocalizationTest, TableFileNameIsTheLowerCaseCode) {
    ScopedLocale locale("en");
    auto* loc = create();
    loc->SetLanguage("Es");
    EXPECT_EQ(loc->GetLocalizedTextForTag("txtPlay"), "Jugar");
    EXPECT_EQ(loc->getCurrentLanguageCode(), "Es") << "the code is kept exactly as passed";
}

TEST_F(LocalizationTest, SubscribersSeeTheNewTableAndSameCodeStillNotifies) {
    ScopedLocale locale("en_US");
    auto* loc = create();
    std::vector<std::string> seen;
    // Reads the text and the code inside the callback, so the entry shows what a subscriber sees
    // at that moment. Both must already belong to the new language when the event is sent.
    LocalizationManager::OnLanguageChangedEvent.add([&](std::string code) {
        seen.push_back(code + ":" + loc->GetLocalizedTextForTag("txtPlay").value_or("-") + ":" +
                       loc->getCurrentLanguageCode());
    });
    loc->SetLanguage("ES");
    // Same code again: stores and notifies again.
    eng::KeyValueStore::prefs().deleteKey("currentLangCode");
    loc->SetLanguage("ES");
    EXPECT_EQ(seen, (std::vector<std::string>{"ES:Jugar:ES", "ES:Jugar:ES"}));
    EXPECT_EQ(eng::KeyValueStore::prefs().getString("currentLangCode"), "ES");
}

// A null pointer removes the table, while an empty string leaves a file without content; these are
// two different failures.
struct BrokenCase {
    const char* name;
    const char* english;  // nullptr: no English table
    const char* spanish;  // nullptr: no Spanish table
    const char* errorFragment;
};

// SetUp of the base fixture has already written two good tables, and the test body then replaces
// or removes them for its case.
class BrokenTableTest : public LocalizationTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenTableTest, LogsAnErrorAndGivesEmptyTexts) {
    const BrokenCase& c = GetParam();
    c.english ? writeTable("en", c.english) : removeTable("en");
    c.spanish ? writeTable("es", c.spanish) : removeTable("es");
    ScopedLocale locale("es_ES");
    // Capturing starts before the manager is created, since the error is logged while the first
    // table loads.
    eng::LogCapture log;
    auto* loc = create();
    EXPECT_EQ(loc->getCurrentLanguageCode(), "ES");
    // A Spanish table that exists but is broken is not replaced by the English texts: the lookup
    // gives nothing and the table stays empty, though "Play" would have been available.
    EXPECT_EQ(loc->GetLocalizedTextForTag("txtPlay"), std::nullopt);
    EXPECT_EQ(loc->entryCount(), 0u);
    EXPECT_TRUE(log.contains(eng::LogLevel::Error, c.errorFragment)) << c.name;
    // Switching on still works and does not crash.
    loc->SetLanguage("SV");
    EXPECT_EQ(loc->getCurrentLanguageCode(), "SV");
}

// The cases are an unclosed string element, no table at all, a wrong root element and an empty
// file. The last argument takes each test's name from its case, and GoogleTest needs such names to
// be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Tables, BrokenTableTest,
                         ::testing::Values(BrokenCase{"malformed", kEnglish,
                                                      "<Resources><string name=\"txtPlay\" text=\"Jugar\"></Resources>",
                                                      "strings-es' could not be read"},
                                           BrokenCase{"missingEnglish", nullptr, nullptr, "English string table"},
                                           BrokenCase{"wrongRoot", kEnglish,
                                                      "<Strings><string name=\"txtPlay\" text=\"Jugar\"/></Strings>",
                                                      "instead of 'Resources'"},
                                           BrokenCase{"emptyFile", kEnglish, "", "strings-es' could not be read"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalizationTest, LocalizedImageComesFromTheUpperCaseFolderAndMissingIsSilent) {
    ScopedLocale locale("en");
    auto* loc = create();
    eng::LogCapture log;
    // The fixture folder holds no images, so the result is null, and unlike a broken table this
    // leaves no line in the log.
    EXPECT_EQ(loc->GetLocalizedImageForTag("imgTitle"), nullptr);
    EXPECT_EQ(log.lines().size(), 0u);
}

// --- device language ---

struct LocaleCase {
    // Variables that are not listed count as unset, so the row with an empty map describes a
    // device without any locale.
    std::map<std::string, std::string> env;
    const char* languageName;
    const char* code;
};

// LC_ALL comes before LC_MESSAGES, which comes before LANG, and an empty value is passed over as
// if it were unset. Name and code are separate steps: Portuguese is recognised by name but has no
// code of its own and gives EN.
TEST(DeviceLanguage, EnvironmentMapsToLanguageNameAndCode) {
    const LocaleCase cases[] = {
        {{{"LANG", "de_DE.UTF-8"}}, "German", "DE"},
        {{{"LANG", "fr_CA.UTF-8"}}, "French", "FR"},
        {{{"LANG", "it_IT"}}, "Italian", "IT"},
        {{{"LANG", "es_ES@euro"}}, "Spanish", "ES"},
        {{{"LANG", "sv_SE.UTF-8"}}, "Swedish", "SV"},
        {{{"LANG", "en_US.UTF-8"}}, "English", "EN"},
        {{{"LANG", "pt_BR.UTF-8"}}, "Portuguese", "EN"},
        {{{"LANG", "SV"}}, "Swedish", "SV"},
        {{{"LANG", "de-AT"}}, "German", "DE"},
        {{{"LANG", "C.UTF-8"}}, "Unknown", "EN"},
        {{{"LANG", "POSIX"}}, "Unknown", "EN"},
        {{}, "Unknown", "EN"},
        {{{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "es_ES"}}, "French", "FR"},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "de_DE"}, {"LANG", "es_ES"}}, "German", "DE"},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "es_ES"}}, "Spanish", "ES"},
    };
    for (const auto& c : cases) {
        // Lives for one round of the loop, so each row starts from the variables as they were
        // before the test.
        ScopedLocale locale(c.env);
        std::string where = "locale '" + DeviceLocale() + "'";
        EXPECT_EQ(DeviceLanguageName(), c.languageName) << where;
        EXPECT_EQ(LanguageCodeForLanguageName(DeviceLanguageName()), c.code) << where;
    }
}

// A name matches when it contains the language name in exact case, so "SwissGerman" gives DE.
// "EnglishFrench" contains two of them and the earlier test wins; without a match the result is
// EN.
TEST(DeviceLanguage, NameTestsFollowTheTableOrder) {
    EXPECT_EQ(LanguageCodeForLanguageName("SwissGerman"), "DE");
    EXPECT_EQ(LanguageCodeForLanguageName("EnglishFrench"), "EN") << "English is tested first";
    EXPECT_EQ(LanguageCodeForLanguageName("english"), "EN") << "no match is English too";
    EXPECT_EQ(LanguageCodeForLanguageName("Chinese"), "EN");
}

// --- placeholders ---

struct ReplaceCase {
    // The replacers are a list and not a map because their order changes the result.
    const char* text;
    std::vector<SpecialTagReplacer> replacers;
    const char* expected;
};

// Each replacer makes one pass over the result of the one before. "A" becomes "B" and then
// "final", while "B" with A to B followed by B to A ends as "A". Inserted text is not searched
// again by the same replacer, so "aaa" grows to six letters and stops. Tags match in exact case,
// and an empty tag is skipped.
TEST(SpecialTags, ReplacedInListOrder) {
    const ReplaceCase cases[] = {
        {"Reach level {level}, you are on {cLevel}",
         {{"{level}", "12"}, {"{cLevel}", "7"}},
         "Reach level 12, you are on 7"},
        {"{n} and {n}", {{"{n}", "x"}}, "x and x"},
        {"A", {{"A", "B"}, {"B", "final"}}, "final"},
        {"B", {{"A", "B"}, {"B", "A"}}, "A"},
        {"{Level}", {{"{level}", "1"}}, "{Level}"},
        {"no markers", {{"{level}", "1"}}, "no markers"},
        {"aaa", {{"a", "aa"}}, "aaaaaa"},
        {"keep", {{"", "never"}}, "keep"},
        {"", {{"{level}", "1"}}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ApplySpecialTags(c.text, c.replacers), c.expected) << c.text;
}

// --- shipped content ---

TEST(ShippedContent, EveryListedLanguageHasAWellFormedTableWithTheTagsCodeAsksFor) {
    // Set explicitly, so the test does not depend on what ran before it.
    eng::Resources::setRoot(WS_SOURCE_DIR "/content");
    auto info = LocalizationInfo::Load();
    ASSERT_TRUE(info);
    ASSERT_EQ(info->LanguageList.size(), 6u);
    eng::Engine e;
    eng::KeyValueStore::prefs().deleteAll();
    auto* loc = e.createObject("Localization")->addComponent<LocalizationManager>();
    for (const auto& lang : info->LanguageList) {
        SCOPED_TRACE(lang.LangaugeCode);
        EXPECT_TRUE(lang.isAvailable);
        EXPECT_FALSE(lang.LanguageName.empty());
        EXPECT_TRUE(lang.imgFlag) << lang.flagPath;
        // A new capture for each language, so an error is reported under the language that caused
        // it.
        eng::LogCapture log;
        loc->SetLanguage(lang.LangaugeCode);
        EXPECT_EQ(log.count(eng::LogLevel::Error), 0u);
        std::string lower = lang.LangaugeCode;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Looks for the file directly, because falling back to English is silent and the text
        // lookups below would succeed with the English table too.
        EXPECT_FALSE(eng::Resources::find("Localization/Xmls/strings-" + lower, {".xml"}).empty())
            << "own table, not the English fallback";
        for (const char* tag : {"txtEpisode", "txtLevel", "txtReachLevel"})
            EXPECT_TRUE(loc->GetLocalizedTextForTag(tag)) << tag;
    }
    // SetLanguage has stored the last code of the list, which a later test would otherwise find as
    // its start language.
    eng::KeyValueStore::prefs().deleteAll();
}

}  // namespace
