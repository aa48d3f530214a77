/*
 * Parses the theme's JSON into lookup tables and keeps one shared instance per content folder.
 * current() takes the lock, drops an instance read from another root and loads a new one through
 * fromText(), which hands the parsed document to read(). Bad entries are skipped and noted in
 * errors_, so a partly wrong file still gives a usable theme. The const lookups then work on the
 * filled tables without taking the lock.
 */
#include "engine/ui/theme.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/assets/resources.h"
#include "engine/assets/texture.h"
#include "engine/core/log.h"
#include "engine/core/threads.h"
#include "engine/ui/text.h"

namespace eng::ui {

namespace {

constexpr const char* kThemePath = "UI/Theme";

std::mutex g_mutex;
std::unique_ptr<Theme> g_theme;
std::string g_themeRoot;  // the content folder it was read from

}  // namespace

// Defined here, not in the header, because styles_ owns json objects through unique_ptr and the
// header only forward-declares that type.
Theme::~Theme() = default;

// The reference points into g_theme. It stays valid until reset(), or until a later call finds a
// different content root, so fetch it again instead of storing it.
const Theme& Theme::current() {
    // Another thread loading the theme at start-up is about done when the scene asks.
    std::unique_lock lock(g_mutex, std::defer_lock);
    if (!threads::spinUntil([&] { return lock.try_lock(); })) lock.lock();
    if (g_theme && g_themeRoot != Resources::root()) g_theme.reset();
    if (!g_theme) {
        g_themeRoot = Resources::root();
        std::string file = Resources::find(kThemePath, {".json"});
        auto text = Resources::loadText(std::string(kThemePath) + ".json");
        if (!text) {
            Log::error("Theme: no theme at '" + std::string(kThemePath) + ".json' in the content folder");
            // An empty object parses without errors, so callers still get a theme, and the missing
            // file is not looked for again until reset() or a change of root.
            g_theme = fromText("{}", kThemePath);
        } else {
            g_theme = fromText(*text, file.empty() ? kThemePath : file);
            for (const std::string& e : g_theme->errors()) Log::error(e);
        }
    }
    return *g_theme;
}

void Theme::reset() {
    std::lock_guard lock(g_mutex);
    g_theme.reset();
}

std::unique_ptr<Theme> Theme::fromText(std::string_view json, std::string file) {
    std::unique_ptr<Theme> t(new Theme());
    t->file_ = std::move(file);
    // With exceptions turned off, broken JSON comes back as a discarded value, which the next
    // check turns into an entry in errors_.
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        t->errors_.push_back(t->file_ + ": not a JSON object");
        return t;
    }
    t->read(doc);
    return t;
}

// A section that is absent or not an object is passed over without an error.
void Theme::read(const nlohmann::json& doc) {
    if (auto p = doc.find("palette"); p != doc.end() && p->is_object()) {
        for (auto& [name, value] : p->items()) {
            std::optional<Color> c = value.is_string() ? parseColor(value.get<std::string>()) : std::nullopt;
            if (!c) {
                errors_.push_back(file_ + ": palette colour '" + name + "' is not #RRGGBB or #RRGGBBAA");
                continue;
            }
            palette_[name] = *c;
        }
    }
    if (auto s = doc.find("shapes"); s != doc.end() && s->is_object()) {
        for (auto& [name, value] : s->items()) {
            auto size = value.find("size");
            // The order matters: the array test and the length test must pass before elements 0
            // and 1 are indexed.
            if (!value.is_object() || size == value.end() || !size->is_array() || size->size() != 2 ||
                !(*size)[0].is_number() || !(*size)[1].is_number()) {
                errors_.push_back(file_ + ": shape '" + name + "' needs \"size\": [width, height]");
                continue;
            }
            RoundedRectShape shape;
            shape.width = (*size)[0].get<int>();
            shape.height = (*size)[1].get<int>();
            shape.radius = value.value("radius", 0);
            shape.lip = value.value("lip", 0);
            shape.stroke = value.value("stroke", 0);
            shape.sliced = value.value("sliced", false);
            // Tested after the conversion to int, which drops fractions: a width of 0.5 has become
            // 0 and is refused, while 4096.9 has become 4096 and passes.
            if (shape.width <= 0 || shape.height <= 0 || shape.width > 4096 || shape.height > 4096) {
                errors_.push_back(file_ + ": shape '" + name + "' has a size outside 1..4096");
                continue;
            }
            shapes_[name] = shape;
        }
    }
    if (auto s = doc.find("styles"); s != doc.end() && s->is_object()) {
        for (auto& [name, value] : s->items()) {
            if (!value.is_object()) {
                errors_.push_back(file_ + ": style '" + name + "' is not an object");
                continue;
            }
            styles_[name] = std::make_unique<nlohmann::json>(value);
        }
    }
}

std::optional<Color> Theme::color(std::string_view nameOrHex) const {
    // The palette is asked first, so an entry named "white" wins over the basic colour of that
    // name.
    if (auto it = palette_.find(std::string(nameOrHex)); it != palette_.end()) return it->second;
    return parseColor(nameOrHex);
}

Color Theme::paletteColor(std::string_view name) const {
    if (auto it = palette_.find(std::string(name)); it != palette_.end()) return it->second;
    static std::mutex warned;
    std::lock_guard lock(warned);
    Log::warning("Theme: no palette colour '" + std::string(name) + "'");
    return Color::rgba8(255, 0, 255);
}

std::shared_ptr<Sprite> Theme::shape(std::string_view name) const {
    auto it = shapes_.find(std::string(name));
    if (it == shapes_.end()) return nullptr;
    return roundedRectSprite(it->second, std::string(name));
}

// The pointer belongs to this theme and must not outlive it.
const nlohmann::json* Theme::style(std::string_view name) const {
    auto it = styles_.find(std::string(name));
    return it == styles_.end() ? nullptr : it->second.get();
}

}  // namespace eng::ui
