#pragma once
// Procedural sprites shared by every screen: anti-aliased rounded rectangles and their outlines.
#include <memory>
#include <string>

namespace eng {
struct Sprite;
}

namespace eng::ui {

struct RoundedRectShape {
    int width = 100, height = 100;
    int radius = 0;
    int lip = 0;     // a darker band this many pixels high at the bottom, for a raised look
    int stroke = 0;  // > 0: only an outline this wide
    // Painted as a small nine-slice sprite (corners and a flat middle, stretched to the widget):
    // a large panel then costs a few thousand pixels instead of a million at start-up.
    bool sliced = false;
    bool operator==(const RoundedRectShape&) const = default;
};

// A white sprite tinted by the Image colour, by default drawn whole (one quad per widget leaves no
// seams between patches at fractional scales): the renderer paints it at the size and in the colour
// it is drawn (a pill stays a pill, other corners shrink with the shorter of the two scales). A
// sliced one has its radius as nine-slice borders, for large plain panels. The same shape gives the
// same sprite while anyone holds it.
std::shared_ptr<Sprite> roundedRectSprite(const RoundedRectShape& shape, const std::string& name = {});

}  // namespace eng::ui
