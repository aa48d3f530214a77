// Sharing and the more-games list through the real binary. A share from the game screen saves a
// picture of twice the window's size in the cache folder and a copy in the pictures folder (never
// over a file of the player's), then the share panel opens the picture, its folder or an e-mail and
// copies the text. The more-games list shows the games of the remote cross-promotion data with
// icons served over loopback HTTP; icons that fail (404, not a picture, a picture too large, no
// answer) keep the placeholder while the rest of the list works.
//
// Network answers arrive on the wall clock while the headless game runs as fast as it can: the
// scripts wait for them with wait-downloads.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/store/key_value_store.h"
#include "tests/support/http_stub_server.h"
#include "tests/support/run_wordsight.h"

namespace {

namespace fs = std::filesystem;

// A file that can't be opened reads as an empty string, with no error. A caller that needs real
// contents has to check for that, as the icon test does before it serves the picture.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The search resumes one character after the last match, so overlapping matches count too: "aa" is
// found twice in "aaa". It counts occurrences in the text, not lines or records.
size_t countOf(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

// A PNG whose header claims w x h pixels (one row of data, not the picture the header promises).
std::string pngClaiming(unsigned w, unsigned h) {
    // PNG stores its integers with the most significant byte first, so the shift goes 24, 16, 8,
    // 0: 30000 (0x7530) is appended as 00 00 75 30.
    auto be32 = [](std::string& s, unsigned v) {
        for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    // A PNG chunk is length, type, data, checksum. The length counts the data alone, while the CRC
    // covers the type and the data, so the two are joined in body before the checksum is taken.
    auto chunk = [&](std::string& out, const char* type, const std::string& data) {
        be32(out, static_cast<unsigned>(data.size()));
        std::string body = std::string(type, 4) + data;
        out += body;
        be32(out, static_cast<unsigned>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    };
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    // The explicit length is needed because the literal holds zero bytes, at which a plain C
    // string would end. Four bytes of width, four of height and these five make the 13 bytes an
    // IHDR chunk must have.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    chunk(png, "IHDR", ihdr);
    // The length is given here too, to keep the zero bytes inside the data.
    chunk(png, "IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    chunk(png, "IEND", "");
    // The result is 65 bytes whatever size it claims: 8 of signature, 25 for IHDR, 20 for IDAT and
    // 12 for IEND. A reader that believed a header of 30000 x 30000 would need about 3.6 GB at
    // four bytes a pixel.
    return png;
}

// Gives a test its own folder holding the data, cache and pictures of the game, then reads back
// what the game left there. SetUp stores a player who is past the first-run screens, run() plays a
// script through the binary, and the small readers below fetch the log, the analytics and the
// saved pictures. Runs within one test share the data folder, so what the first leaves is there
// for the second.
class ShareAndMoreGames : public ::testing::Test {
protected:
    void SetUp() override {
        // The process ID and the test's name keep test processes running at the same time out of
        // each other's folders.
        dir = fs::temp_directory_path() / ("ws_share_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an earlier process with the same ID may have left, since old pictures
        // would change the numbers in the names of new copies.
        fs::remove_all(dir);
        fs::create_directories(dir / "pictures");
        eng::KeyValueStore::open((dir / "data").string());
        auto& prefs = eng::KeyValueStore::prefs();
        // Without these two flags the privacy dialog and the help overlay would come up first, and
        // the scripts expect to start on a usable home screen.
        prefs.setInt("privacyOK", 1);
        prefs.setInt("HelpShown", 1);
        // Closed before any run, because the game is a separate process that opens the same data
        // folder itself.
        eng::KeyValueStore::close();
    }
    // The folder goes even when a test fails, so whatever is needed to understand a failure has to
    // be in the assertion's message, as r.err is.
    void TearDown() override { fs::remove_all(dir); }

    wstest::ProgramRun run(const std::string& script, std::vector<std::string> extra = {},
                           const std::string& lang = "en_GB.UTF-8") {
        fs::path scriptFile = dir / "script.txt";
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // script is complete on disk before the game starts.
        std::ofstream(scriptFile) << script;
        std::vector<std::string> args = {"--headless", "--data-dir", (dir / "data").string(), "--script",
                                         scriptFile.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        // The two XDG variables send the cache and the pictures into the test's folder instead of
        // the real user's; cacheFile() and picture() build their paths on the same places.
        // Standard output goes to a file because dumpedEntries() reads the dumps from it.
        return wstest::runWordsight(
            args, dir / "stderr.txt",
            {"LANG=" + lang, "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string(),
             "XDG_CACHE_HOME=" + (dir / "cache").string(), "XDG_PICTURES_DIR=" + (dir / "pictures").string()},
            dir / "stdout.txt");
    }
    // The entries of the list in the dumps the script printed, in order.
    std::vector<std::string> dumpedEntries() const {
        std::vector<std::string> out;
        std::istringstream in(readFile(dir / "stdout.txt"));
        // The two spaces after the number keep out the children of an entry: a line starting with
        // ".../Game-1" and two spaces matches, one starting with ".../Game-1/txtName" does not.
        const std::regex entry(R"(^Canvas/MoreGames/Panel/List/Content/(Game-\d+)  )");
        std::smatch m;
        // The match points into line, so the name is copied out as a string before the next
        // getline overwrites it.
        for (std::string line; std::getline(in, line);)
            if (std::regex_search(line, m, entry)) out.push_back(m[1]);
        return out;
    }
    std::string log() const { return readFile(dir / "data" / "wordsight.log"); }
    std::string analytics() const { return readFile(dir / "data" / "analytics.jsonl"); }
    // The file name holds a space, which is why the scripts put this path in quotes.
    std::string cacheFile() const { return (dir / "cache" / "wordsight" / "shared img.png").string(); }
    std::string picture(const std::string& name) const { return (dir / "pictures" / name).string(); }

    fs::path dir;
};

// The common opening of the game screen scripts. It ends with a line break, so the next command
// can be appended directly.
const char* kToGame = R"(wait 0.5s
tap Canvas/HomeScreen/Play
wait 1.5s
expect-top GameScreen
)";

}  // namespace

TEST_F(ShareAndMoreGames, ShareSavesTwiceTheWindowAndThePanelOpensWhatADesktopCan) {
    // A file of the player's under the name the game would like: it stays as it is.
    std::ofstream(picture("Wordsight puzzle.png")) << "mine";
    const std::string pics = (dir / "pictures").string();
    // The panel is still hidden 1s after the tap and on top at 1.6s, which is where the 1.6s waits
    // in the other share scripts come from. The player's file holds the plain name, so the first
    // share is saved as "puzzle 2" and the second as "puzzle 3". 1080x1920 is twice a 540x960
    // window.
    wstest::ProgramRun r = run(std::string(kToGame) + R"(expect-inactive Canvas/GameScreen/Header/AskFriend
tap Canvas/GameScreen/PictureGrid/Cell0/Frame0
wait 0.5s
tap Canvas/GameScreen/Header/Share
wait 1s
expect-inactive Canvas/SharePanel
wait 0.6s
expect-top SharePanel
expect-active Canvas/SharePanel/Panel/txtTitle
expect-inactive Canvas/SharePanel/Panel/txtShare
expect-text Canvas/SharePanel/Panel/txtTitle Wordsight: can you guess the word?
expect-text Canvas/SharePanel/Panel/txtMessage Four pictures, one word. Can you find it? Play Wordsight: https://example.com/wordsight
expect-size ")" + cacheFile() + R"(" 1080x1920
expect-size ")" + picture("Wordsight puzzle 2.png") +
                               R"(" 1080x1920
tap Canvas/SharePanel/Panel/Open
wait 2 frames
expect-opened file://)" + pics +
                               R"(/Wordsight%20puzzle%202.png
tap Canvas/SharePanel/Panel/OpenFolder
wait 2 frames
expect-opened file://)" + pics +
                               R"(
tap Canvas/SharePanel/Panel/Email
wait 2 frames
expect-opened mailto:?subject=Wordsight%3A%20can%20you%20guess%20the%20word%3F&body=Four%20pictures*
tap Canvas/SharePanel/Panel/CopyText
wait 2 frames
expect-active Canvas/SharePanel/Panel/txtCopied
tap Canvas/SharePanel/Panel/Done
wait 0.5s
expect-top GameScreen
tap Canvas/GameScreen/Header/Share
wait 1.6s
expect-top SharePanel
back
wait 0.5s
expect-top GameScreen
expect-size ")" + picture("Wordsight puzzle 3.png") +
                               R"(" 1080x1920
)");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(readFile(picture("Wordsight puzzle.png")), "mine");
    std::string l = log();
    EXPECT_NE(l.find("pushed share"), std::string::npos);
    EXPECT_NE(l.find("Copied to the clipboard (recorded, headless): Four pictures, one word."), std::string::npos);
    EXPECT_EQ(l.find("Opening file:///"), l.find("Opening file://" + pics + "/Wordsight%20puzzle%202.png"));
}

TEST_F(ShareAndMoreGames, PictureIsTwiceAnyWindowSize) {
    // 400x600 has other proportions than the default window, so 800x1200 shows that the picture
    // follows the window's shape as well as its scale.
    wstest::ProgramRun r = run(std::string(kToGame) + R"(tap Canvas/GameScreen/Header/Share
wait 1.6s
expect-top SharePanel
expect-size ")" + cacheFile() + R"(" 800x1200
)",
                               {"--size", "400x600"});
    ASSERT_EQ(r.code, 0) << r.err;
}

TEST_F(ShareAndMoreGames, TargetedShareSetsNoTitleAndShowsOnlyWhenTheAppIsThere) {
    // The setting passed at the end makes the AskFriend button appear; the first share test runs
    // without it and expects the button hidden. The title and the share line swap places compared
    // with an open share, yet the e-mail still gets a subject.
    wstest::ProgramRun r = run(std::string(kToGame) + R"(expect-active Canvas/GameScreen/Header/AskFriend
tap Canvas/GameScreen/Header/AskFriend
wait 1.6s
expect-top SharePanel
expect-inactive Canvas/SharePanel/Panel/txtTitle
expect-active Canvas/SharePanel/Panel/txtShare
expect-text Canvas/SharePanel/Panel/txtMessage I'm stuck on this Wordsight puzzle. Which word do these four pictures share?
tap Canvas/SharePanel/Panel/Email
wait 2 frames
expect-opened mailto:?subject=Can%20you%20guess%20this%20word%3F&body=I%27m%20stuck*
)",
                               {"--set", "share.whatsappInstalled=true"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The panel looks much the same for any share, so the log is where the target app can be
    // checked.
    EXPECT_NE(log().find("to com.whatsapp"), std::string::npos);
}

TEST_F(ShareAndMoreGames, InputIsShutWhileThePicturesSettle) {
    // The back key during the wait does nothing: the share still comes, over the game screen.
    wstest::ProgramRun r = run(std::string(kToGame) + R"(tap Canvas/GameScreen/Header/Share
wait 0.5s
back
wait 1.1s
expect-top SharePanel
)");
    ASSERT_EQ(r.code, 0) << r.err;
}

namespace {

// The remote data: one game per way an icon can fail, one that loads, one left out for its address.
std::string remoteConfig(const wstest::StubServer& s) {
    // The list travels as a JSON string inside another JSON object, so its quotes must reach the
    // game as \" and the raw strings keep those backslashes. The values are inserted unescaped and
    // must hold no quotes or backslashes.
    auto item = [](const std::string& game, const std::string& icon, const std::string& store) {
        return R"({\"game\":\")" + game + R"(\",\"urlIcon\":\")" + icon + R"(\",\"urlDownloadGP\":\")" + store +
               R"(\",\"urlDownloadApple\":\"\"})";
    };
    // The order decides the entry numbers the script uses. "Local" has a good icon, so its store
    // address is the one reason to drop it; "Beta" then moves up from seventh to Game-6. "Beta"
    // names no icon and has a plain http address, and is still listed.
    std::string items = item("Alpha", s.url("/alpha.png"), "https://play.example/alpha") + "," +
                        item("Missing", s.url("/missing.png"), "https://play.example/missing") + "," +
                        item("Text", s.url("/text.png"), "https://play.example/text") + "," +
                        item("Huge", s.url("/huge.png"), "https://play.example/huge") + "," +
                        item("Silent", s.url("/silent.png"), "https://play.example/silent") + "," +
                        item("Local", s.url("/alpha.png"), "file:///etc/passwd") + "," +
                        item("Beta", "", "http://play.example/beta");
    return R"({"crosspromotion":"{\"items\":[)" + items + R"(]}"})";
}

}  // namespace

TEST_F(ShareAndMoreGames, MoreGamesShowsRemoteGamesAndFailedIconsKeepThePlaceholder) {
    std::string icon = readFile(fs::path(WS_SOURCE_DIR) / "content/Pictures/Crosspromo/letter_garden.png");
    // Stops here if the picture is missing, as an empty body would make the good icon fail like
    // the bad ones.
    ASSERT_FALSE(icon.empty());
    // The route that gives no answer. The one-second timeouts passed to the run below bound the
    // wait for it.
    wstest::StubServer::Answer silent(200, "", 0, true);
    std::map<std::string, wstest::StubServer::Answer> routes = {
        {"/alpha.png", wstest::StubServer::answer(200, "image/png", icon)},
        {"/missing.png", wstest::StubServer::answer(404, "text/html", "<h1>gone</h1>")},
        {"/text.png", wstest::StubServer::answer(200, "image/png", "this is not a picture")},
        {"/huge.png", wstest::StubServer::answer(200, "image/png", pngClaiming(30000, 30000))},
        {"/silent.png", silent}};
    wstest::StubServer server(routes);
    // Built after the icon server, because the configuration it serves contains that server's
    // addresses.
    wstest::StubServer config({{"/rc", wstest::StubServer::Answer(200, remoteConfig(server))}});
    // The first wait-downloads lets the remote list arrive before the screen opens, the later ones
    // let the icons finish or fail. Game-2 is tapped to show that an entry without its icon still
    // opens its store. The dump is taken in the second showing alone, so entries left over from
    // the first would appear in it.
    wstest::ProgramRun r = run(R"(wait 1s
wait-downloads
wait 0.5s
tap Canvas/HomeScreen/MoreGames
wait 0.5s
expect-top MoreGames
expect-text Canvas/MoreGames/Panel/List/Content/Game-1/txtName Alpha
expect-text Canvas/MoreGames/Panel/List/Content/Game-5/txtName Silent
expect-text Canvas/MoreGames/Panel/List/Content/Game-6/txtName Beta
wait-downloads
wait 2 frames
screenshot )" + (dir / "list.png").string() +
                                   R"( 0.5
tap Canvas/MoreGames/Panel/List/Content/Game-2
wait 2 frames
expect-opened https://play.example/missing
tap Canvas/MoreGames/Panel/Close
wait 0.5s
expect-top HomeScreen
tap Canvas/HomeScreen/MoreGames
wait 0.5s
expect-top MoreGames
expect-text Canvas/MoreGames/Panel/List/Content/Game-1/txtName Alpha
wait-downloads
wait 2 frames
dump Canvas/MoreGames/Panel/List/Content
tap Canvas/MoreGames/Panel/List/Content/Game-1
wait 2 frames
expect-opened https://play.example/alpha
)",
                               {"--set", "remoteConfigUrl=" + config.url("/rc"), "--set",
                                "crosspromo.iconTimeoutSeconds=1", "--set", "crosspromo.iconConnectTimeoutSeconds=1"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The second showing holds one entry per usable game, not the first showing's as well.
    EXPECT_EQ(dumpedEntries(), (std::vector<std::string>{"Game-1", "Game-2", "Game-3", "Game-4", "Game-5", "Game-6"}));
    std::string l = log();
    // Each showing downloads every icon again, and only the one good icon arrives.
    EXPECT_EQ(countOf(l, "More games: the icon of \"Alpha\" arrived from " + server.url("/alpha.png")), 2u) << l;
    for (const char* game : {"Missing", "Text", "Huge", "Silent"})
        EXPECT_NE(l.find(std::string("More games: the icon of \"") + game + "\" did not load from "), std::string::npos)
            << game;
    // These look for the reason behind a failure, so that an icon failing for some other cause
    // does not pass for the case meant here.
    EXPECT_NE(l.find("HTTP 404"), std::string::npos);
    EXPECT_NE(l.find("pixels a side"), std::string::npos) << "the huge icon was not refused by its size";
    EXPECT_NE(l.find("(\"Local\"); left out"), std::string::npos);
    std::string events = analytics();
    EXPECT_EQ(countOf(events, "crosspromo_show_store"), 2u) << events;
    // Two taps on games are expected to leave this name four times in the file, since countOf
    // counts occurrences in the text.
    EXPECT_EQ(countOf(events, "crosspromo_goto_store"), 4u) << events;
    EXPECT_NE(events.find("https://play.example/alpha"), std::string::npos);
}

TEST_F(ShareAndMoreGames, MoreGamesWithTheShippedListAndAnEmptyOne) {
    wstest::ProgramRun r = run(R"(wait 0.5s
tap Canvas/HomeScreen/MoreGames
wait 0.5s
expect-text Canvas/MoreGames/Panel/List/Content/Game-1/txtName Letter Garden
expect-text Canvas/MoreGames/Panel/List/Content/Game-2/txtName Number Orbit
back
wait 0.5s
expect-top HomeScreen
)");
    ASSERT_EQ(r.code, 0) << r.err;
    // A list that arrives but is empty differs from no remote list at all: the run above, without
    // one, shows the shipped games, and this one must show none.
    wstest::StubServer config({{"/rc", wstest::StubServer::Answer(200, R"({"crosspromotion":"{\"items\":[]}"})")}});
    r = run(R"(wait 1s
wait-downloads
wait 0.5s
tap Canvas/HomeScreen/MoreGames
wait 0.5s
expect-top MoreGames
dump Canvas/MoreGames/Panel/List/Content
)",
            {"--set", "remoteConfigUrl=" + config.url("/rc")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(dumpedEntries().empty());
    // One showing from each of the two runs: they share the data folder, and the second run adds
    // to the analytics file of the first.
    EXPECT_EQ(countOf(analytics(), "crosspromo_show_store"), 2u);
}

TEST_F(ShareAndMoreGames, SettingsSharesTheLogoAsAnOpenShare) {
    // The panel is expected after two frames, without the wait of a share from the game screen.
    // The picture is 256x256, not twice the window, and takes the plain file name because the
    // pictures folder is still empty. Back closes the panel onto the settings it was opened from.
    wstest::ProgramRun r = run(R"(wait 0.5s
tap Canvas/HomeScreen/Settings
wait 0.5s
tap Canvas/Settings/Panel/Share
wait 2 frames
expect-top SharePanel
expect-text Canvas/SharePanel/Panel/txtTitle Play Wordsight with me
expect-text Canvas/SharePanel/Panel/txtMessage Four pictures share one word: can you find it? Get Wordsight: https://example.com/wordsight
expect-size ")" + cacheFile() + R"(" 256x256
expect-size ")" + picture("Wordsight puzzle.png") +
                               R"(" 256x256
tap Canvas/SharePanel/Panel/Email
wait 2 frames
expect-opened mailto:?subject=Play%20Wordsight%20with%20me&body=Four%20pictures%20share*
back
wait 0.5s
expect-top Settings
)");
    ASSERT_EQ(r.code, 0) << r.err;
}
