/*
 * Turns JSON layout files into template object trees and hands out copies of them. Parsing gives a
 * ParsedLayout, and Builder makes the tree in two passes: the first creates objects and widgets,
 * the second sets component fields and resolves references once the objects they name exist.
 * Mistakes are collected as LayoutErrors with file and object path, and the rest of the layout is
 * still built where possible. layoutTemplate() looks for a registered template first, then for a
 * build made ahead by the workers, and builds on the calling thread otherwise. The Prebuild state
 * is shared between threads under its mutex.
 */
#include "engine/ui/layout.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/assets/resources.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/threads.h"
#include "engine/ui/layout_handler.h"
#include "engine/ui/layout_schema.h"
#include "engine/ui/one_shot.h"
#include "engine/ui/theme.h"
#include "engine/ui/ui.h"

namespace eng::ui {

using json = nlohmann::json;

// --- registry ---

namespace detail {

// Gives the bare class name: "eng::ui::Button" becomes "Button". The demangler allocates its
// result with malloc, hence the free, which also accepts the null of a failed call; the raw name
// is used then.
std::string prettyType(const std::type_info& t) {
    int status = 0;
    char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && d) ? d : t.name();
    std::free(d);
    if (auto cut = name.rfind("::"); cut != std::string::npos) name = name.substr(cut + 2);
    return name;
}

}  // namespace detail

namespace {

// Copies of layout templates re-point the reference fields the schemas name.
void remapBoundFields(Component& c, const CloneMap& map) {
    // typeid on the reference gives the component's real type, not Component, so the schema found
    // is that of the derived class. A type without a schema has nothing to re-point.
    const ComponentSchema* s = LayoutRegistry::instance().find(std::type_index(typeid(c)));
    if (!s) return;
    for (auto& remap : s->remaps) remap(c, map);
}

}  // namespace

// Built on first use; C++ makes that initialisation happen once even when several threads arrive
// together.
LayoutRegistry& LayoutRegistry::instance() {
    static LayoutRegistry registry;
    return registry;
}

LayoutRegistry::LayoutRegistry() {
    // Installed with the registry itself, so the hook is in place before a type can be registered
    // and a template with bound fields copied.
    setCloneRemapHook(&remapBoundFields);
    add<PlayOnceThenHide>("PlayOnceThenHide", {});
}

// Keeps the two maps in step: the id leads to the name and the name to the schema. The name is
// copied out first because the schema is moved into the map afterwards. Registering a name again
// replaces its schema.
void LayoutRegistry::put(ComponentSchema s) {
    byId_[s.id] = s.type;
    std::string name = s.type;
    byName_[name] = std::move(s);
}

const ComponentSchema* LayoutRegistry::find(std::string_view type) const {
    auto it = byName_.find(std::string(type));
    return it == byName_.end() ? nullptr : &it->second;
}

const ComponentSchema* LayoutRegistry::find(std::type_index id) const {
    // Goes from id to name to schema, so both lookups end at the same stored schema. Null for a
    // type that was not registered.
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : find(it->second);
}

std::vector<std::string> LayoutRegistry::typeNames() const {
    std::vector<std::string> names;
    for (auto& [name, s] : byName_) names.push_back(name);
    return names;
}

std::string LayoutError::text() const {
    // Reads like "ui/Menu.json: Panel/Title: unknown key 'colour'"; an empty object path stands
    // for the root.
    return file + ": " + (object.empty() ? std::string("(root)") : object) + ": " + message;
}

// --- building ---

namespace {

// The depth starts at 0 and grows by one per prefab entered, so eight nested prefabs are built and
// a ninth is refused. This is what ends a prefab that includes itself.
constexpr int kMaxPrefabDepth = 8;

// Keys a node may carry; anything else is a typo worth reporting.
const std::set<std::string> kNodeKeys = {"name",     "active",       "rect",   "style",         "image",
                                         "rawImage", "canvasScaler", "label",  "richLabel",     "button",
                                         "canvas",   "canvasGroup",  "layout", "layoutElement", "scrollView",
                                         "animator", "components",   "prefab", "children",      "comment"};

struct Pending {
    // Second pass: references resolve once the whole tree exists.
    std::function<void()> run;
};

// Builds one file; a prefab gets a Builder of its own. Deferred steps capture this builder and
// references to objects in the tree, so they have to run while both are alive, which build() and
// prefab() see to before they return.
class Builder {
public:
    explicit Builder(std::string file) : file_(std::move(file)), theme_(Theme::current()) {}

    LayoutBuild build(const json& doc) {
        LayoutBuild out;
        // Without an object at the top there is nothing to build: the result has an error and a
        // null root, which callers have to check.
        if (!doc.is_object()) {
            error("", "the file is not a JSON object");
            out.errors = std::move(errors_);
            return out;
        }
        out.root = Object::makeTemplate(doc.value("name", std::string("Layout")));
        root_ = out.root.get();
        node(*root_, doc, "", 0);
        // The steps run in the order they were queued. A step must not queue another one: growing
        // the vector would invalidate this loop.
        for (auto& p : pending_) p.run();
        out.errors = std::move(errors_);
        return out;
    }

    void error(const std::string& object, const std::string& message) { errors_.push_back({file_, object, message}); }

private:
    // --- values ---
    template <typename F>
    bool vec2(const json& v, F&& set) {
        // Checks both numbers before calling the setter, so a malformed pair leaves the target as
        // it was.
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
        set(Vec2{v[0].get<float>(), v[1].get<float>()});
        return true;
    }

    std::optional<Color> color(const json& v) {
        // Empty both for a value that is not a string and for a colour the theme does not know;
        // the caller chooses the message.
        if (!v.is_string()) return std::nullopt;
        return theme_.color(v.get<std::string>());
    }

    std::shared_ptr<Sprite> sprite(const std::string& where, const json& v) {
        // Null can mean "no picture" as well as a mistake: an empty string gives null without an
        // error, while the other failures have been reported here by the time this returns.
        if (!v.is_string()) {
            error(where, "a sprite must be a picture path or @shape");
            return nullptr;
        }
        std::string s = v.get<std::string>();
        if (s.empty()) return nullptr;
        if (s[0] == '@') {
            auto sp = theme_.shape(s.substr(1));
            if (!sp) error(where, "no shape '" + s.substr(1) + "' in the theme");
            return sp;
        }
        // Looked for before loading, so that a missing picture is reported with the object that
        // asked for it.
        if (Resources::find(s, {".png", ".jpg", ".jpeg"}).empty()) {
            error(where, "missing sprite '" + s + "'");
            return nullptr;
        }
        return Resources::loadSprite(s);
    }

