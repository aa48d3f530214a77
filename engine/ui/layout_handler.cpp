/*
 * Binds call to the Button on the same object at awake, so call must be set by then; each press
 * looks up handler and target again and does nothing if either is null.
 */
#include "engine/ui/layout_handler.h"

#include "engine/ui/button.h"

namespace eng::ui {

void LayoutHandler::awake() {
    auto* button = getComponent<Button>();
    if (!button || !call) return;
    Ref<LayoutHandler> self(this);
    button->onClick.add([self] {
        LayoutHandler* h = self.get();
        if (!h || !h->call) return;
        if (Component* t = h->target.get()) h->call(*t);
    });
}

}  // namespace eng::ui
