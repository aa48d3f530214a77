// Where the window opens: fitted to the display's usable area on a first start, back where it was
// left when that is still on a display, and only on drivers that show it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/backend/window_place.h"

namespace {

using eng::PlaceRequest;
using eng::WindowRect;

// The 40 is the title bar at the top and the 4s are the other three borders. A window can
// therefore use at most the area's height less 44 and its width less 8.
constexpr eng::WindowFrame kFrame{40, 4, 4, 4};

// The whole window, its frame included, inside the area.
void expectInside(const WindowRect& w, const WindowRect& area) {
    // A WindowRect describes the contents without the frame, so the frame is added on each side
    // before comparing with the area.
    EXPECT_GE(w.x - kFrame.left, area.x);
    EXPECT_GE(w.y - kFrame.top, area.y);
    EXPECT_LE(w.x + w.w + kFrame.right, area.x + area.w);
    EXPECT_LE(w.y + w.h + kFrame.bottom, area.y + area.h);
}

TEST(WindowPlace, FirstStartFitsTheUsableAreaKeepingPortraitShape) {
    // The wanted height is 960. Where it does not fit, the height is the usable one less the
    // frame: 600 - 44 = 556, or 736 - 44 = 692. The display on the left has 1024 - 44 = 980 to
    // offer, so the window keeps its 960 there, at a negative x.
    struct Case {
        const char* name;
        WindowRect usable;
        int expectHeight;
    } cases[] = {
        // 1366x768 with a 32 px panel: the 960 high window used to open 96 px above the screen.
        {"1366x768 laptop", {0, 32, 1366, 736}, 736 - 44},
        {"1920x1080", {0, 0, 1920, 1050}, 960},  // room enough: the wanted size
        {"800x600", {0, 0, 800, 600}, 556},
        {"second display to the left", {-1280, 0, 1280, 1024}, 960},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceRequest r;
        r.usable = {c.usable};
        r.frame = kFrame;
        WindowRect w = eng::placeWindow(r);
        EXPECT_EQ(w.h, c.expectHeight);
        // Widths are whole pixels, so the shape is only nearly 9:16: 692 high asks for 389.25
        // wide, and 389 / 692 is 0.5621 instead of 0.5625.
        EXPECT_NEAR(static_cast<double>(w.w) / w.h, 9.0 / 16, 0.005);
        expectInside(w, c.usable);
        // Centred across the display.
        EXPECT_NEAR(w.x + w.w / 2, c.usable.x + c.usable.w / 2, 3);
    }
}

TEST(WindowPlace, OpensOnTheDisplayAsked) {
    PlaceRequest r;
    r.usable = {{0, 0, 1920, 1080}, {1920, 0, 1366, 768}};
    // The display is an index into the usable areas, counted from 0.
    r.display = 1;
    r.frame = kFrame;
    expectInside(eng::placeWindow(r), r.usable[1]);
    r.display = 7;  // gone since: the first display
    expectInside(eng::placeWindow(r), r.usable[0]);
}

TEST(WindowPlace, RememberedPlaceIsKeptWhileItIsOnADisplay) {
    // A place is changed only as far as needed. At x = 1600 a 500 wide window would reach 2100, so
    // it moves left to 1920 - 4 - 500 = 1416. The 3000x2000 window is limited by the height, 1080
    // - 44 = 1036, and keeps its 3:2 shape with 1036 * 1.5 = 1554.
    struct Case {
        const char* name;
        WindowRect remembered;
        WindowRect expected;
    } cases[] = {
        {"as left", {300, 100, 600, 400}, {300, 100, 600, 400}},
        {"landscape shape kept", {100, 100, 1200, 700}, {100, 100, 1200, 700}},
        {"on the second display", {2000, 100, 500, 600}, {2000, 100, 500, 600}},
        {"title bar above the top: moved down", {300, -20, 600, 400}, {300, 40, 600, 400}},
        {"half off the right edge", {1600, 100, 500, 600}, {1916 - 500, 100, 500, 600}},
        // The second display is now gone: the part left on the first one decides.
        {"bigger than the display now", {0, 0, 3000, 2000}, {4, 40, 1554, 1036}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceRequest r;
        r.usable = {{0, 0, 1920, 1080}, {1920, 0, 1366, 768}};
        // This row alone runs with one display; the others need the second to be there.
        if (std::string(c.name) == "bigger than the display now") r.usable.resize(1);
        r.remembered = c.remembered;
        r.frame = kFrame;
        EXPECT_EQ(eng::placeWindow(r), c.expected);
    }
}

TEST(WindowPlace, RememberedPlaceOffEveryDisplayOpensAsAFirstStart) {
    PlaceRequest r;
    r.usable = {{0, 0, 1366, 768}};
    r.frame = kFrame;
    // Placed without a remembered rectangle, this is the result that the useless one must lead to
    // as well.
    WindowRect fresh = eng::placeWindow(r);
    // x = 2000 lies beyond the only display's right edge at 1366, so no part of the window would
    // be seen.
    r.remembered = WindowRect{2000, 100, 500, 600};  // on a display unplugged since
    EXPECT_EQ(eng::placeWindow(r), fresh);
}

TEST(WindowPlace, AskedSizeWinsOverTheRememberedOne) {
    PlaceRequest r;
    r.usable = {{0, 0, 1920, 1080}};
    r.frame = kFrame;
    r.remembered = WindowRect{300, 100, 600, 400};
    r.width = 360;
    r.height = 640;
    // The flag marks the size as asked for. Only the remembered size gives way to it; the
    // remembered position, 300 and 100, still holds.
    r.sizeGiven = true;
    EXPECT_EQ(eng::placeWindow(r), (WindowRect{300, 100, 360, 640}));
}

TEST(VideoDrivers, OnlyDriversThatShowAWindow) {
    // An empty display name counts the same as one that is not set.
    EXPECT_TRUE(eng::videoDriversFor(nullptr, nullptr).empty());
    EXPECT_TRUE(eng::videoDriversFor("", "").empty());
    EXPECT_EQ(eng::videoDriversFor(":0", nullptr), (std::vector<std::string>{"x11"}));
    EXPECT_EQ(eng::videoDriversFor(nullptr, "wayland-0"), (std::vector<std::string>{"wayland"}));
    // When both displays are there, x11 is listed before wayland.
    EXPECT_EQ(eng::videoDriversFor(":0", "wayland-0"), (std::vector<std::string>{"x11", "wayland"}));
    EXPECT_NE(eng::noDisplayMessage().find("--headless"), std::string::npos);
}

TEST(WindowPlaceFile, RoundTripsAndIgnoresDamage) {
    std::filesystem::path file = std::filesystem::temp_directory_path() / ("ws_window_" + std::to_string(::getpid()));
    // A negative x is a valid place, as on a display to the left of the first, and must survive
    // the round trip.
    ASSERT_TRUE(eng::writeWindowPlace(file.string(), {-1280, 20, 540, 960}));
    EXPECT_EQ(eng::readWindowPlace(file.string()), (WindowRect{-1280, 20, 540, 960}));
    // Besides broken JSON this covers well-formed text with unusable values: an array instead of
    // an object, a width of 0, a width that is a string, a number far too large for an int and a
    // missing height. None of them may yield a half-filled rectangle.
    const char* damaged[] = {"",
                             "{",
                             "[1,2,3,4]",
                             R"({"x":1,"y":2,"width":0,"height":5})",
                             R"({"x":1,"y":2,"width":"wide","height":5})",
                             R"({"x":1e300,"y":2,"width":3,"height":5})",
                             R"({"x":1,"y":2,"width":3})"};
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        // The temporary stream replaces the old contents and closes at the end of the statement,
        // so the text is on disk before it is read.
        std::ofstream(file) << text;
        EXPECT_FALSE(eng::readWindowPlace(file.string()).has_value());
    }
    std::filesystem::remove(file);
    // A missing file, as on a first start, also gives no place.
    EXPECT_FALSE(eng::readWindowPlace(file.string()).has_value());
}

}  // namespace
