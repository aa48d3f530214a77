#include "engine/core/engine.h"

int main() {
    eng::Engine engine;
    engine.step(1.0 / 60.0);
    return 0;
}
