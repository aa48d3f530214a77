#pragma once
// Where the desktop window opens: which video drivers may show it, its size and position on the
// screen, and the place remembered between runs (a small file in the data folder).
#include <optional>
#include <string>
#include <vector>

namespace eng {

// A rectangle in window units (desktop coordinates, y down).
struct WindowRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const WindowRect&) const = default;
};

// The video drivers to try, in order, from the environment: empty when nothing can show a window
// (no DISPLAY and no WAYLAND_DISPLAY). Not used when the user sets SDL_VIDEODRIVER: that choice is
// SDL's to honour.
std::vector<std::string> videoDriversFor(const char* display, const char* waylandDisplay);
// What a user with no display is told.
std::string noDisplayMessage();

// Room the window manager's frame takes around the window (estimated before the window exists).
struct WindowFrame {
    int top = 0, left = 0, bottom = 0, right = 0;
};

struct PlaceRequest {
    std::vector<WindowRect> usable;        // usable area of each display (taskbars and panels left out)
    int display = 0;                       // where a window without a remembered place opens
    int width = 540, height = 960;         // wanted size of the window's inside
    std::optional<WindowRect> remembered;  // last run's place, if any
    bool sizeGiven = false;                // the size was asked for (--size): it wins over the remembered one
    WindowFrame frame;
};

// The remembered place when it is still on a display (shrunk to fit if the display got smaller),
// otherwise the wanted size shrunk to fit the display's usable area, keeping its shape, centred.
// The window frame (title bar included) always lies inside the usable area.
WindowRect placeWindow(const PlaceRequest& r);

// Reads "window.json"-style text: {"x":..,"y":..,"width":..,"height":..}; nothing on any fault.
std::optional<WindowRect> readWindowPlace(const std::string& path);
// Writes it (through a temporary file, so a crash leaves the old one); false on error.
bool writeWindowPlace(const std::string& path, const WindowRect& r);

}  // namespace eng