    // Names are matched exactly, case included; an unknown one gives an empty result, which
    // callers turn into a "wrong form" error.
    static std::optional<TextAnchor> anchor(const std::string& s) {
        static const std::map<std::string, TextAnchor> names = {
            {"UpperLeft", TextAnchor::UpperLeft},       {"UpperCenter", TextAnchor::UpperCenter},
            {"UpperRight", TextAnchor::UpperRight},     {"MiddleLeft", TextAnchor::MiddleLeft},
            {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
            {"LowerLeft", TextAnchor::LowerLeft},       {"LowerCenter", TextAnchor::LowerCenter},
            {"LowerRight", TextAnchor::LowerRight}};
        auto it = names.find(s);
        if (it == names.end()) return std::nullopt;
        return it->second;
    }

    // Same rule as anchor(): exact names, and an empty result for others.
    static std::optional<Ease> ease(const std::string& s) {
        static const std::map<std::string, Ease> names = {
            {"Linear", Ease::Linear},         {"InQuad", Ease::InQuad},   {"OutQuad", Ease::OutQuad},
            {"InOutQuad", Ease::InOutQuad},   {"InCubic", Ease::InCubic}, {"OutCubic", Ease::OutCubic},
            {"InOutCubic", Ease::InOutCubic}, {"InSine", Ease::InSine},   {"OutSine", Ease::OutSine},
            {"InOutSine", Ease::InOutSine},   {"InBack", Ease::InBack},   {"OutBack", Ease::OutBack}};
        auto it = names.find(s);
        if (it == names.end()) return std::nullopt;
        return it->second;
    }

    // A styled node's keys: its styles' in order, under its own (the node's win, as a merge patch
    // would have them). Children are left out: copying them for every node would copy each subtree
    // once per level above it.
    json withStyles(const json& n, const std::string& where) {
        // The caller has checked that "style" exists, so the iterator below can be used directly.
        // A single name and a list are both accepted; list entries that are not strings are passed
        // over.
        std::vector<std::string> names;
        if (auto st = n.find("style"); st->is_string())
            names.push_back(st->get<std::string>());
        else if (st->is_array())
            for (auto& s : *st)
                if (s.is_string()) names.push_back(s.get<std::string>());
        // Built up in layers: the styles in order first, then the node's own keys. Components and
        // clips are gathered in separate lists, because a merge patch replaces a whole array
        // instead of joining it.
        json merged = json::object();
        // Components add up (styles' first, in order, then the node's own): a style that brings a
        // behaviour, such as the press animation, must not be lost on a node with components of its own.
        // Likewise animator clips: the node's own join the styles' (one of the same name replaces it),
        // so a button keeps the style's press beside clips of its own.
        json components = json::array(), clips = json::array();
        auto addComponents = [&](const json& from) {
            if (auto c = from.find("components"); c != from.end() && c->is_array())
                for (auto& e : *c) components.push_back(e);
        };
        auto addClips = [&](const json& from) {
            auto a = from.find("animator");
            if (a == from.end() || !a->is_object()) return;
            auto c = a->find("clips");
            if (c == a->end() || !c->is_array()) return;
            // A clip of the same name is removed and the new one goes to the end: [press, idle]
            // plus an own press gives [idle, press]. Nameless clips are just appended; the clip
            // reader reports them later.
            for (auto& clip : *c) {
                if (clip.is_object() && clip.contains("name"))
                    for (auto it = clips.begin(); it != clips.end(); ++it)
                        if (it->is_object() && it->value("name", json()) == clip["name"]) {
                            clips.erase(it);
                            break;
                        }
                clips.push_back(clip);
            }
        };
        for (const std::string& name : names) {
            const json* style = theme_.style(name);
            // An unknown style is reported and skipped, and the node still gets the others.
            if (!style) {
                error(where, "no style '" + name + "' in the theme");
                continue;
            }
            // Nested objects merge key by key, so a later style can change the colour of an
            // "image" block and keep the sprite an earlier one set.
            merged.merge_patch(*style);
            addComponents(*style);
            addClips(*style);
        }
        for (auto it = n.begin(); it != n.end(); ++it) {
            if (it.key() == "children" || it.key() == "style") continue;
            // A null on the node takes a key away that a style brought: "image": null gives a
            // styled node without an image.
            if (it->is_null())
                merged.erase(it.key());
            else
                merged[it.key()].merge_patch(*it);
        }
        // Non-empty here means that a style brought components; otherwise the node's own list is
        // already in the merge as it stands.
        if (!components.empty()) {
            addComponents(n);
            // A "components" value that is not a list is not covered up. A null therefore drops
            // the styles' components, and some other wrong type stays in the merge for
            // components() to report.
            if (auto c = n.find("components"); c == n.end() || c->is_array()) merged["components"] = components;
        }
        if (!clips.empty()) {
            addClips(n);
            // Looked up in the merge, not in the node: if the node removed the animator with null,
            // the styles' clips are dropped with it.
            auto a = merged.find("animator");
            if (a != merged.end() && a->is_object()) {
                auto c = a->find("clips");
                if (c == a->end() || c->is_array()) (*a)["clips"] = clips;
            }
        }
        return merged;
    }

    // --- nodes ---
    void node(Object& o, const json& raw, const std::string& where, int depth) {
        // Also reached from the children loop, which lets a nameless entry go no further, and from
        // prefab().
        if (!raw.is_object()) {
            error(where, "an object entry must be a JSON object");
            return;
        }
        // A node without styles is read where it stands; a styled one's merge is kept for the second
        // pass, whose field values point into it.
        const json& n = raw.contains("style") ? kept_.emplace_back(withStyles(raw, where)) : raw;
        // The prefab goes first so that the node's own "rect" and "active" are applied over what
        // the prefab's root set. When it cannot be built, the rest of the node is left out too,
        // children included.
        if (auto p = n.find("prefab"); p != n.end()) {
            if (!prefab(o, *p, where, depth)) return;
        }
        // A typo is reported but does not stop the keys that are known.
        for (auto& [key, value] : n.items())
            if (!kNodeKeys.count(key)) error(where, "unknown key '" + key + "'");
        if (auto a = n.find("active"); a != n.end()) {
            if (a->is_boolean())
                o.setActive(a->get<bool>());
            else
                error(where, "\"active\" must be true or false");
        }
        if (auto r = n.find("rect"); r != n.end()) rect(o, *r, where);

        // Widgets in the order they depend on each other: graphics before the button that tints
        // them, everything before the components that look them up.
        if (auto v = n.find("canvas"); v != n.end()) canvas(o, *v, where);
        if (auto v = n.find("canvasScaler"); v != n.end()) canvasScaler(o, *v, where);
        if (auto v = n.find("canvasGroup"); v != n.end()) canvasGroup(o, *v, where);
        if (auto v = n.find("image"); v != n.end()) image(o, *v, where);
        if (auto v = n.find("rawImage"); v != n.end()) rawImage(o, *v, where);
        if (auto v = n.find("label"); v != n.end()) label<Label>(o, *v, where, TagTarget::Label);
        if (auto v = n.find("richLabel"); v != n.end()) label<RichLabel>(o, *v, where, TagTarget::RichLabel);
        if (auto v = n.find("layout"); v != n.end()) layoutGroup(o, *v, where);
        if (auto v = n.find("layoutElement"); v != n.end()) layoutElement(o, *v, where);
        if (auto v = n.find("scrollView"); v != n.end()) scrollView(o, *v, where);
        if (auto v = n.find("button"); v != n.end()) button(o, *v, where);
        if (auto v = n.find("animator"); v != n.end()) animator(o, *v, where);
        if (auto v = n.find("components"); v != n.end()) components(o, *v, where);

        // Taken from the raw node, since the styled merge leaves the children out. They come after
        // the node's widgets, which is why widget keys that name a child have to wait for the
        // second pass.
        if (auto c = raw.find("children"); c != raw.end()) {
            if (!c->is_array()) {
                error(where, "\"children\" must be a list");
                return;
            }
            // Names taken at this level. Paths name objects by them, so two siblings of one name
            // could not be told apart.
            std::set<std::string> names;
            for (auto& child : *c) {
                std::string name = child.is_object() ? child.value("name", std::string()) : std::string();
                // A prefab node may leave out its name and gets the last part of the path:
                // "ui/Card" becomes "Card".
                if (name.empty() && child.is_object() && child.contains("prefab")) name = prefabName(child["prefab"]);
                // Error paths grow with the tree: "Title" inside "Panel" is reported as
                // "Panel/Title", and the root's direct children carry just their name.
                std::string childWhere = where.empty() ? name : where + "/" + name;
                if (name.empty()) {
                    // A nameless entry is skipped with everything below it. The two checks after
                    // it merely report, and the object is still built.
                    error(childWhere, "an object needs a \"name\"");
                    continue;
                }
                if (name.find('/') != std::string::npos) error(childWhere, "an object name cannot hold '/'");
                if (!names.insert(name).second) error(childWhere, "duplicate object name '" + name + "'");
                Object* ch = engine_create(name, &o);
                // The depth is passed on unchanged: plain nesting has no limit here, as the count
                // is for prefabs.
                node(*ch, child, childWhere, depth);
            }
        }
    }

    static std::string prefabName(const json& p) {
        if (!p.is_string()) return {};
        std::string s = p.get<std::string>();
        auto cut = s.rfind('/');
        return cut == std::string::npos ? s : s.substr(cut + 1);
    }

    // Objects of a template are detached: created and parented without an engine.
    Object* engine_create(const std::string& name, Object* parent) { return parent->addTemplateChild(name); }

    // A node whose body is another layout file: that file's root is built here, then the node's own
    // keys (other than name and prefab) apply on top.
    bool prefab(Object& o, const json& p, const std::string& where, int depth) {
        // False stops the including node; true means that the prefab's tree was built, even if it
        // holds errors of its own.
        if (!p.is_string()) {
            error(where, "\"prefab\" must be a content path");
            return false;
        }
        if (depth >= kMaxPrefabDepth) {
            error(where,
                  "prefabs nest deeper than " + std::to_string(kMaxPrefabDepth) + " (a prefab that includes itself?)");
            return false;
        }
        std::string path = p.get<std::string>();
        // The file is looked for before it is loaded, and both failures end in the same "missing
        // prefab" message.
        auto text = Resources::find(path, {".json"}).empty() ? std::nullopt : Resources::loadText(path + ".json");
        if (!text) {
            error(where, "missing prefab '" + path + "'");
            return false;
        }
        // The false turns exceptions off: text that does not parse comes back as a discarded
        // value, which is tested next.
        json doc = json::parse(*text, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) {
            error(where, "prefab '" + path + "' is not a JSON object");
            return false;
        }
        // References inside a prefab name objects of the prefab: they resolve as soon as it is built.
        Builder inner(path + ".json");
        // The including object serves as the prefab's root. Paths in the prefab start there and
        // its handlers are searched no higher, so it cannot refer to objects around it.
        inner.root_ = &o;
        json body = std::move(doc);
        body.erase("name");
        // Starts with an empty object path, because errors from here on name the prefab's file and
        // are counted from its own root.
        inner.node(o, body, "", depth + 1);
        // Has to happen before the function ends: the queued steps point into body and into inner,
        // which are both locals.
        for (auto& pend : inner.pending_) pend.run();
        // Moved to the outer list with their own file name, so the caller sees errors from nested
        // files as well.
        for (auto& e : inner.errors_) errors_.push_back(std::move(e));
        return true;
    }

    void rect(Object& o, const json& r, const std::string& where) {
        if (r.is_string() && r.get<std::string>() == "stretch") {
            o.rect.stretch();
            return;
        }
        if (!r.is_object()) {
            error(where, "\"rect\" must be \"stretch\" or an object");
            return;
        }
        RectTransform& t = o.rect;
        // Applied ahead of the loop, so that "stretch" is a starting point which the other keys
        // then adjust, whatever their order in the file.
        if (r.value("stretch", false)) t.stretch();
        // The JSON library sorts the keys by name, so "anchor" is read before "anchorMax" and
        // "anchorMin" and they can refine it: anchor [0, 0] with anchorMax [1, 0] leaves the
        // minimum at (0, 0) and the maximum at (1, 0).
        for (auto& [key, v] : r.items()) {
            bool ok = true;
            if (key == "stretch")
                ok = v.is_boolean();
            else if (key == "anchor")
                ok = vec2(v, [&](Vec2 a) { t.anchorMin = t.anchorMax = a; });
            else if (key == "anchorMin")
                ok = vec2(v, [&](Vec2 a) { t.anchorMin = a; });
            else if (key == "anchorMax")
                ok = vec2(v, [&](Vec2 a) { t.anchorMax = a; });
            else if (key == "pivot")
                ok = vec2(v, [&](Vec2 a) { t.pivot = a; });
            else if (key == "pos")
                ok = vec2(v, [&](Vec2 a) { t.anchoredPosition = a; });
            else if (key == "size")
                ok = vec2(v, [&](Vec2 a) { t.sizeDelta = a; });
            else if (key == "scale")
                ok = vec2(v, [&](Vec2 a) { t.localScale = a; });
            else if (key == "rotation") {
                ok = v.is_number();
                if (ok) t.rotation = v.get<float>();
            } else {
                // Goes on to the next key at once, so an unknown key is not reported a second time
                // as having the wrong form.
                error(where, "unknown rect key '" + key + "'");
                continue;
            }
            if (!ok)
                error(where, "rect \"" + key + "\" has the wrong form (a pair of numbers, or a number for rotation)");
        }
    }

    // Reads each known key of a widget block; reports unknown keys.
    template <typename F>
    void keys(const json& block, const std::string& where, const char* widget, F&& each) {
        // The widget is added before this is called in most blocks, so a block that is not an
        // object still leaves a widget with its default values. The callback does the setting and
        // answers with a code, which is turned into a message here in one place.
        if (!block.is_object()) {
            error(where, std::string("\"") + widget + "\" must be an object");
            return;
        }
        for (auto& [key, v] : block.items()) {
            // Comments are allowed in the blocks that are read through here and are not passed to
            // the callback.
            if (key == "comment") continue;
            int r = each(key, v);  // 1 ok, 0 wrong form, -1 unknown key
            if (r < 0)
                error(where, std::string("unknown ") + widget + " key '" + key + "'");
            else if (r == 0)
                error(where, std::string(widget) + " \"" + key + "\" has the wrong form");
        }
    }

    // Answers with the codes that keys() expects, for use as a key handler's return value.
    int setColor(const json& v, const std::function<void(Color)>& set, const std::string& where) {
        if (!v.is_string()) return 0;
        auto c = color(v);
        if (!c) {
            // Returns 1 although nothing was set: the exact message has been given, and 0 would
            // add a vaguer one about the wrong form.
            error(where, "no colour '" + v.get<std::string>() + "' in the palette (nor #RRGGBB)");
            return 1;
        }
        set(*c);
        return 1;
    }

    void canvas(Object& o, const json& b, const std::string& where) {
        auto* c = o.addComponent<Canvas>();
        keys(b, where, "canvas", [&](const std::string& k, const json& v) -> int {
            // This form is used through the widget readers: the setter runs, and the comma makes
            // the expression 1. A value of the wrong type skips the setter and gives 0. Here 1.5
            // is refused, as the order has to be a whole number.
            if (k == "sortOrder") return v.is_number_integer() ? (c->setSortOrder(v.get<int>()), 1) : 0;
            if (k == "overrideSorting") return v.is_boolean() ? (c->setOverrideSorting(v.get<bool>()), 1) : 0;
            return -1;
        });
    }

    void canvasScaler(Object& o, const json& b, const std::string& where) {
        auto* c = o.addComponent<CanvasScaler>();
        keys(b, where, "canvasScaler", [&](const std::string& k, const json& v) -> int {
            // vec2() checks the pair and calls the setter; its true or false becomes the 1 or 0
            // that keys() expects.
            if (k == "reference") return vec2(v, [&](Vec2 r) { c->setReferenceResolution(r); }) ? 1 : 0;
            if (k == "match") return v.is_number() ? (c->setMatchWidthOrHeight(v.get<float>()), 1) : 0;
            return -1;
        });
    }

    void canvasGroup(Object& o, const json& b, const std::string& where) {
        auto* g = o.addComponent<CanvasGroup>();
        keys(b, where, "canvasGroup", [&](const std::string& k, const json& v) -> int {
            if (k == "alpha") return v.is_number() ? (g->setAlpha(v.get<float>()), 1) : 0;
            if (k == "interactable") return v.is_boolean() ? (g->setInteractable(v.get<bool>()), 1) : 0;
            if (k == "blocksRaycasts") return v.is_boolean() ? (g->setBlocksRaycasts(v.get<bool>()), 1) : 0;
            if (k == "ignoreParentGroups") return v.is_boolean() ? (g->setIgnoreParentGroups(v.get<bool>()), 1) : 0;
            return -1;
        });
    }

    // Keys shared by every graphic.
    // Opacity multiplies the colour's, so it goes on after the block's colour whatever the key order.
    static void applyAlpha(Graphic& g, const json& block) {
        // setAlpha overwrites the alpha that came with the colour: a colour of alpha 0.5 with
        // "alpha": 0.8 ends at 0.8. A value that is not a number was reported by graphicKey().
        if (auto a = block.find("alpha"); a != block.end() && a->is_number()) g.setAlpha(a->get<float>());
    }

    // Gives -1 for a key that is not shared, so the widget can go on to try its own keys; 0 and 1
    // are final answers.
    int graphicKey(Graphic& g, const std::string& k, const json& v, const std::string& where) {
        if (k == "color")
            return setColor(
                v, [&](Color c) { g.setColor(c); }, where);
        if (k == "alpha") return v.is_number() ? 1 : 0;  // applied after the colour (keys come sorted)
        if (k == "raycast") return v.is_boolean() ? (g.setRaycastTarget(v.get<bool>()), 1) : 0;
        return -1;
    }

    // The value must be a string, which callers make sure of. Both hooks are optional: without
    // exists the name is not checked, and without attach the tag cannot be used and is reported.
    // An unknown tag is reported but still attached.
    void tag(Object& o, const json& v, const std::string& where, TagTarget target) {
        const std::string t = v.get<std::string>();
        TagSupport& tags = LayoutRegistry::instance().tags;
        if (tags.exists && !tags.exists(t, target)) error(where, "missing string-table tag '" + t + "'");
        if (tags.attach)
            tags.attach(o, t, target);
        else
            error(where, "\"tag\" needs the game's localization (no tag support registered)");
    }

    void image(Object& o, const json& b, const std::string& where) {
        auto* img = o.addComponent<Image>();
        // Kept until the block has been read, so the tag is attached to a finished image.
        std::string tagName;
        keys(b, where, "image", [&](const std::string& k, const json& v) -> int {
            if (int r = graphicKey(*img, k, v, where); r >= 0) return r;
            if (k == "sprite") {
                // sprite() has reported what was wrong, so this key answers 1 even when no picture
                // was set. An empty picture name leaves the image a plain rectangle.
                if (auto s = sprite(where, v)) {
                    img->setSprite(s);
                    // A sliced shape is drawn sliced unless the block says otherwise.
                    if (s->sliced() && !b.contains("type")) img->setType(ImageType::Sliced);
                }
                return 1;
            }
            if (k == "type") {
                // The three names are matched exactly; another string counts as the wrong form and
                // leaves the type unchanged.
                if (!v.is_string()) return 0;
                std::string t = v.get<std::string>();
                if (t == "simple")
                    img->setType(ImageType::Simple);
                else if (t == "sliced")
                    img->setType(ImageType::Sliced);
                else if (t == "filled")
                    img->setType(ImageType::Filled);
                else
                    return 0;
                return 1;
            }
            if (k == "fillAmount") return v.is_number() ? (img->setFillAmount(v.get<float>()), 1) : 0;
            if (k == "fillClockwise") return v.is_boolean() ? (img->setFillClockwise(v.get<bool>()), 1) : 0;
            if (k == "fillOrigin") {
                if (!v.is_string()) return 0;
                std::string s = v.get<std::string>();
                if (s == "bottom")
                    img->setFillOrigin(FillOrigin::Bottom);
                else if (s == "right")
                    img->setFillOrigin(FillOrigin::Right);
                else if (s == "top")
                    img->setFillOrigin(FillOrigin::Top);
                else if (s == "left")
                    img->setFillOrigin(FillOrigin::Left);
                else
                    return 0;
                return 1;
            }
            if (k == "preserveAspect") return v.is_boolean() ? (img->setPreserveAspect(v.get<bool>()), 1) : 0;
            if (k == "pixelsPerUnit") return v.is_number() ? (img->setPixelsPerUnitMultiplier(v.get<float>()), 1) : 0;
            if (k == "tag") return v.is_string() ? (tagName = v.get<std::string>(), 1) : 0;
            return -1;
        });
        // Called outside keys(), which has already reported a block that is not an object; looking
        // up a key in it is meaningful just for an object.
        if (b.is_object()) applyAlpha(*img, b);
        if (!tagName.empty()) tag(o, json(tagName), where, TagTarget::Image);
    }

    void rawImage(Object& o, const json& b, const std::string& where) {
        auto* img = o.addComponent<RawImage>();
        // Knows the shared graphic keys and no others: a layout file cannot name the texture,
        // which has to be set from code.
        keys(b, where, "rawImage",
             [&](const std::string& k, const json& v) -> int { return graphicKey(*img, k, v, where); });
        if (b.is_object()) applyAlpha(*img, b);
    }

    // One reader for both label classes; the target chooses the widget name used in messages and
    // is handed on with the tag.
    template <typename L>
    void label(Object& o, const json& b, const std::string& where, TagTarget target) {
        auto* l = o.addComponent<L>();
        std::string tagName;
        // Collected first and applied after the loop, because keys come sorted and "bestFit" is
        // read before the "size" it depends on. Without a "size" the label's own default is used.
        float size = l->fontSize();
        bool bestFit = false;
        float bestFitMin = -1;
        keys(b, where, target == TagTarget::Label ? "label" : "richLabel",
             [&](const std::string& k, const json& v) -> int {
                 if (int r = graphicKey(*l, k, v, where); r >= 0) return r;
                 if (k == "text") return v.is_string() ? (l->setText(v.get<std::string>()), 1) : 0;
                 if (k == "tag") return v.is_string() ? (tagName = v.get<std::string>(), 1) : 0;
                 if (k == "font") return v.is_string() ? (l->setFont(v.get<std::string>()), 1) : 0;
                 if (k == "size") return v.is_number() ? (size = v.get<float>(), 1) : 0;
                 if (k == "bold") return v.is_boolean() ? (l->setBold(v.get<bool>()), 1) : 0;
                 if (k == "italic") return v.is_boolean() ? (l->setItalic(v.get<bool>()), 1) : 0;
                 if (k == "wrap") return v.is_boolean() ? (l->setWrap(v.get<bool>()), 1) : 0;
                 if (k == "lineSpacing") return v.is_number() ? (l->setLineSpacing(v.get<float>()), 1) : 0;
                 if (k == "align") {
                     auto a = v.is_string() ? anchor(v.get<std::string>()) : std::nullopt;
                     return a ? (l->setAlignment(*a), 1) : 0;
                 }
                 if (k == "bestFit") {
                     // true: down to 40 % of the size; a number: down to that size.
                     if (v.is_boolean()) return bestFit = v.get<bool>(), 1;
                     // The number switches best fit on as well as giving its lower limit.
                     if (v.is_number()) return bestFit = true, bestFitMin = v.get<float>(), 1;
                     return 0;
                 }
                 if (k == "outline") {
                     // The width is required. The colour may be left out, and black is used then,
                     // as it is for a colour the theme cannot find.
                     if (!v.is_object() || !v.contains("width") || !v["width"].is_number()) return 0;
                     Color c = Color::black();
                     if (v.contains("color"))
                         if (auto cc = color(v["color"])) c = *cc;
                     l->setOutline(c, v["width"].get<float>());
                     return 1;
                 }
                 return -1;
             });
        // The limit is worked out from the final size: size 50 with "bestFit": true may shrink to
        // 20, with "bestFit": 12 to 12. A limit of zero or less counts as not given.
        l->setFontSize(size);
        if (b.is_object()) applyAlpha(*l, b);
        if (bestFit) l->setBestFit(true, bestFitMin > 0 ? bestFitMin : size * 0.4f);
        if (!tagName.empty()) tag(o, json(tagName), where, target);
    }

    void layoutGroup(Object& o, const json& b, const std::string& where) {
        // Needed before the other keys, as it decides which class is created. A block that is not
        // an object is taken as vertical here and reported by keys() below.
        std::string dir = b.is_object() ? b.value("direction", std::string("vertical")) : "vertical";
        LayoutGroup* g = nullptr;
        if (dir == "horizontal")
            g = o.addComponent<HorizontalLayoutGroup>();
        else if (dir == "vertical")
            g = o.addComponent<VerticalLayoutGroup>();
        else {
            // Nothing is added for an unknown direction, and the block's other keys are not looked
            // at.
            error(where, "layout \"direction\" must be horizontal or vertical");
            return;
        }
        keys(b, where, "layout", [&](const std::string& k, const json& v) -> int {
            // Already read above; answering 1 keeps it from being reported as unknown.
            if (k == "direction") return 1;
            if (k == "spacing") return v.is_number() ? (g->setSpacing(v.get<float>()), 1) : 0;
            if (k == "padding") {
                // The four numbers are checked before the setter is called, so a half-valid list
                // changes nothing.
                if (!v.is_array() || v.size() != 4) return 0;
                for (auto& x : v)
                    if (!x.is_number()) return 0;
                g->setPadding({v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()});
                return 1;
            }
            if (k == "align") {
                auto a = v.is_string() ? anchor(v.get<std::string>()) : std::nullopt;
                return a ? (g->setChildAlignment(*a), 1) : 0;
            }
            if (k == "controlChildSize")
                return v.is_array() && v.size() == 2 && v[0].is_boolean() && v[1].is_boolean()
                           ? (g->setControlChildSize(v[0].get<bool>(), v[1].get<bool>()), 1)
                           : 0;
            if (k == "forceExpand")
                return v.is_array() && v.size() == 2 && v[0].is_boolean() && v[1].is_boolean()
                           ? (g->setChildForceExpand(v[0].get<bool>(), v[1].get<bool>()), 1)
                           : 0;
            if (k == "fitContent") return v.is_boolean() ? (g->setFitContent(v.get<bool>()), 1) : 0;
            return -1;
        });
    }

    void layoutElement(Object& o, const json& b, const std::string& where) {
        auto* e = o.addComponent<LayoutElement>();
        keys(b, where, "layoutElement", [&](const std::string& k, const json& v) -> int {
            // These are plain fields, so the assignment itself stands where other widgets call a
            // setter.
            if (k == "width") return v.is_number() ? (e->preferredWidth = v.get<float>(), 1) : 0;
            if (k == "height") return v.is_number() ? (e->preferredHeight = v.get<float>(), 1) : 0;
            if (k == "ignore") return v.is_boolean() ? (e->ignoreLayout = v.get<bool>(), 1) : 0;
            return -1;
        });
    }

    void scrollView(Object& o, const json& b, const std::string& where) {
        auto* s = o.addComponent<ScrollView>();
        keys(b, where, "scrollView", [&](const std::string& k, const json& v) -> int {
            if (k == "vertical") return v.is_boolean() ? (s->vertical = v.get<bool>(), 1) : 0;
            if (k == "horizontal") return v.is_boolean() ? (s->horizontal = v.get<bool>(), 1) : 0;
            if (k == "inertia") return v.is_boolean() ? (s->inertia = v.get<bool>(), 1) : 0;
            if (k == "sensitivity") return v.is_number() ? (s->scrollSensitivity = v.get<float>(), 1) : 0;
            if (k == "clip") return v.is_boolean() ? (s->setClip(v.get<bool>()), 1) : 0;
            if (k == "content") {
                if (!v.is_string()) return 0;
                std::string path = v.get<std::string>();
                // The content is normally a child, and children are created after this widget, so
                // the lookup waits for the second pass. The Ref is tested there in case the view
                // no longer exists.
                Ref<ScrollView> ref(s);
                pending_.push_back({[this, ref, path, where, &o] {
                    Object* c = resolve(o, path, where);
                    if (c && ref) ref->setContent(c);
                }});
                return 1;
            }
            return -1;
        });
    }

    void button(Object& o, const json& b, const std::string& where) {
        // Runs after the graphics and the scroll view of the same node have been added, as the
        // order in node() sets out.
        auto* btn = o.addComponent<Button>();
        keys(b, where, "button", [&](const std::string& k, const json& v) -> int {
            if (k == "transition") {
                if (!v.is_string()) return 0;
                std::string t = v.get<std::string>();
                if (t == "none")
                    btn->setTransition(ButtonTransition::None);
                else if (t == "tint")
                    btn->setTransition(ButtonTransition::ColorTint);
                else if (t == "scale")
                    btn->setTransition(ButtonTransition::Scale);
                else
                    return 0;
                return 1;
            }
            if (k == "pressedScale") return v.is_number() ? (btn->pressedScale = v.get<float>(), 1) : 0;
            // The button colours are stored by the setter passed in, so they share the palette
            // lookup and the messages of setColor().
            if (k == "normalColor")
                return setColor(
                    v, [&](Color c) { btn->normalColor = c; }, where);
            if (k == "pressedColor")
                return setColor(
                    v, [&](Color c) { btn->pressedColor = c; }, where);
            if (k == "disabledColor")
                return setColor(
                    v, [&](Color c) { btn->disabledColor = c; }, where);
            if (k == "interactable") return v.is_boolean() ? (btn->setInteractable(v.get<bool>()), 1) : 0;
            if (k == "target") {
                if (!v.is_string()) return 0;
                std::string path = v.get<std::string>();
                // Two things can fail later: the path may lead nowhere, which resolve() reports,
                // or to an object that has no graphic to tint, which is reported here. In both
                // cases the button keeps the target it had.
                pending_.push_back({[this, btn, path, where, &o] {
                    if (Object* t = resolve(o, path, where)) {
                        if (auto* g = t->getComponent<Graphic>())
                            btn->setTargetGraphic(g);
                        else
                            error(where, "button target '" + path + "' has no graphic");
                    }
                }});
                return 1;
            }
            if (k == "onClick") {
                // The names are collected before any is queued, so a list with one entry that is
                // not a string binds none of them. Otherwise they are bound in the order written.
                std::vector<std::string> names;
                if (v.is_string())
                    names.push_back(v.get<std::string>());
                else if (v.is_array()) {
                    for (auto& x : v) {
                        if (!x.is_string()) return 0;
                        names.push_back(x.get<std::string>());
                    }
                } else {
                    return 0;
                }
                for (auto& name : names) pending_.push_back({[this, &o, name, where] { bindHandler(o, name, where); }});
                return 1;
            }
            return -1;
        });
    }

    // "Handler" or "Type.Handler": the first component from the button up to the layout's root
    // whose schema has that handler; "path:Type.Handler" on the object at that path.
    void bindHandler(Object& o, const std::string& binding, const std::string& where) {
        std::string type, name = binding, path;
        bool elsewhere = false;
        // Traced for "Panel/List:Scroller.Up": the colon splits off the path "Panel/List", then
        // the dot splits the rest into type "Scroller" and handler "Up". A plain "Up" leaves path
        // and type empty.
        if (auto colon = binding.find(':'); colon != std::string::npos) {
            path = binding.substr(0, colon);
            name = binding.substr(colon + 1);
            elsewhere = true;
        }
        if (auto dot = name.find('.'); dot != std::string::npos) {
            type = name.substr(0, dot);
            name = name.substr(dot + 1);
        }
        const LayoutRegistry& reg = LayoutRegistry::instance();
        // Checked before the search, so a misspelt type gets its own message instead of "no
        // handler".
        if (!type.empty() && !reg.find(type)) {
            error(where, "onClick names an unknown component type '" + type + "'");
            return;
        }
        Object* start = &o;
        // resolve() has reported the bad path, so no second error is added.
        if (elsewhere && !(start = resolve(o, path, where))) return;
        // With a path just that one object is examined. Without one the search climbs from the
        // button and stops after the root of this file, which for a prefab is the object that
        // includes it.
        for (Object* at = start; at; at = (elsewhere || at == root_) ? nullptr : at->parent()) {
            for (auto& c : at->components()) {
                const ComponentSchema* s = reg.find(std::type_index(typeid(*c)));
                // Components without a schema cannot offer handlers, and a given type must match
                // exactly.
                if (!s || (!type.empty() && s->type != type)) continue;
                if (const HandlerSpec* h = s->handler(name)) {
                    // The link is added to the button's object, not to the one that owns the
                    // handler; several onClick names give several of these.
                    auto* bound = o.addComponent<LayoutHandler>();
                    // Records the full name, even if the file used a short one: "Up" found on a
                    // Scroller is kept as "Scroller.Up", with the path in front when one was
                    // given.
                    bound->handlerName = (elsewhere ? path + ":" : std::string()) + s->type + "." + name;
                    bound->target.reset(c.get());
                    bound->call = h->call;
                    return;
                }
            }
        }
        error(where, "no handler '" + binding + "' on " +
                         (elsewhere ? "'" + path + "'" : std::string("this object or above it in the layout")));
    }

    void animator(Object& o, const json& b, const std::string& where) {
        // Tested before the component is added, so a malformed block leaves no empty animator
        // behind.
        if (!b.is_object()) {
            error(where, "\"animator\" must be an object");
            return;
        }
        auto* a = o.addComponent<Animator>();
        std::map<std::string, std::shared_ptr<AnimationClip>> clips;
        // Keeps the clip names in file order, which the map, sorted by name, would lose. Used when
        // the states are made from the clips.
        std::vector<std::string> order;
        keys(b, where, "animator", [&](const std::string& k, const json& v) -> int {
            if (k == "clips") {
                if (!v.is_array()) return 0;
                for (auto& c : v) {
                    auto clip = animationClip(c, where);
                    // animationClip() has reported the reason; the other clips are still read.
                    if (!clip) continue;
                    // Reported, and the later clip takes the place of the earlier one.
                    if (clips.count(clip->name)) error(where, "duplicate clip '" + clip->name + "'");
                    order.push_back(clip->name);
                    clips[clip->name] = clip;
                }
                return 1;
            }
            if (k == "unscaledTime") return v.is_boolean() ? (a->unscaledTime = v.get<bool>(), 1) : 0;
            if (k == "speed") return v.is_number() ? (a->speed = v.get<float>(), 1) : 0;
            if (k == "states" || k == "transitions" || k == "default") return 1;  // read below, once clips exist
            return -1;
        });
        // The names of the states that were really added; transitions and the default are checked
        // against it, so it has to be filled before they are read.
        std::set<std::string> states;
        if (auto s = b.find("states"); s != b.end()) {
            if (!s->is_array())
                error(where, "animator \"states\" must be a list");
            else
                for (auto& st : *s) {
                    std::string name = st.is_object() ? st.value("name", std::string()) : std::string();
                    // The clip may be left out when it has the state's name: {"name": "idle"}
                    // plays the clip "idle".
                    std::string clipName = st.is_object() ? st.value("clip", name) : std::string();
                    // The test with count() matters: indexing the map with an unknown name would
                    // create an entry with a null clip.
                    if (name.empty() || !clips.count(clipName)) {
                        error(where, "animator state '" + name + "' needs a \"name\" and one of the clips");
                        continue;
                    }
                    a->addState(name, clips[clipName], st.value("next", std::string()), st.value("speed", 1.f));
                    states.insert(name);
                }
        } else {
            // Without a state list every clip is a state of its name.
            for (auto& name : order) {
                a->addState(name, clips[name]);
                states.insert(name);
            }
        }
        if (auto t = b.find("transitions"); t != b.end()) {
            if (!t->is_array())
                error(where, "animator \"transitions\" must be a list");
            else
                for (auto& tr : *t) {
                    std::string trigger = tr.is_object() ? tr.value("trigger", std::string()) : std::string();
                    std::string to = tr.is_object() ? tr.value("to", std::string()) : std::string();
                    std::string from = tr.is_object() ? tr.value("from", std::string()) : std::string();
                    // "from" is optional and is handed on as an empty string; when it is given it
                    // has to be a known state, like "to".
                    if (trigger.empty() || !states.count(to) || (!from.empty() && !states.count(from))) {
                        error(where, "animator transition '" + trigger + "' needs a trigger and known states");
                        continue;
                    }
                    a->addTransition(trigger, to, from);
                }
        }
        if (auto d = b.find("default"); d != b.end()) {
            // The type is tested first, since reading a string out of another kind of value
            // throws.
            if (!d->is_string() || !states.count(d->get<std::string>()))
                error(where, "animator \"default\" is not one of its states");
            else
                a->setDefaultState(d->get<std::string>());
        }
    }

    // Null only when the clip has no usable name. A clip with bad tracks is still returned, so the
    // states that use it do not produce further errors.
    std::shared_ptr<AnimationClip> animationClip(const json& c, const std::string& where) {
        if (!c.is_object() || !c.contains("name") || !c["name"].is_string()) {
            error(where, "an animation clip needs a \"name\"");
            return nullptr;
        }
        auto clip = std::make_shared<AnimationClip>();
        clip->name = c["name"].get<std::string>();
        clip->duration = c.value("duration", 0.f);
        clip->loop = c.value("loop", false);
        auto tracks = c.find("tracks");
        if (tracks == c.end() || !tracks->is_array()) {
            error(where, "clip '" + clip->name + "' needs \"tracks\"");
            // An empty clip of the given name and duration, so a state can still refer to it.
            return clip;
        }
        static const std::map<std::string, AnimProperty> props = {{"position", AnimProperty::AnchoredPosition},
                                                                  {"scale", AnimProperty::LocalScale},
                                                                  {"rotation", AnimProperty::Rotation},
                                                                  {"opacity", AnimProperty::Opacity},
                                                                  {"size", AnimProperty::SizeDelta}};
        for (auto& t : *tracks) {
            std::string prop = t.is_object() ? t.value("property", std::string()) : std::string();
            auto p = props.find(prop);
            // A track for something else is reported and skipped, and the clip keeps its other
            // tracks. An entry that is not an object ends here too, with an empty property name.
            if (p == props.end()) {
                error(where, "clip '" + clip->name + "': property '" + prop +
                                 "' is not position, scale, rotation, opacity or size");
                continue;
            }
            // Rotation and opacity take one number per key, the other properties two.
            const bool scalar = p->second == AnimProperty::Rotation || p->second == AnimProperty::Opacity;
            std::vector<Keyframe> keys;
            auto ks = t.find("keys");
            if (ks == t.end() || !ks->is_array() || ks->empty()) {
                error(where, "clip '" + clip->name + "': a track needs \"keys\"");
                continue;
            }
            for (auto& k : *ks) {
                // [time, x, y, "Ease"] (or [time, value, "Ease"] for rotation and opacity)
                const size_t nums = scalar ? 2 : 3;
                // One entry more than the numbers is allowed, for the ease: a position key has 3
                // or 4 entries, a rotation key 2 or 3. The size is tested first, so the loop after
                // it does not index past the end.
                bool ok = k.is_array() && k.size() >= nums && k.size() <= nums + 1;
                for (size_t i = 0; ok && i < nums; ++i) ok = k[i].is_number();
                Keyframe key;
                if (ok) {
                    key.time = k[0].get<float>();
                    // A single value goes into x, with y at 0: [0.5, 90] for rotation gives time
                    // 0.5 and value (90, 0).
                    key.value = {k[1].get<float>(), scalar ? 0.f : k[2].get<float>()};
                    if (k.size() == nums + 1) {
                        // An ease name that is not known spoils the key, instead of quietly
                        // falling back to the default curve.
                        auto e = k[nums].is_string() ? ease(k[nums].get<std::string>()) : std::nullopt;
                        if (e)
                            key.ease = *e;
                        else
                            ok = false;
                    }
                }
                // Just the bad key is left out; the rest of the track is kept.
                if (!ok) {
                    error(where, "clip '" + clip->name + "': a key must be [time, " + (scalar ? "value" : "x, y") +
                                     "] with an optional ease name");
                    continue;
                }
                keys.push_back(key);
            }
            clip->add(t.value("path", std::string()), p->second, std::move(keys));
        }
        return clip;
    }

    void components(Object& o, const json& list, const std::string& where) {
        if (!list.is_array()) {
            error(where, "\"components\" must be a list");
            return;
        }
        const LayoutRegistry& reg = LayoutRegistry::instance();
        for (auto& c : list) {
            // An entry that is not an object, or has no type, gives an empty name and is reported
            // as an unknown type below.
            std::string type = c.is_object() ? c.value("type", std::string()) : std::string();
            const ComponentSchema* schema = reg.find(type);
            if (!schema) {
                error(where, "unknown component type '" + type + "'");
                continue;
            }
            // The component is created now, while its fields wait for the second pass. Until then
            // it holds its default values, so code that runs on adding must not count on the
            // file's.
            Component* comp = schema->add(o);
            // Set in the first pass, before the fields get their values.
            if (auto e = c.find("enabled"); e != c.end() && e->is_boolean()) comp->setEnabled(e->get<bool>());
            for (auto& [key, v] : c.items())
                if (key != "type" && key != "fields" && key != "enabled" && key != "comment")
                    error(where, type + ": unknown key '" + key + "'");
            auto fields = c.find("fields");
            // Fields are optional; this entry is then complete.
            if (fields == c.end()) continue;
            if (!fields->is_object()) {
                error(where, type + ": \"fields\" must be an object");
                continue;
            }
            for (auto& [name, value] : fields->items()) {
                const FieldSpec* f = schema->field(name);
                if (!f) {
                    error(where, type + " has no field '" + name + "'");
                    continue;
                }
                // Simple values are deferred along with references, so the setters of a component
                // run in one go, when the objects they may ask for exist. The Ref guards against a
                // component that is gone by then.
                Ref<Component> ref(comp);
                const json* v = &value;  // in the file's tree or a kept merge: both outlive the second pass
                pending_.push_back({[this, ref, f, v, where, type, name, &o] {
                    if (!ref) return;
                    // Made on the spot for one setter call. Messages name the field as
                    // "Type.field" and carry the path of the object that holds the component.
                    Reader r(*this, o, *v, where, type + "." + name, f);
                    f->set(*ref.get(), r);
                }});
            }
        }
    }

    // A path below the layout's root ("" or "." the root); errors name the referring object.
    Object* resolve(Object& from, const std::string& path, const std::string& where) {
        (void)from;
        // Paths start at the root of the file being built, not at the referring object; for a
        // prefab that is the object which includes it.
        if (path.empty() || path == ".") return root_;
        Object* o = root_->find(path);
        if (!o) error(where, "reference '" + path + "' does not resolve");
        return o;
    }

    // What a field's setter reads its JSON value through. A value of the wrong kind adds an error
    // to the builder and gives an empty result, so a setter has to handle "nothing" but need not
    // report it. It holds references to the builder, the object and the value, so it must not be
    // kept after the setter returns.
    class Reader : public FieldReader {
    public:
        Reader(Builder& b, Object& o, const json& v, std::string where, std::string field, const FieldSpec* binding)
            : b_(b), o_(o), v_(v), where_(std::move(where)), field_(std::move(field)), binding_(binding) {}
        std::optional<double> number() const override {
            if (v_.is_number()) return v_.get<double>();
            return wrong();
        }
        std::optional<bool> boolean() const override {
            if (v_.is_boolean()) return v_.get<bool>();
            wrong();
            return std::nullopt;
        }
        std::optional<std::string> string() const override {
            if (v_.is_string()) return v_.get<std::string>();
            wrong();
            return std::nullopt;
        }
        std::optional<Color> color() const override {
            // The same message covers a value that is not a string and a colour that the theme
            // does not know.
            if (auto c = b_.color(v_)) return c;
            wrong();
            return std::nullopt;
        }
        std::optional<Vec2> vec2() const override {
            std::optional<Vec2> out;
            // vec2() calls the lambda for a valid pair alone, so out stays empty after an error.
            if (!b_.vec2(v_, [&](Vec2 v) { out = v; })) wrong();
            return out;
        }
        Object* object() const override {
            if (!v_.is_string()) {
                wrong();
                return nullptr;
            }
            // The value is a path from the layout's root; null after an error has been added.
            return b_.resolve(o_, v_.get<std::string>(), where_);
        }
        // The builder does the reporting here, so its message names the object but not the field.
        std::shared_ptr<Sprite> sprite() const override { return b_.sprite(where_, v_); }
        std::shared_ptr<AudioClip> audio() const override {
            if (!v_.is_string()) {
                wrong();
                return nullptr;
            }
            std::string p = v_.get<std::string>();
            // As with pictures, the file is looked for first, so that a missing sound is reported
            // with its field.
            if (Resources::find(p, {".wav", ".ogg"}).empty()) {
                b_.error(where_, field_ + ": missing sound '" + p + "'");
                return nullptr;
            }
            return Resources::loadAudioClip(p);
        }
        size_t size() const override {
            if (!v_.is_array()) {
                wrong();
                // Zero after the error lets a setter that loops over the elements simply do
                // nothing.
                return 0;
            }
            return v_.size();
        }
        std::unique_ptr<FieldReader> at(size_t i) const override {
            // Reads one element of a list, with the index added to the name in messages: element 2
            // of "Menu.items" is "Menu.items[2]". The index must be below size(), as the library's
            // at() throws otherwise.
            return std::make_unique<Reader>(b_, o_, v_.at(i), where_, field_ + "[" + std::to_string(i) + "]", binding_);
        }
        void error(const std::string& message) const override { b_.error(where_, field_ + ": " + message); }

    private:
        // Returns the empty value itself, so number() can report and return in one statement.
        std::nullopt_t wrong() const {
            b_.error(where_, field_ + " must be a " + binding_->kind());
            return std::nullopt;
        }
        Builder& b_;
        Object& o_;
        const json& v_;
        std::string where_, field_;
        const FieldSpec* binding_;  // what the field binds to: its kind, for messages
    };

    std::string file_;
    const Theme& theme_;  // looked up once: every style, colour and shape of the file comes from it
    // Where paths start and where the upward search for handlers ends. Set before the first node
    // is read; it does not own the object.
    Object* root_ = nullptr;
    // Grows through both passes and is moved into the result at the end.
    std::vector<LayoutError> errors_;
    std::vector<Pending> pending_;
    std::deque<json> kept_;  // styled nodes' merges (a deque: what the second pass points to stays put)
};

}  // namespace

namespace {

// A layout file read and parsed, not yet built: reading and parsing need no component types, so a
// worker does them while the types are still being registered.
struct ParsedLayout {
    std::string file;  // as messages name it
    json doc;
    std::optional<LayoutError> error;  // the file could not be read or parsed
};

ParsedLayout parseLayout(std::string_view text, const std::string& file) {
    // Parsed without exceptions: bad text gives a discarded value, which becomes an error in the
    // result. A worker thread can therefore hand the failure on instead of throwing.
    ParsedLayout p{file, json::parse(text, nullptr, false), std::nullopt};
    if (p.doc.is_discarded()) p.error = LayoutError{file, "", "not valid JSON"};
    return p;
}

ParsedLayout parseLayoutFile(const std::string& contentPath) {
    std::string file = Resources::find(contentPath, {".json"});
    if (file.empty())
        return {contentPath + ".json", json(), LayoutError{contentPath + ".json", "", "no such layout file"}};
    // Cuts the content root and the slash off the found path: with the root "/data",
    // "/data/ui/A.json" becomes "ui/A.json", as six characters are dropped.
    auto text = Resources::loadText(file.substr(Resources::root().size() + 1));
    if (!text) return {file, json(), LayoutError{file, "", "cannot be read"}};
    return parseLayout(*text, contentPath + ".json");
}

LayoutBuild buildParsed(const ParsedLayout& p) {
    // Passes a read or parse failure on as a build without a root, so callers have one kind of
    // result to check.
    if (p.error) {
        LayoutBuild out;
        out.errors.push_back(*p.error);
        return out;
    }
    return Builder(p.file).build(p.doc);
}

}  // namespace

// Builds from text in memory; the file name serves for messages and nothing is registered.
LayoutBuild buildLayout(std::string_view text, const std::string& file) { return buildParsed(parseLayout(text, file)); }

// Reads and builds on the calling thread and bypasses both the registered templates and the
// prebuilt ones.
LayoutBuild buildLayoutFile(const std::string& contentPath) { return buildParsed(parseLayoutFile(contentPath)); }

namespace {

// Layout files being built ahead on workers; results wait here until their template is asked for.
struct Prebuild {
    // Guards the fields below. It is held for bookkeeping, not while a file is read or built.
    std::mutex mutex;
    // Notified when a worker has put a finished build into done.
    std::condition_variable ready;
    // Failed builds are kept here too, with their errors, and are logged when the template is
    // asked for.
    std::map<std::string, std::unique_ptr<LayoutBuild>> done;
    std::set<std::string> pending;  // queued or being built
    std::vector<std::string> queue;
    // Index of the first path no worker has taken: entries before it are taken, those from it on
    // are waiting.
    size_t next = 0;
    // Workers counted as busy. The count goes up before a thread is started and down when the
    // worker finds the queue empty.
    unsigned running = 0;
    std::vector<std::thread> workers;
    // Files no worker has started are dropped (built when asked for after all) and the workers joined.
    void stop() {
        // The threads are moved out under the lock and joined without it, because a worker needs
        // the mutex to hand over its last file; joining with it held would deadlock.
        std::vector<std::thread> joining;
        {
            std::lock_guard l(mutex);
            // With five paths and next at 2, the last three leave pending and the queue shrinks to
            // two entries. Taking them out of pending is what lets a later request build them
            // without waiting.
            for (size_t i = next; i < queue.size(); ++i) pending.erase(queue[i]);
            queue.resize(next);
            joining.swap(workers);
        }
        for (auto& w : joining)
            if (w.joinable()) w.join();
    }
    // Joins what is still running, since destroying a joinable thread ends the program.
    ~Prebuild() { stop(); }
};

Prebuild& prebuild() {
    // What the workers use exists before this does, so it is destroyed after they are joined (the
    // theme is a global: its parsing is left to the first worker that needs it, off this thread).
    (void)Resources::root();
    static Prebuild p;
    return p;
}

// The build of a path handed over by a worker (waiting while it is under way), or null when it was
// never asked for ahead. A path still waiting in the queue is not waited for: the caller builds it.
std::unique_ptr<LayoutBuild> takePrebuilt(const std::string& path) {
    Prebuild& p = prebuild();
    std::unique_lock lock(p.mutex);
    // Searches just the part no worker has taken; a match before next is under way or done and is
    // handled below.
    auto queued = std::find(p.queue.begin() + static_cast<std::ptrdiff_t>(p.next), p.queue.end(), path);
    if (queued != p.queue.end()) {
        // Taken out so that no worker builds the same file again. The erased entry is at or after
        // next, so that index stays right.
        p.queue.erase(queued);
        p.pending.erase(path);
        return nullptr;
    }
    if (p.pending.count(path)) {  // under way on a worker, most likely nearly done
        // Let go during the spin, because the worker needs the mutex to finish and the test in the
        // loop locks it as well.
        lock.unlock();
        threads::spinUntil([&] {
            std::lock_guard l(p.mutex);
            return !p.pending.count(path);
        });
        lock.lock();
    }
    // Tests again under the lock, so the result does not depend on how the spin ended. Returns at
    // once for a path that is not pending.
    p.ready.wait(lock, [&] { return !p.pending.count(path); });
    auto it = p.done.find(path);
    if (it == p.done.end()) return nullptr;
    // Handed out once: the entry is removed, and the caller owns the build.
    auto b = std::move(it->second);
    p.done.erase(it);
    return b;
}

// Builds queued files until the queue is empty. A worker reads and parses its first file before
// the setup, which every build waits for (registering the component types takes a cold thread half
// a millisecond: the parse fits in it).
void work(Prebuild& p, const std::function<void()>& setup) {
    // Run by several threads at once, each taking the next path until none is left.
    for (bool first = true;; first = false) {
        std::string path;
        {
            std::lock_guard l(p.mutex);
            // The count drops under the same lock as the test. A caller who adds paths afterwards
            // therefore sees that this worker is gone and can start another, and no path is left
            // with nobody to take it.
            if (p.next >= p.queue.size()) {
                --p.running;
                return;
            }
            path = p.queue[p.next++];
        }
        ParsedLayout parsed = parseLayoutFile(path);
        // Every worker calls this once, on its first file, so it has to cope with being called
        // from several threads at the same time. It must come before the build, which looks
        // component types up in the registry.
        if (first && setup) setup();
        // Built without the lock, so that the workers really run side by side.
        auto b = std::make_unique<LayoutBuild>(buildParsed(parsed));
        // Storing the result and leaving pending happen under one lock, so a waiter that sees the
        // path gone from pending finds the build in done.
        std::lock_guard l(p.mutex);
        p.done[path] = std::move(b);
        p.pending.erase(path);
        p.ready.notify_all();
    }
}

}  // namespace

// Queues files and starts workers for them, then returns without waiting. Can be called again
// while earlier files are being built; paths already known are not queued twice. With workers at 0
// the number follows the processor, from one to four.
void prebuildLayouts(const std::vector<std::string>& contentPaths, std::function<void()> setup, unsigned workers) {
    Prebuild& p = prebuild();
    unsigned starting = 0;
    {
        std::lock_guard lock(p.mutex);
        // Leaves out paths with a registered template, with a finished build, or queued already.
        // The insert into pending is the last test, so a path listed twice is queued once.
        for (const auto& path : contentPaths)
            if (!Resources::findTemplate(path) && !p.done.count(path) && p.pending.insert(path).second)
                p.queue.push_back(path);
        // A few workers: the files are independent, and the first screen waits for its own.
        const unsigned n = workers ? workers : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        // No more workers than files waiting: with a limit of 4, none running and 2 files, two are
        // started. They are counted here, before the threads exist, so the numbers are right for
        // the next caller.
        while (p.running < n && p.running < p.queue.size() - p.next) {
            ++p.running;
            ++starting;
        }
    }
    // Started here, not one by the other: waking a thread takes this machine a few tenths of a
    // millisecond, and the first screens' files should not queue behind a chain of those. Started
    // outside the lock, which the first worker wants at once; the list is only read by stop(), on
    // this same thread.
    std::vector<std::thread> started;
    // Every thread gets its own copy of setup, so it may outlast this call; p is the static object
    // and stays valid.
    for (unsigned i = 0; i < starting; ++i) started.push_back(threads::startAside([&p, setup] { work(p, setup); }));
    // Stored so that stop() can join them. A worker may have finished by now, and it still has to
    // be joined.
    std::lock_guard lock(p.mutex);
    for (auto& t : started) p.workers.push_back(std::move(t));
}

// Waits for the files under way; their results stay available, and the paths that were still
// waiting are built on request.
void stopPrebuilding() { prebuild().stop(); }

// Gives the shared template of a path, building it if needed. The caller does not own it. Null
// when no tree could be made; a tree with errors in it is still returned.
const Object* layoutTemplate(const std::string& contentPath) {
    if (const Object* t = Resources::findTemplate(contentPath)) return t;
    std::unique_ptr<LayoutBuild> ahead = takePrebuilt(contentPath);
    LayoutBuild b = ahead ? std::move(*ahead) : buildLayoutFile(contentPath);
    // Errors from a worker's build come out here too, on the thread that asked. A registered
    // template is returned above, so its errors are logged once.
    for (auto& e : b.errors) Log::error("Layout: " + e.text());
    // Nothing is registered for a failed file, so the next request tries again.
    if (!b.root) return nullptr;
    // Taken before the tree is moved into the registry, which owns it from then on.
    const Object* raw = b.root.get();
    Resources::registerTemplate(contentPath, std::move(b.root));
    return raw;
}

Object* instantiateLayout(const std::string& contentPath, Object* parent) {
    const Object* t = layoutTemplate(contentPath);
    if (!t) return nullptr;
    // Makes a new copy per call, so changing the result leaves the template as it was. The name is
    // then set to the template's own, so lookups by name find it.
    Object* o = engine().instantiate(*t, parent);
    o->setName(t->name());
    return o;
}

void installLayoutTemplates() {
    // Lets Resources ask for a template it does not have. The file is looked for first, so a path
    // that is not a layout is answered with false and no error is logged.
    Resources::setTemplateFactory([](const std::string& path) -> bool {
        if (Resources::find(path, {".json"}).empty()) return false;
        return layoutTemplate(path) != nullptr;
    });
}

}  // namespace eng::ui
