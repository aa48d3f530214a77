#pragma once
// On the container of the tiles: wakes (or releases) the tiles one after another, 0.01 s apart.
// Nothing in the code calls it; it is there for the scene's animations.
#include "engine/core/engine.h"

class Word : public eng::ComponentT<Word> {
public:
    static constexpr double wait = 0.01;

    void Init();
    void Remove();

private:
    eng::Routine InitSequential();
    eng::Routine RemoveSequential();
};
