/*
 * Checks how assets are found, decoded, cached and refused, against a small content tree written
 * to a temporary directory for each fixture test. The set-up fills the tree with good and
 * deliberately damaged files and then points the process-wide content root at it; the tear-down
 * puts the old root back before deleting the tree. Loads go by a path relative to that root,
 * usually without an extension, and failures are observed as an empty result together with a
 * captured warning. The cache tests depend on who still holds a pointer when `unloadUnused` runs,
 * so the lifetimes of their local variables are part of what they check.
 */
#include "engine/assets/resources.h"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "tests/support/wav.h"

namespace fs = std::filesystem;
using eng::Resources;

namespace {

void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the next line runs. An existing file is replaced.
    std::ofstream(p, std::ios::binary) << bytes;
}

using wstest::wav;

// Redirects global state (log echo, content root, registered templates), so whatever a test adds
// there has to be undone in `TearDown`.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::setEcho(false);
        oldRoot = Resources::root();
        std::string tmpl = (fs::temp_directory_path() / "ws-res-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        writeFile(root / "Data/good.json", R"({"episodeNumber": 3, "name": "Três"})");
        writeFile(root / "Data/bad.json", R"({"episodeNumber": 3,, })");
        // Well-formed JSON with a string where a number is expected: it parses as JSON and fails
        // only when a typed reader asks for the integer.
        writeFile(root / "Data/wrongShape.json", R"({"episodeNumber": "three"})");
        writeFile(root / "Strings/good.xml", R"(<Resources><string name="a" text="b"/></Resources>)");
        // The `string` element is never closed, so the closing `Resources` tag does not match it.
        writeFile(root / "Strings/bad.xml", R"(<Resources><string name="a" text="b"></Resources>)");
        writeFile(root / "Notes/readme.txt", "hello\n");
        // The explicit length is needed because the first byte is zero; built from the literal
        // alone, the string would end there and be empty.
        writeFile(root / "Blobs/raw.bytes", std::string("\x00\x01\xff", 3));
        writeFile(root / "Pictures/broken.png", "not a png");
        // 11025 frames at 22050 a second last 0.5 seconds, the length the clip test expects.
        writeFile(root / "Sounds/beep.wav", wav(22050, 11025));
        writeFile(root / "Sounds/broken.wav", "RIFFjunk");
        writeFile(root / "Sounds/song.ogg", "OggS");
        // Not a real font; `fontPath` is only asked where the file is.
        writeFile(root / "Fonts/Body.ttf", "font");
        auto t = eng::Texture::create(3, 2, eng::Color::rgba8(10, 20, 30, 255));
        t->pixels()[1] = 0x80402010;  // R=0x10 G=0x20 B=0x40 A=0x80 on a little-endian machine
        ASSERT_TRUE(t->savePng((root / "Pictures/pic.png").string()));
        ASSERT_EQ(IMG_SaveJPG(t->surface(), (root / "Pictures/photo.jpg").c_str(), 90), 0);
        // Set last, once the files are in place.
        Resources::setRoot(root.string());
    }
    void TearDown() override {
        // The root goes back first, so it no longer names the directory deleted below.
        Resources::setRoot(oldRoot);
        Resources::clearTemplates();
        fs::remove_all(root);
        eng::Log::setEcho(true);
    }
    std::string oldRoot;
    fs::path root;
};

TEST_F(ResourcesTest, EachKindLoadsFromItsExtension) {
    auto json = Resources::loadJson("Data/good");
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["episodeNumber"], 3);
    EXPECT_EQ((*json)["name"], "Três");

    auto xml = Resources::loadXml("Strings/good");
    ASSERT_TRUE(xml);
    EXPECT_STREQ(xml->child("Resources").child("string").attribute("text").value(), "b");

    EXPECT_EQ(Resources::loadText("Notes/readme"), "hello\n");
    // The extension may be given or left out for the same file.
    EXPECT_EQ(Resources::loadText("Notes/readme.txt"), "hello\n");
    EXPECT_EQ(Resources::loadBytes("Blobs/raw"), (std::vector<std::uint8_t>{0, 1, 255}));

    auto tex = Resources::loadTexture("Pictures/pic");
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 3);
    EXPECT_EQ(tex->height(), 2);
    EXPECT_EQ(tex->surface()->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32));
    EXPECT_EQ(tex->pixels()[1], 0x80402010u);
    EXPECT_EQ(tex->name(), "Pictures/pic");

    auto jpg = Resources::loadTexture("Pictures/photo");
    ASSERT_TRUE(jpg);
    EXPECT_EQ(jpg->surface()->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32));

    auto sprite = Resources::loadSprite("Pictures/pic");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->texture, tex);  // the sprite shares the loaded texture
    EXPECT_EQ(sprite->rect, (eng::Rect{0, 0, 3, 2}));

    auto clip = Resources::loadAudioClip("Sounds/beep");
    ASSERT_TRUE(clip);
    EXPECT_DOUBLE_EQ(clip->length(), 0.5);
    EXPECT_EQ(clip->pcmSpec().freq, 22050);
    EXPECT_EQ(clip->pcm().size(), 22050u);
    // A clip is named by the last part of its path, while the texture above keeps the whole path.
    EXPECT_EQ(clip->name(), "beep");

    // A font is asked for by bare name; the folder and the extension are added by the lookup.
    EXPECT_EQ(Resources::fontPath("Body"), (root / "Fonts/Body.ttf").string());
}

