/*
 * Builds a small scene from a layout template and supplies the button behaviour that the layout
 * names. The component type is registered before the template is fetched, then the framework
 * showcase goes under the same canvas.
 */
#include "app/demo.h"
#include "app/demo_framework.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/layout_schema.h"
#include "engine/ui/ui.h"

namespace ws::app {

using namespace eng;
using namespace eng::ui;

namespace {

// Counts its presses on its label and punches its scale: out quickly, back with a little overshoot.
class DemoButton : public ComponentT<DemoButton> {
public:
    Ref<Label> label;
    int presses = 0;

    void OnPressed() {
        ++presses;
        if (Label* l = label.get()) l->setText("Pressed " + std::to_string(presses));
        Object* o = object();
        // A press during the previous animation drops it and starts again from full size, so quick
        // presses do not add up.
        Tween::kill(*o);
        o->rect.localScale = {1, 1};
        // The object may be gone when the first tween ends; the Ref then gives null and the way
        // back is skipped.
        Ref<Object> self(o);
        Tween::scaleTo(*o, {1.18f, 1.18f}, 0.09f, Ease::OutQuad, [self] {
            if (Object* p = self.get()) Tween::scaleTo(*p, {1, 1}, 0.22f, Ease::OutBack);
        });
    }
};

}  // namespace

void registerDemoLayoutTypes() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    LayoutRegistry::instance().add<DemoButton>("DemoButton", [](Schema<DemoButton>& s) {
        s.field("label", &DemoButton::label).handler("OnPressed", &DemoButton::OnPressed);
    });
}

Object* buildDemoScene(Engine& e) {
    registerDemoLayoutTypes();
    const Object* t = layoutTemplate("Prefabs/UIScreens/Demo");
    if (!t) return nullptr;
    Object* canvas = e.instantiate(*t);
    canvas->setName("Canvas");
    addFrameworkShowcase(e, canvas);
    e.markDirty();
    return canvas;
}

}  // namespace ws::app
