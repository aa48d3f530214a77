#pragma once
// A button handler bound by a layout file: on the button's object, it adds the handler to the
// button's presses when the object enters the scene (handlers of a template's button are not
// copied with it; this component is, and re-binds on the copy).
#include <functional>
#include <string>

#include "engine/core/object.h"

namespace eng::ui {

class LayoutHandler : public ComponentT<LayoutHandler> {
public:
    std::string handlerName;  // "Type.Handler", for the scene dump
    Ref<Component> target;
    std::function<void(Component&)> call;

    void awake() override;
    void remap(const CloneMap& m) override { m.remap(target); }
};

}  // namespace eng::ui
