#include "puzzle/help.h"

#include "engine/store/key_value_store.h"
#include "engine/ui/rect_layout.h"
#include "puzzle/game_play.h"
#include "puzzle/input_panel.h"

namespace {
// Marks the canvas that Lift added, so Drop never removes a canvas the widget was authored with.
class LiftedLayer : public eng::ComponentT<LiftedLayer> {
public:
    eng::Ref<eng::ui::Canvas> canvas;
};
}  // namespace

void HelpScreen::SetPointerPos(eng::Object* pt) {
    if (!pointer || !pt) return;
    eng::Object* parent = pointer->parent();
    // The pivot of `pt` on screen, brought into the pointer's parent space.
    eng::Vec2 screen = eng::ui::placementOf(*pt).toScreen.apply({0, 0});
    if (!parent) {
        eng::ui::setAnchoredPosition(*pointer, screen);
        return;
    }
    eng::ui::Placement pp = eng::ui::placementOf(*parent);
    eng::Vec2 local = pp.screenToLocal(screen);
    // anchoredPosition is measured from the anchors' point at the pointer's pivot.
    const eng::RectTransform& r = pointer->rect;
    eng::Vec2 a0{pp.local.x + pp.local.w * r.anchorMin.x, pp.local.y + pp.local.h * r.anchorMin.y};
    eng::Vec2 a1{pp.local.x + pp.local.w * r.anchorMax.x, pp.local.y + pp.local.h * r.anchorMax.y};
    eng::Vec2 ref{eng::lerp(a0.x, a1.x, r.pivot.x), eng::lerp(a0.y, a1.y, r.pivot.y)};
    eng::ui::setAnchoredPosition(*pointer, local - ref);
}

void Help::onEnable() {
    if (_canvas) {
        _canvas->setOverrideSorting(false);
        _canvas->object()->setAsLastSibling();
    }
    // Shown again (the game screen came back): a step left showing would stand beside step 1.
    clearSteps();
    if (eng::KeyValueStore::prefs().hasKey(InputPanel::kHelpShownKey)) {
        // Finished before its closing delay ran out: there is nothing left to teach.
        cancelInvoke("DisableHelp");
        DisableHelp();
        return;
    }
    ShowHelp(1);
}

void Help::clearSteps() {
    for (eng::Object* content : {helpContent_1, helpContent_2, helpContent_3})
        if (content) content->setActive(false);
    Drop(firstInputChar);
    Drop(firstAnswerChar.get());
}

void Help::pointAt(eng::Object* content, eng::Object* target) {
    if (!content) return;
    if (auto* screen = content->getComponent<HelpScreen>()) screen->SetPointerPos(target);
}

void Help::ShowHelp(int helpStep) {
    switch (helpStep) {
        case 1:
            if (helpContent_1) helpContent_1->setActive(true);
            Lift(firstInputChar);
            pointAt(helpContent_1, firstInputChar);
            break;
        case 2: {
            if (helpContent_1) helpContent_1->setActive(false);
            Drop(firstInputChar);
            if (helpContent_2) helpContent_2->setActive(true);
            firstAnswerChar.reset(nullptr);
            if (GamePlay::Exists())
                if (AnswerPanel* row = GamePlay::Instance()->answerPanel)
                    firstAnswerChar.reset(row->object()->child(0));
            Lift(firstAnswerChar.get());
            pointAt(helpContent_2, firstAnswerChar.get());
            break;
        }
        case 3: {
            if (helpContent_2) helpContent_2->setActive(false);
            Drop(firstAnswerChar.get());
            if (helpContent_3) helpContent_3->setActive(true);
            if (GamePlay::Exists())
                if (AnswerPanel* row = GamePlay::Instance()->answerPanel)
                    if (eng::Object* rowParent = row->object()->parent())
                        object()->setSiblingIndex(rowParent->siblingIndex());
            eng::KeyValueStore::prefs().setInt(InputPanel::kHelpShownKey, 1);
            invoke("DisableHelp", kCloseDelay, [this] { DisableHelp(); });
            break;
        }
        default: break;
    }
}

void Help::DisableHelp() { object()->setActive(false); }

void Help::Lift(eng::Object* widget) {
    if (!widget || widget->getComponent<LiftedLayer>()) return;
    // One above the screen's own layer (sort order 1 on the usual root canvas of order 0).
    int order = kLiftedSortOrder;
    if (auto* above = widget->getComponentInParent<eng::ui::Canvas>())
        if (eng::ui::Canvas* root = above->rootCanvas()) order = root->sortOrder() + kLiftedSortOrder;
    auto* canvas = widget->addComponent<eng::ui::Canvas>();
    canvas->setOverrideSorting(true);
    canvas->setSortOrder(order);
    widget->addComponent<LiftedLayer>()->canvas.reset(canvas);
    widget->markDirty();
}

void Help::Drop(eng::Object* widget) {
    if (!widget) return;
    auto* lifted = widget->getComponent<LiftedLayer>();
    if (!lifted) return;
    if (eng::ui::Canvas* c = lifted->canvas.get()) {
        // Back in the screen's layer at once; the component itself goes at the end of the frame.
        c->setOverrideSorting(false);
        c->setEnabled(false);
        eng::destroy(c);
    }
    eng::destroy(lifted);
    widget->markDirty();
}

bool Help::IsLifted(const eng::Object* widget) {
    if (!widget) return false;
    auto* lifted = widget->getComponent<LiftedLayer>();
    return lifted && lifted->canvas && lifted->canvas->overrideSorting();
}

void Help::remap(const eng::CloneMap& m) {
    m.remap(_canvas);
    m.remap(firstInputChar);
    m.remap(helpContent_1);
    m.remap(helpContent_2);
    m.remap(helpContent_3);
    m.remap(firstAnswerChar);
}
