// Labels and pictures that follow the current language.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/resources.h"
#include "engine/assets/texture.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "localization/localization_manager.h"
#include "localization/localized_text.h"

namespace fs = std::filesystem;
using eng::ui::Image;
using eng::ui::Label;
using eng::ui::RichLabel;

namespace {

constexpr double kFrame = 0.005;  // finer than the 0.01 s refresh delay

// Each test gets its own throwaway content folder, but the resource root, the preferences and the
// language event are shared by the whole process, so SetUp and TearDown both put them into a known
// state.
class LocalizedTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::setEcho(false);
        // The process id and test name keep tests apart when several test processes run at the
        // same time.
        root_ = fs::temp_directory_path() / ("ws-loctext-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "Localization/Xmls");
        fs::create_directories(root_ / "LocalizedImages/ES");
        // Only the English table holds txtAmp, txtLines and txtChain, so tests using those tags
        // must run in English.
        write("en", R"(<Resources>
  <string name="txtPlay" text="Play"/>
  <string name="txtAmp" text="Salt &amp; pepper &lt;b&gt;hot&lt;/b&gt;"/>
  <string name="txtLines" text="one&#13;&#10;two&#13;three"/>
  <string name="txtReachLevel" text="Reach level {level}! You are on {cLevel}."/>
  <string name="txtChain" text="[A]"/>
</Resources>)");
        write("es", R"(<Resources>
  <string name="txtPlay" text="Jugar"/>
  <string name="txtReachLevel" text="Llega al nivel {level}. Vas en el {cLevel}."/>
</Resources>)");
        // The 2x2 size is the picture's mark: the picture test recognises it by its width.
        ASSERT_TRUE(eng::Texture::create(2, 2, eng::Color::white())
                        ->savePng((root_ / "LocalizedImages/ES/imgTitle.png").string()));
        eng::Resources::setRoot(root_.string());
        eng::KeyValueStore::prefs().deleteAll();
        // Stored before manager() can create the service, so a test starts in English unless it
        // switches.
        eng::KeyValueStore::prefs().setString("currentLangCode", "EN");
        // The event is static and outlives any engine, so handlers left by an earlier test would
        // still be called and counted.
        LocalizationManager::OnLanguageChangedEvent.clear();
    }
    // Runs while e_ is still alive; the fixture's members are destroyed only afterwards, when the
    // event is already empty.
    void TearDown() override {
        LocalizationManager::OnLanguageChangedEvent.clear();
        eng::KeyValueStore::prefs().deleteAll();
        eng::Resources::setRoot(WS_SOURCE_DIR "/content");
        fs::remove_all(root_);
    }
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    void write(const std::string& code, const std::string& xml) {
        std::ofstream(root_ / "Localization/Xmls" / ("strings-" + code + ".xml")) << xml;
    }

    // Creates the service on the first call and returns the same one afterwards. A test that never
    // calls it starts with no service in the scene.
    LocalizationManager* manager() {
        if (!loc_) loc_ = e_.createObject("Localization")->addComponent<LocalizationManager>();
        return loc_;
    }

    // A hidden object with the widget and component, ready to be shown.
    template <class Widget, class Comp>
    std::pair<Widget*, Comp*> make(const std::string& tag, const std::string& initial = "authored") {
        auto* o = e_.createObject("Widget");
        // Hidden before the components go on, so the tag is already set when the object is first
        // shown.
        o->setActive(false);
        auto* w = o->addComponent<Widget>();
        // Image has no setText; if constexpr drops the call for that instantiation, which would
        // otherwise not compile.
        if constexpr (!std::is_same_v<Widget, Image>) w->setText(initial);
        auto* c = o->addComponent<Comp>();
        c->txtTag = tag;
        return {w, c};
    }

    fs::path root_;
    eng::Engine e_;
    LocalizationManager* loc_ = nullptr;
};

TEST_F(LocalizedTextTest, LabelShownBeforeTheServiceExistsFillsAHundredthOfASecondLater) {
    auto [label, comp] = make<Label, LocalizedText>("txtPlay");
    comp->object()->setActive(true);
    EXPECT_EQ(label->text(), "authored");
    // The first step brings the clock to 0.005 s, the second to 0.010 s, where the refresh falls
    // due.
    e_.step(kFrame);
    EXPECT_EQ(label->text(), "authored") << "not before 0.01 s";
    e_.step(kFrame);
    EXPECT_EQ(label->text(), "Play");
}

