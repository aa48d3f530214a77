/*
 * Walks an object tree depth first, appending to one shared string, parents before children.
 * dumpTree and dumpScene pick the starting objects and the path prefix, dump recurses, and the
 * helpers format rects, numbers and component names. Rect values at their defaults are mostly left
 * out, so a line shows what differs.
 */
#include "engine/ui/scene_dump.h"

#include <cmath>
#include <cstdio>
#include <typeindex>

#include "engine/core/engine.h"
#include "engine/ui/layout_handler.h"
#include "engine/ui/layout_schema.h"

namespace eng::ui {

namespace {

// Float noise should not upset a comparison: 99.99999 prints as 100, while 0.33333 keeps three
// significant digits, 0.333.
std::string num(float v) {
    if (std::fabs(v - std::round(v)) < 1e-4f) return std::to_string(static_cast<long>(std::lround(v)));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g", v);
    return buf;
}

std::string pair(Vec2 v) { return num(v.x) + "," + num(v.y); }

std::string rectText(const RectTransform& r) {
    const bool stretched = r.anchorMin == Vec2{0, 0} && r.anchorMax == Vec2{1, 1};
    std::string s = stretched ? "stretch"
                              : (r.anchorMin == r.anchorMax ? "anchor " + pair(r.anchorMin)
                                                            : "anchors " + pair(r.anchorMin) + "-" + pair(r.anchorMax));
    if (!(r.pivot == Vec2{0.5f, 0.5f})) s += " pivot " + pair(r.pivot);
    if (!(r.anchoredPosition == Vec2{0, 0})) s += " pos " + pair(r.anchoredPosition);
    // A zero sizeDelta on a stretched rect means the parent's own size and is left out; other
    // rects print even 0x0.
    if (!stretched || !(r.sizeDelta == Vec2{0, 0})) s += " size " + num(r.sizeDelta.x) + "x" + num(r.sizeDelta.y);
    if (!(r.localScale == Vec2{1, 1})) s += " scale " + pair(r.localScale);
    if (r.rotation != 0) s += " rot " + num(r.rotation);
    return s;
}

std::string componentName(const Component& c) {
    // Tested before the registry so that the bound handler's name is shown.
    if (auto* h = dynamic_cast<const LayoutHandler*>(&c)) return "onClick(" + h->handlerName + ")";
    if (const ComponentSchema* s = LayoutRegistry::instance().find(std::type_index(typeid(c)))) return s->type;
    return detail::prettyType(typeid(c));
}

void dump(const Object& o, const std::string& prefix, std::string& out) {
    const std::string path = prefix.empty() ? o.name() : prefix + "/" + o.name();
    out += path;
    // Hidden means switched on itself but inactive in the hierarchy; outside a scene it is plain
    // "on".
    out += o.activeSelf() ? (o.inScene() && !o.activeInHierarchy() ? "  on(hidden)" : "  on") : "  off";
    out += "  " + rectText(o.rect);
    std::string comps;
    for (auto& c : o.components()) {
        if (c->destroyed()) continue;
        comps += comps.empty() ? "" : " ";
        comps += componentName(*c);
        if (!c->enabled()) comps += "(disabled)";
    }
    if (!comps.empty()) out += "  [" + comps + "]";
    out += "\n";
    for (auto& ch : o.children())
        if (!ch->destroyed()) dump(*ch, path, out);
}

}  // namespace

std::string dumpTree(const Object& root) {
    std::string out;
    // The ancestors go into the prefix, so paths do not begin afresh at root.
    const Object* parent = root.parent();
    dump(root, parent ? parent->path() : std::string(), out);
    return out;
}

std::string dumpScene(const Engine& e) {
    std::string out;
    for (auto& r : e.roots())
        if (!r->destroyed()) dump(*r, "", out);
    return out;
}

}  // namespace eng::ui
