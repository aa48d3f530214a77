/*
 * Works out where the desktop window opens and keeps its last place in a small JSON file. The
 * reader yields a rectangle or nothing, and that result can go into the placement request as the
 * remembered place. Placement first tries the display that rectangle overlaps most, then falls
 * back to centring the wanted size on the requested display. Both paths subtract the window
 * manager's frame from the usable area and shrink through the same helper, so the shape is kept.
 */
#include "engine/backend/window_place.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

namespace eng {
namespace {

// An empty variable counts as unset, the same as a missing one.
bool set(const char* v) { return v && *v; }

// Smallest window we open: below this nothing of the game can be read.
constexpr int kMinSide = 160;

// How much of `r` lies inside `area`, in square units.
long long overlap(const WindowRect& r, const WindowRect& area) {
    int x0 = std::max(r.x, area.x), y0 = std::max(r.y, area.y);
    int x1 = std::min(r.x + r.w, area.x + area.w), y1 = std::min(r.y + r.h, area.y + area.h);
    if (x1 <= x0 || y1 <= y0) return 0;
    // Widened before multiplying so the area of two large sides does not overflow int. A 540x960
    // window at x 1800 on a 1920x1080 display at the origin overlaps by 120 x 960 = 115200.
    return static_cast<long long>(x1 - x0) * (y1 - y0);
}

// Shrinks w x h to fit inside maxW x maxH, keeping its shape.
void fitInside(int& w, int& h, int maxW, int maxH) {
    if (w <= maxW && h <= maxH) return;
    // The tighter side sets one scale for both: 540x960 into 1366x700 gives 700/960, so 394x700.
    // The max with 1 below keeps a very thin shape from rounding to nothing.
    double s = std::min(static_cast<double>(maxW) / w, static_cast<double>(maxH) / h);
    w = std::max(1, static_cast<int>(std::lround(w * s)));
    h = std::max(1, static_cast<int>(std::lround(h * s)));
}

}  // namespace

std::vector<std::string> videoDriversFor(const char* display, const char* waylandDisplay) {
    std::vector<std::string> out;
    // X11 is tried first when both displays are set.
    if (set(display)) out.push_back("x11");
    if (set(waylandDisplay)) out.push_back("wayland");
    return out;
}

std::string noDisplayMessage() {
    return "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set, as over SSH without X "
           "forwarding), so the game window cannot be shown.\n"
           "  To play or test without a window: wordsight --headless\n"
           "  To pick a video driver yourself: SDL_VIDEODRIVER=<driver> wordsight";
}

WindowRect placeWindow(const PlaceRequest& r) {
    const WindowFrame& f = r.frame;
    auto inside = [&](const WindowRect& area) {
        // The usable area less the window manager's frame: the room for the window's inside.
        return WindowRect{area.x + f.left, area.y + f.top, std::max(kMinSide, area.w - f.left - f.right),
                          std::max(kMinSide, area.h - f.top - f.bottom)};
    };
    auto clampInto = [&](WindowRect w, const WindowRect& area) {
        WindowRect room = inside(area);
        // Shrinking must come before the clamps: std::clamp needs its low bound not above its high
        // one, which holds only once the window fits the room.
        fitInside(w.w, w.h, room.w, room.h);
        w.x = std::clamp(w.x, room.x, room.x + room.w - w.w);
        w.y = std::clamp(w.y, room.y, room.y + room.h - w.h);
        return w;
    };
    if (r.usable.empty()) return {0, 0, std::max(1, r.width), std::max(1, r.height)};

    if (r.remembered && r.remembered->w > 0 && r.remembered->h > 0) {
        // The display holding most of the remembered window; none when it is off every display now
        // (a monitor unplugged, a smaller desktop).
        WindowRect was = *r.remembered;
        if (r.sizeGiven) {
            was.w = r.width;
            was.h = r.height;
        }
        // Starts one past the last index, meaning no display found. Only a strictly larger overlap
        // replaces the best, so the earlier display wins a tie.
        size_t best = r.usable.size();
        long long most = 0;
        for (size_t i = 0; i < r.usable.size(); ++i)
            if (long long o = overlap(was, r.usable[i]); o > most) {
                most = o;
                best = i;
            }
        if (best < r.usable.size()) return clampInto(was, r.usable[best]);
    }

    int d = r.display >= 0 && static_cast<size_t>(r.display) < r.usable.size() ? r.display : 0;
    WindowRect room = inside(r.usable[static_cast<size_t>(d)]);
    WindowRect w{0, 0, std::max(1, r.width), std::max(1, r.height)};
    fitInside(w.w, w.h, room.w, room.h);
    // With a usable area of 1920x1040 and a 30 unit title bar, a 540x960 window lands at x 690 and
    // y 30 + (1010 - 960) / 2 = 55.
    w.x = room.x + (room.w - w.w) / 2;
    w.y = room.y + (room.h - w.h) / 2;
    return w;
}

std::optional<WindowRect> readWindowPlace(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    // With exceptions turned off, broken text parses to a discarded value, which fails the object
    // test below.
    nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (!j.is_object()) return std::nullopt;
    auto num = [&](const char* k, int& out) {
        auto it = j.find(k);
        if (it == j.end() || !it->is_number_integer()) return false;
        long long v = it->get<long long>();
        // The bound keeps later sums of position and size well inside int.
        if (v < -100000 || v > 100000) return false;
        out = static_cast<int>(v);
        return true;
    };
    WindowRect r;
    if (!num("x", r.x) || !num("y", r.y) || !num("width", r.w) || !num("height", r.h)) return std::nullopt;
    if (r.w < 1 || r.h < 1) return std::nullopt;
    return r;
}

bool writeWindowPlace(const std::string& path, const WindowRect& r) {
    nlohmann::json j = {{"x", r.x}, {"y", r.y}, {"width", r.w}, {"height", r.h}};
    // Beside the target, so the rename stays within one directory. The block below closes the
    // stream before the file is renamed.
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << j.dump() << '\n';
        if (!out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) std::filesystem::remove(tmp, ec);
    return !ec;
}

}  // namespace eng