// Missing, malformed and refused assets: an empty result and a warning that names the path.
TEST_F(ResourcesTest, BadAssetsGiveEmptyResultAndWarning) {
    // `load` is a plain function pointer, so the lambdas that fill it must not capture anything.
    // It returns true when the asset loaded, and `fragment` is text the warning must contain.
    struct Case {
        const char* path;
        bool (*load)(const std::string&);
        const char* fragment;
    };
    auto json = [](const std::string& p) { return Resources::loadJson(p) != nullptr; };
    auto xml = [](const std::string& p) { return Resources::loadXml(p) != nullptr; };
    auto tex = [](const std::string& p) { return Resources::loadTexture(p) != nullptr; };
    auto sprite = [](const std::string& p) { return Resources::loadSprite(p) != nullptr; };
    auto clip = [](const std::string& p) { return Resources::loadAudioClip(p) != nullptr; };
    auto text = [](const std::string& p) { return Resources::loadText(p).has_value(); };
    auto bytes = [](const std::string& p) { return Resources::loadBytes(p).has_value(); };
    auto font = [](const std::string& p) { return !Resources::fontPath(p).empty(); };
    auto tmpl = [](const std::string& p) { return Resources::loadTemplate(p) != nullptr; };
    // The last three paths would leave the content root and must be refused, not reported as
    // missing. In `Data/../../outside` the first `..` only cancels `Data`, and the second climbs
    // above the root.
    const Case cases[] = {
        {"Data/none", json, "not found"},
        {"Data/bad", json, "malformed"},
        {"Strings/none", xml, "not found"},
        {"Strings/bad", xml, "at offset"},
        {"Pictures/none", tex, "not found"},
        {"Pictures/broken", tex, "could not be decoded"},
        {"Pictures/broken", sprite, "could not be decoded"},
        {"Sounds/none", clip, "not found"},
        {"Sounds/broken", clip, "could not be decoded"},
        {"Sounds/song", clip, "not supported"},
        {"Notes/none", text, "not found"},
        {"Blobs/none", bytes, "not found"},
        {"Missing", font, "not found"},
        {"Prefabs/UIScreens/None", tmpl, "not found"},
        {"../outside", json, "refused"},
        {"Data/../../outside", tex, "refused"},
        {"/etc/hostname", text, "refused"},
    };
    for (const auto& c : cases) {
        eng::LogCapture log;
        EXPECT_FALSE(c.load(c.path)) << c.path;
        auto warnings = log.texts(eng::LogLevel::Warning);
        // Exactly one warning per failure: a sprite whose texture is broken must not be reported
        // once for the texture and again for itself.
        ASSERT_EQ(warnings.size(), 1u) << c.path;
        EXPECT_NE(warnings[0].find(c.fragment), std::string::npos) << warnings[0];
        // `rfind` with position 0 tests for a prefix. Only the font case is shown with its folder;
        // the other warnings repeat the path as it was asked for.
        std::string shown = std::string(c.path).rfind("Missing", 0) == 0 ? "Fonts/Missing" : c.path;
        EXPECT_NE(warnings[0].find(shown), std::string::npos) << warnings[0];
    }
}

TEST_F(ResourcesTest, HeldAssetsAreSharedUntilUnloaded) {
    // The counts below are absolute, so nothing loaded by an earlier test may still be cached
    // here.
    EXPECT_EQ(Resources::cachedCount(), 0u);
    auto a = Resources::loadJson("Data/good");
    auto t = Resources::loadTexture("Pictures/pic");
    // Shared pointers compare by address, so this checks for the same object and not merely equal
    // content.
    EXPECT_EQ(Resources::loadJson("Data/good"), a);
    EXPECT_EQ(Resources::loadTexture("Pictures/pic"), t);
    EXPECT_EQ(Resources::cachedCount(), 2u);

    // Held assets survive an unload and are still handed out.
    Resources::unloadUnused();
    EXPECT_EQ(Resources::loadJson("Data/good"), a);
    EXPECT_EQ(Resources::cachedCount(), 2u);

    // Released assets stay loaded until the next unload, then go.
    std::weak_ptr<eng::Texture> oldTexture = t;
    t.reset();
    EXPECT_FALSE(oldTexture.expired());
    // Both pointers here are temporaries that are gone before the unload; keeping either in a
    // variable would hold the texture and make the expiry check fail.
    EXPECT_EQ(Resources::loadTexture("Pictures/pic"), oldTexture.lock());
    Resources::unloadUnused();
    EXPECT_TRUE(oldTexture.expired());
    // The JSON is still held by `a`, so it is the one entry left.
    EXPECT_EQ(Resources::cachedCount(), 1u);
    a.reset();
    Resources::unloadUnused();
    EXPECT_EQ(Resources::cachedCount(), 0u);
    // An emptied cache is no obstacle: the asset is read from its file again.
    EXPECT_TRUE(Resources::loadJson("Data/good"));
}

