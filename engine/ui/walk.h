#pragma once
// Internal: the layout walk shared by drawing, hit-testing and placement queries. Allocation-free:
// state lives on the stack, one pass per canvas layer in sibling order (later siblings on top).
#include <cstddef>
#include <vector>

#include "engine/ui/canvas.h"
#include "engine/ui/rect_layout.h"

namespace eng::ui {

class Button;
class Graphic;
class LayoutGroup;
class ScrollView;

struct WalkNode {
    Object* obj = nullptr;
    Placement place;
    float alpha = 1;
    bool interactable = true;
    bool raycasts = true;
    bool hasClip = false;
    Rect clip;
    // The UI components of the object (enabled ones), in component order.
    static constexpr int kMaxComps = 8;
    UiBehaviour* comps[kMaxComps] = {};
    int ncomps = 0;
    Graphic* graphics[4] = {};
    int ngraphics = 0;
    Button* button = nullptr;
    ScrollView* scroll = nullptr;
    Canvas* canvas = nullptr;
    bool clipsChildren = false;
};

// While alive, placements are computed for drawing (pressed buttons shrink).
class DrawingScope {
public:
    DrawingScope();
    ~DrawingScope();
    DrawingScope(const DrawingScope&) = delete;
    DrawingScope& operator=(const DrawingScope&) = delete;

private:
    bool previous_;
};

// The component as a UI behaviour, or nullptr (fast: cached per type).
UiBehaviour* asUi(Component* c);
// Fills the component slots of a node.
void collectComponents(Object& o, WalkNode& n);
// Computes a child node from its parent (placement, groups, clip); applies the parent's layout
// group beforehand is the caller's job (walkChildren does it).
void computeNode(const WalkNode& parent, Object& o, WalkNode& n);
// The node of a layer's root canvas (screen placement or, for a nested canvas, from above).
bool layerRootNode(Canvas& c, WalkNode& n);
// Node of any object, computed from its canvas root down; false if it is on no canvas.
bool nodeOf(const Object& o, WalkNode& n);
// Applies the node's layout group (fit and place children), recomputing its placement if it resized.
void applyLayout(WalkNode& n, const WalkNode* parent);

// Walks a layer depth-first. Visitor: bool enter(WalkNode&) (false: skip the subtree),
// void leave(WalkNode&).
template <typename V>
void walkSubtree(WalkNode& node, V& v, const Object* layerRoot);

template <typename V>
void walkChildren(WalkNode& node, V& v, const Object* layerRoot) {
    const auto& kids = node.obj->children();
    for (size_t i = 0; i < kids.size(); ++i) {
        Object* ch = kids[i].get();
        if (!ch->activeInHierarchy() || ch->destroyed()) continue;
        WalkNode cn;
        collectComponents(*ch, cn);
        if (cn.canvas && cn.canvas->overrideSorting()) continue;  // its own layer
        computeNode(node, *ch, cn);
        walkSubtree(cn, v, layerRoot);
    }
}

template <typename V>
void walkSubtree(WalkNode& node, V& v, const Object* layerRoot) {
    if (!v.enter(node)) return;
    walkChildren(node, v, layerRoot);
    v.leave(node);
}

template <typename V>
void walkLayer(Canvas& c, V& v) {
    WalkNode root;
    if (!layerRootNode(c, root)) return;
    walkSubtree(root, v, c.object());
}

}  // namespace eng::ui

namespace eng::ui {
// Layers of an engine's scene (root canvases and sorting-override canvases on active objects) in
// drawing order: ascending sort order, ties in scene order.
void sortedLayers(const Engine& e, std::vector<Canvas*>& out);
}  // namespace eng::ui
