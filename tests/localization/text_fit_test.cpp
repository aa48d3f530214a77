// Every string of every table fits the label that shows it: the assembled game scene is built,
// and each label that carries a string-table tag is laid out with the game's font in its own box,
// once per language, the way the label draws it (wrapping and best fit included).
#include <gtest/gtest.h>
#include <unistd.h>
#include <pugixml.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/scene.h"
#include "engine/assets/resources.h"
#include "engine/core/engine.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/text.h"
#include "engine/ui/text_layout.h"
#include "localization/localized_text.h"
#include "platform/ads.h"

namespace {

namespace fs = std::filesystem;

const char* const kLanguages[] = {"en", "es", "fr", "it", "de", "sv"};

std::map<std::string, std::string> readTable(const std::string& code) {
    std::map<std::string, std::string> texts;
    pugi::xml_document doc;
    fs::path file = fs::path(eng::Resources::root()) / "Localization/Xmls" / ("strings-" + code + ".xml");
    if (!doc.load_file(file.c_str())) return texts;
    for (pugi::xml_node n : doc.child("Resources").children("string"))
        texts.emplace(n.attribute("name").value(), n.attribute("text").value());
    return texts;
}

void eachObject(const eng::Object& o, const std::function<void(const eng::Object&)>& fn) {
    fn(o);
    for (auto& c : o.children())
        if (!c->destroyed()) eachObject(*c, fn);
}

class TextFit : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ws_text_fit_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        eng::KeyValueStore::open(dir.string());
        ws::app::registerGame();
    }
    void TearDown() override {
        engine.quit();
        eng::KeyValueStore::close();
        fs::remove_all(dir);
    }
    fs::path dir;
    eng::Engine engine;
};

