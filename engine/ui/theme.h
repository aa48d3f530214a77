#pragma once
// The one look of the game: the palette (every colour of every screen), the shapes (rounded
// rectangles painted by the engine) and named styles that layout files apply to their widgets.
// Read from the content file "UI/Theme" the first time it is needed.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/math.h"
#include "engine/ui/shapes.h"

namespace eng {
struct Sprite;
}

namespace eng::ui {

class Theme {
public:
    // The theme of the current content folder, read on first use.
    static const Theme& current();
    // Forgets the read theme (the content folder changed); the next current() reads it again.
    static void reset();
    // A theme from JSON text, for tools and tests; problems go to errors().
    static std::unique_ptr<Theme> fromText(std::string_view json, std::string file);

    // A palette name, "#RRGGBB" or "#RRGGBBAA", or a basic colour name (white, black, ...).
    std::optional<Color> color(std::string_view nameOrHex) const;
    // For code that draws outside layout files: the palette colour, or magenta (and one warning) when
    // the theme lacks it, so a missing colour shows rather than hides.
    Color paletteColor(std::string_view name) const;
    // The sprite of a named shape; nullptr when there is none.
    std::shared_ptr<Sprite> shape(std::string_view name) const;
    bool hasShape(std::string_view name) const { return shapes_.count(std::string(name)) > 0; }
    // A named style: a partial layout node ({"image": {...}, "label": {...}, "button": {...}}).
    const nlohmann::json* style(std::string_view name) const;

    const std::string& file() const { return file_; }
    const std::vector<std::string>& errors() const { return errors_; }
    ~Theme();

private:
    Theme() = default;
    void read(const nlohmann::json& doc);

    std::string file_;
    std::unordered_map<std::string, Color> palette_;
    std::unordered_map<std::string, RoundedRectShape> shapes_;
    std::unordered_map<std::string, std::unique_ptr<nlohmann::json>> styles_;
    std::vector<std::string> errors_;
};

}  // namespace eng::ui