TEST_F(LocalizedTextTest, LanguageChangeRefreshesShownLabelsAtOnceAndHiddenOnesWhenShown) {
    manager();
    auto [shown, shownComp] = make<Label, LocalizedText>("txtPlay");
    auto [hidden, hiddenComp] = make<Label, LocalizedText>("txtPlay");
    auto [rich, richComp] = make<RichLabel, RichLocalizedText>("txtPlay");
    shownComp->object()->setActive(true);
    richComp->object()->setActive(true);
    // Four frames, well past the delay, so both shown labels are filled before the language
    // changes.
    e_.advance(0.02, kFrame);
    ASSERT_EQ(shown->text(), "Play");

    manager()->SetLanguage("ES");
    // No frame runs between SetLanguage and these checks, so the refresh has to happen inside the
    // call.
    EXPECT_EQ(shown->text(), "Jugar");
    EXPECT_EQ(rich->text(), "Jugar");
    EXPECT_EQ(hidden->text(), "authored");

    // Showing the object starts its own delayed fill, which reads the language current by then;
    // two frames of 0.005 s cover the delay.
    hiddenComp->object()->setActive(true);
    e_.advance(0.01, kFrame);
    EXPECT_EQ(hidden->text(), "Jugar");

    // Hidden again: the next change passes it by.
    hiddenComp->object()->setActive(false);
    manager()->SetLanguage("EN");
    EXPECT_EQ(hidden->text(), "Jugar");
    EXPECT_EQ(shown->text(), "Play");
}

TEST_F(LocalizedTextTest, BlankTagNeverTouchesTheWidget) {
    manager();
    // Three spaces count as blank just like the empty string below. Both ways of filling are
    // tried: ten frames after showing, then a language change.
    auto [label, comp] = make<Label, LocalizedText>("   ");
    auto [rich, richComp] = make<RichLabel, RichLocalizedText>("");
    comp->object()->setActive(true);
    richComp->object()->setActive(true);
    e_.advance(0.05, kFrame);
    manager()->SetLanguage("ES");
    EXPECT_EQ(label->text(), "authored");
    EXPECT_EQ(rich->text(), "authored");
}

TEST_F(LocalizedTextTest, PlainLabelShowsTextsLiterallyAndRichLabelKeepsItsTags) {
    manager();
    auto [label, comp] = make<Label, LocalizedText>("txtAmp");
    auto [rich, richComp] = make<RichLabel, RichLocalizedText>("txtAmp");
    comp->object()->setActive(true);
    richComp->object()->setActive(true);
    e_.advance(0.02, kFrame);
    // The table's entities are decoded once, giving real angle brackets. Both widgets store the
    // same string; only the rich one reads the brackets as markup, which plainText() shows.
    EXPECT_EQ(label->text(), "Salt & pepper <b>hot</b>");
    EXPECT_EQ(rich->text(), "Salt & pepper <b>hot</b>");
    EXPECT_EQ(rich->plainText(), "Salt & pepper hot");

    // The entry holds a CR LF pair and a lone CR; each becomes a single line feed, so no blank
    // line appears after "one".
    LocalizationExtention::SetLocalizedTextForTag(label, "txtLines");
    EXPECT_EQ(label->text(), "one\ntwo\nthree");
}

TEST_F(LocalizedTextTest, MissingEntryKeepsOrEmptiesAsEachFillSays) {
    manager();
    auto* o = e_.createObject("Labels");
    auto* label = o->addComponent<Label>("plain before");
    auto* rich = e_.createObject("Rich")->addComponent<RichLabel>("rich before");
    // Even an empty list selects the overload with replacers, and for rich labels that decides
    // whether a missing entry keeps the old text.
    std::vector<SpecialTagReplacer> none;

    LocalizationExtention::SetLocalizedTextForTag(label, "txtMissing");
    EXPECT_EQ(label->text(), "plain before");
    LocalizationExtention::SetLocalizedTextForTag(label, "txtMissing", none);
    EXPECT_EQ(label->text(), "plain before");
    RichLabelLocalization::SetLocalizedTextForTag(rich, "txtMissing", none);
    EXPECT_EQ(rich->text(), "rich before");
    // The rich fill without replacers is the one that empties the widget; the three calls above
    // leave it alone.
    RichLabelLocalization::SetLocalizedTextForTag(rich, "txtMissing");
    EXPECT_EQ(rich->text(), "");
}

