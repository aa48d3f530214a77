#pragma once
// A one-shot effect: the animator's default clip plays whenever the object is shown and the object
// hides itself when the clip ends, so the next activation plays it again.
#include "engine/core/object.h"

namespace eng::ui {

class PlayOnceThenHide : public ComponentT<PlayOnceThenHide> {
public:
    void start() override;
};

}  // namespace eng::ui
