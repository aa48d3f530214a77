#include "app/demo.h"

#include <string>

#include "app/palette.h"
#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace ws::app {

using namespace eng;
using namespace eng::ui;

namespace {

Object* makeLabel(Engine& e, Object* parent, const char* name, std::string text, float size, Vec2 pos,
                  Vec2 box) {
    Object* o = e.createObject(name, parent);
    o->rect.anchoredPosition = pos;
    o->rect.sizeDelta = box;
    auto* l = o->addComponent<Label>(std::move(text));
    l->setFontSize(size);
    return o;
}

}  // namespace

Object* buildDemoScene(Engine& e) {
    Object* canvas = e.createObject("Canvas");
    canvas->addComponent<Canvas>();
    auto* scaler = canvas->addComponent<CanvasScaler>();
    scaler->setReferenceResolution({1080, 1920});
    scaler->setMatchWidthOrHeight(0.5f);

    Object* bg = e.createObject("Background", canvas);
    bg->rect.stretch();
    bg->addComponent<Image>()->setColor(Color::rgba8(32, 44, 78));

    Object* title = makeLabel(e, canvas, "Title", "Wordsight", 140, {0, 520}, {1000, 220});
    title->getComponent<Label>()->setBold(true);
    makeLabel(e, canvas, "Hint", "Four pictures, one word", 52, {0, 330}, {1000, 100})
        ->getComponent<Label>()
        ->setColor(Color::rgba8(200, 210, 240));

    Object* button = e.createObject("PlayButton", canvas);
    button->rect.anchoredPosition = {0, -260};
    button->rect.sizeDelta = {560, 180};
    button->addComponent<Image>()->setColor(palette::kAccent);
    auto* b = button->addComponent<Button>();
    Object* label = makeLabel(e, button, "Label", "Play", 80, {0, 0}, {540, 160});
    label->getComponent<Label>()->setColor(Color::rgba8(40, 30, 20));

    auto presses = std::make_shared<int>(0);
    Ref<Object> buttonRef(button);
    Ref<Label> labelRef(label->getComponent<Label>());
    b->onClick.add([presses, buttonRef, labelRef] {
        ++*presses;
        if (Label* l = labelRef.get()) l->setText("Pressed " + std::to_string(*presses));
        Object* o = buttonRef.get();
        if (!o) return;
        // Scale punch: out quickly, settle back with a little overshoot.
        Tween::kill(*o);
        o->rect.localScale = {1, 1};
        Tween::scaleTo(*o, {1.18f, 1.18f}, 0.09f, Ease::OutQuad, [buttonRef] {
            if (Object* p = buttonRef.get()) Tween::scaleTo(*p, {1, 1}, 0.22f, Ease::OutBack);
        });
    });
    e.markDirty();
    return canvas;
}

}  // namespace ws::app