TEST_F(LocalizedTextTest, ReplacersFillPlaceholdersInTheCurrentLanguage) {
    manager();
    auto* labelObj = e_.createObject("Progress");
    auto* label = labelObj->addComponent<Label>();
    auto* richObj = e_.createObject("RichProgress");
    auto* rich = richObj->addComponent<RichLabel>();
    // The placeholders are spelled the same in both tables, so one list serves both languages.
    const std::vector<SpecialTagReplacer> values{{"{level}", "20"}, {"{cLevel}", "13"}};

    LocalizationExtention::SetLocalizedTextForTag(labelObj, "txtReachLevel", values);
    EXPECT_EQ(label->text(), "Reach level 20! You are on 13.");
    manager()->SetLanguage("ES");
    RichLabelLocalization::SetRichLocalizedTextForTag(richObj, "txtReachLevel", values);
    EXPECT_EQ(rich->text(), "Llega al nivel 20. Vas en el 13.");

    manager()->SetLanguage("EN");
    // Replacers run in list order, each on the result of the one before: "[A]" becomes "[B]", then
    // "final". Matching against the original text only would stop at "[B]".
    LocalizationExtention::SetLocalizedTextForTag(label, "txtChain", {{"[A]", "[B]"}, {"[B]", "final"}});
    EXPECT_EQ(label->text(), "final");
}

TEST_F(LocalizedTextTest, SetTagRefreshesAtOnceOnlyWhereAComponentIs) {
    manager();
    auto [label, comp] = make<Label, LocalizedText>("txtPlay");
    // The object is still hidden and no frame has run, so the new text can only come from SetTag
    // itself. Without replacers the placeholders stay visible.
    LocalizationExtention::SetTag(comp->object(), "txtReachLevel");
    EXPECT_EQ(comp->txtTag, "txtReachLevel");
    EXPECT_EQ(label->text(), "Reach level {level}! You are on {cLevel}.");

    auto* bare = e_.createObject("Bare")->addComponent<Label>("bare");
    LocalizationExtention::SetTag(bare, "txtPlay");
    EXPECT_EQ(bare->text(), "bare");
    // A null object has to be accepted quietly; the cast gives the null its pointer type.
    LocalizationExtention::SetTag(static_cast<eng::Object*>(nullptr), "txtPlay");

    auto [rich, richComp] = make<RichLabel, RichLocalizedText>("");
    RichLabelLocalization::SetTag(rich, "txtPlay");
    EXPECT_EQ(rich->text(), "Play");
}

TEST_F(LocalizedTextTest, PictureTakesTheLanguageSpriteOrStaysAsItWas) {
    manager();
    auto [image, comp] = make<Image, LocalizedImage>("imgTitle");
    // 4x4, against 2x2 for the Spanish file, so the width tells which picture is shown.
    auto authored = eng::Sprite::whole(eng::Texture::create(4, 4));
    image->setSprite(authored);
    comp->object()->setActive(true);
    e_.advance(0.02, kFrame);
    EXPECT_EQ(image->sprite(), authored) << "no English picture: unchanged";

    manager()->SetLanguage("es");  // the folder is the upper-case code
    ASSERT_TRUE(image->sprite());
    EXPECT_NE(image->sprite(), authored);
    EXPECT_EQ(image->sprite()->texture->width(), 2);

    auto spanish = image->sprite();
    // There is no SV picture, so the last one shown stays; the widget does not go back to the
    // authored sprite.
    manager()->SetLanguage("SV");
    EXPECT_EQ(image->sprite(), spanish);
}

TEST_F(LocalizedTextTest, DisabledComponentsLeaveTheNotification) {
    manager();
    auto [label, comp] = make<Label, LocalizedText>("txtPlay");
    auto [image, imageComp] = make<Image, LocalizedImage>("imgTitle");
    // Taken while both objects are hidden, so the count covers only handlers that were there
    // before them.
    size_t before = LocalizationManager::OnLanguageChangedEvent.count();
    comp->object()->setActive(true);
    imageComp->object()->setActive(true);
    EXPECT_EQ(LocalizationManager::OnLanguageChangedEvent.count(), before + 2);
    comp->object()->setActive(false);
    // One component leaves by being hidden, the other by being destroyed; a frame passes before
    // the count so that the destruction can finish.
    eng::destroy(imageComp->object());
    e_.stepFrames(1);
    EXPECT_EQ(LocalizationManager::OnLanguageChangedEvent.count(), before);
}

}  // namespace