TEST_F(TextFit, EveryTaggedLabelHoldsItsTextInEveryLanguage) {
    ws::app::Options options;
    options.headless = true;
    options.dataDir = dir.string();
    ASSERT_TRUE(ws::app::gameHooks().buildScene);
    ASSERT_TRUE(ws::app::gameHooks().buildScene(engine, options));
    ASSERT_TRUE(ws::app::gameHooks().completeScene && ws::app::gameHooks().completeScene());
    // The house ads are built when shown: their panel and a banner strip as wide as the screen.
    ASSERT_TRUE(eng::ui::instantiateLayout("Prefabs/UIScreens/HouseAd", platform::ads::SdkObject()));
    eng::Object* strip = eng::ui::instantiateLayout("Prefabs/Items/HouseAdBanner", platform::ads::SdkObject());
    ASSERT_TRUE(strip);
    strip->rect.sizeDelta.y =
        static_cast<float>(platform::ads::AdSize::GetCurrentOrientationAnchoredAdaptiveBannerAdSizeWithWidth(
                               platform::ads::AdSize::FullWidth)
                               .Height);

    std::map<std::string, std::map<std::string, std::string>> tables;
    for (const char* code : kLanguages) {
        tables[code] = readTable(code);
        ASSERT_FALSE(tables[code].empty()) << code;
    }

    int labels = 0;
    std::vector<std::string> problems;
    for (auto& root : engine.roots()) {
        eachObject(*root, [&](const eng::Object& o) {
            auto* tagged = o.getComponent<LocalizedText>();
            auto* label = o.getComponent<eng::ui::Label>();
            if (!tagged || !label || tagged->txtTag.find_first_not_of(' ') == std::string::npos) return;
            ++labels;
            const eng::Vec2 box = eng::ui::rectSize(o);
            const std::string before = label->text();
            for (const char* code : kLanguages) {
                auto it = tables[code].find(tagged->txtTag);
                if (it == tables[code].end()) continue;  // a missing tag is the validator's to report
                label->setText(it->second);
                // In design units: one pixel per unit, the font at its design size. A best-fit label
                // may shrink a long text a little; shrunk by more than a tenth it no longer reads
                // at the size the other languages have.
                const eng::ui::TextBlock& b = label->layout(1.f, box);
                const bool overflows = b.width > box.x + 0.5f || b.height > box.y + 0.5f;
                const bool shrunk = b.px < 0.9f * label->fontSize();
                if (overflows || shrunk)
                    problems.push_back(o.path() + " (" + tagged->txtTag + ", " + code + "): \"" + it->second + "\" " +
                                       (overflows ? "needs " + std::to_string(static_cast<int>(b.width)) + "x" +
                                                        std::to_string(static_cast<int>(b.height)) + " in a box of " +
                                                        std::to_string(static_cast<int>(box.x)) + "x" +
                                                        std::to_string(static_cast<int>(box.y))
                                                  : "fits only at size " + std::to_string(b.px) + " of " +
                                                        std::to_string(static_cast<int>(label->fontSize()))));
            }
            label->setText(before);
        });
    }
    // Texts the code fills itself, in the labels that show them, with their widest values.
    struct Filled {
        const char* path;
        const char* tag;
        std::vector<std::pair<std::string, std::string>> values;
    } filled[] = {
        {"Canvas/LevelComplete/Card/Progress/txtLevelProgress",
         "txtReachLevel",
         {{"{level}", "20"}, {"{cLevel}", "20"}}},
        // The hint questions name the price in the longest coin word of the six ("monedas").
        {"Canvas/RevealCharacterPopup/Panel/txtMessage",
         "txtRevealLetterQuestion",
         {{"{price}", "<color=#EEDC33>1000 monedas</color>"}}},
        {"Canvas/RemoveLettersPopup/Panel/txtMessage",
         "txtRemoveLettersQuestion",
         {{"{price}", "<color=#EEDC33>1000 monedas</color>"}}},
        {"Canvas/GetMoreCoins/Panel/Watch/txtWatchVideo", "txtWatchVideo", {{"{coins}", "100"}}},
        {"HouseAds/HouseAd/Countdown", "txtHouseAdRewardIn", {{"{seconds}", "30"}}},
        {"HouseAds/HouseAd/Countdown", "txtHouseAdRewardEarned", {}},
        {"HouseAds/HouseAd/Body/Line", "txtHouseAdWatchToEnd", {}},
        {"HouseAds/Banner/Text", "txtHouseAdBannerTest", {}},
    };
    for (const Filled& f : filled) {
        eng::Object* o = engine.findPath(f.path);
        ASSERT_TRUE(o) << f.path;
        auto* label = o->getComponent<eng::ui::TextGraphic>();  // a plain or a rich-text label
        ASSERT_TRUE(label) << f.path;
        const eng::Vec2 box = eng::ui::rectSize(*o);
        const std::string before = label->text();
        for (const char* code : kLanguages) {
            std::string text = tables[code][f.tag];
            for (const auto& [from, to] : f.values)
                for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
            label->setText(text);
            const eng::ui::TextBlock& b = label->layout(1.f, box);
            if (b.width > box.x + 0.5f || b.height > box.y + 0.5f || b.px < 0.9f * label->fontSize())
                problems.push_back(std::string(f.path) + " (" + f.tag + ", " + code + "): \"" + text +
                                   "\" fits only at size " + std::to_string(b.px) + " of " +
                                   std::to_string(static_cast<int>(label->fontSize())));
        }
        label->setText(before);
    }
    EXPECT_GT(labels, 10) << "the scene should carry tagged labels";
    std::string all;
    for (auto& p : problems) all += "  " + p + "\n";
    EXPECT_TRUE(problems.empty()) << problems.size() << " texts do not fit:\n" << all;
}

// French sets ! ? : ; apart with a no-break space; wrapping must keep the mark with its word.
TEST(FrenchPunctuation, TheNoBreakSpaceKeepsTheMarkWithItsWord) {
    eng::ui::TextLayoutParams p;
    p.px = 40;
    p.wrap = true;
    const float word = eng::ui::Fonts::measure(p.font, 40, 0, "Tu aimes Wordsight").x;
    ASSERT_GT(word, 0) << "the game's font did not load";
    p.maxWidth = word + 4;  // room for the words, not for the mark after them
    for (const char* text : {"Tu aimes Wordsight\u00a0?", "Tu aimes Wordsight\u00a0!"}) {
        eng::ui::TextBlock b = eng::ui::layoutText({eng::ui::TextRun{text}}, p);
        ASSERT_FALSE(b.pieces.empty());
        for (const auto& piece : b.pieces)
            EXPECT_EQ(piece.text.find_first_of("?!") != std::string::npos,
                      piece.text.find("Wordsight") != std::string::npos)
                << "\"" << piece.text << "\" in \"" << text << "\"";
    }
    // With a plain space the same width does break before the mark: the test can tell.
    eng::ui::TextBlock plain = eng::ui::layoutText({eng::ui::TextRun{"Tu aimes Wordsight ?"}}, p);
    ASSERT_GE(plain.pieces.size(), 2u);
    EXPECT_NE(plain.pieces.front().y, plain.pieces.back().y);
}

}  // namespace