struct Episode {
    int number = 0;
    std::string name;
};

// `at` throws when the number is missing and `get<int>` throws when it is a string, as in
// `Data/wrongShape`; a missing name just becomes empty. `loadAsset` is expected to turn the
// exception into a null result and a warning.
std::shared_ptr<Episode> parseEpisode(const nlohmann::json& j) {
    auto e = std::make_shared<Episode>();
    e->number = j.at("episodeNumber").get<int>();
    e->name = j.value("name", "");
    return e;
}

TEST_F(ResourcesTest, TypedAssetsAreOneRecordPerPath) {
    auto a = Resources::loadAsset<Episode>("Data/good", parseEpisode);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->number, 3);
    a->name = "changed";  // a change is seen by every holder
    auto b = Resources::loadAsset<Episode>("Data/good", parseEpisode);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->name, "changed");

    // The raw JSON is a different asset of the same path and keeps its own content.
    auto json = Resources::loadJson("Data/good");
    EXPECT_EQ((*json)["name"], "Três");

    eng::LogCapture log;
    EXPECT_FALSE(Resources::loadAsset<Episode>("Data/wrongShape", parseEpisode));
    EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "Data/wrongShape"));
    // A loaded record is handed out again without parsing.
    EXPECT_EQ(Resources::loadAsset<Episode>("Data/good",
                                            [](const nlohmann::json&) -> std::shared_ptr<Episode> { return nullptr; }),
              a);
    // Clears the earlier warning, so the check below can be met only by the next load.
    log.clear();
    // The path is already loaded as an `Episode`, but the type is part of an asset's identity, so
    // this parser does run, and its null counts as a failed read.
    EXPECT_FALSE(
        Resources::loadAsset<int>("Data/good", [](const nlohmann::json&) -> std::shared_ptr<int> { return nullptr; }));
    EXPECT_TRUE(log.contains(eng::LogLevel::Warning, "could not be read"));
    EXPECT_FALSE(Resources::loadAsset<Episode>("Data/none", parseEpisode));
}

struct Marker : eng::ComponentT<Marker> {};

TEST_F(ResourcesTest, TemplatesByPath) {
    auto tmpl = eng::Object::makeTemplate("HomeScreen");
    tmpl->addComponent<Marker>();
    // Taken before the move, which leaves `tmpl` null; the address later shows that the registry
    // hands out the registered object itself.
    const eng::Object* raw = tmpl.get();
    Resources::registerTemplate("Prefabs/UIScreens/HomeScreen", std::move(tmpl));
    EXPECT_EQ(Resources::loadTemplate("Prefabs/UIScreens/HomeScreen"), raw);
    eng::Engine e;
    auto* copy = e.instantiate(*Resources::loadTemplate("Prefabs/UIScreens/HomeScreen"));
    EXPECT_EQ(copy->components().size(), 1u);
}

TEST_F(ResourcesTest, PngEncodingRoundTrips) {
    auto t = eng::Texture::create(4, 4, eng::Color::rgba8(200, 100, 50, 255));
    // Each byte differs, so swapped channels would show, and the low alpha would expose rounding
    // from premultiplying the colour and undoing it.
    t->pixels()[5] = 0x11223344;
    std::string png = t->encodePng();
    ASSERT_GT(png.size(), 8u);
    // The first signature byte is not a letter, so the readable name starts at index 1.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    auto back = eng::Texture::decode(png.data(), png.size(), "back");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels()[5], 0x11223344u);
    EXPECT_EQ(back->pixels()[0], t->pixels()[0]);
    std::string error;
    EXPECT_FALSE(eng::Texture::decode("xx", 2, "bad", &error));
    EXPECT_FALSE(error.empty());
}

// Uses no fixture, so it sees the real root; it also relies on earlier fixtures having restored
// it.
TEST(ContentRoot, DefaultsToTheSourceTree) { EXPECT_EQ(Resources::root(), WS_SOURCE_DIR "/content"); }

}  // namespace
