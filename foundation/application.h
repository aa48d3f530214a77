#pragma once
// Application lifetime helpers: objects kept across scene loads, whether the game runs, sending the
// game to the background, and the two start-up readiness flags.
#include "engine/core/engine.h"

// Keeps its scene object across scene loads.
class PersistentSceneObject : public eng::ComponentT<PersistentSceneObject> {
public:
    void awake() override;
};

class RuntimeApplication {
public:
    // Nothing in the game sets it; it stays false at run time.
    static inline bool isQuittingEditor = false;

    // False while isQuittingEditor is set, else whether an engine is running the game.
    static bool isPlaying();

    // Sends the game to the background without ending it (a desktop minimises its window).
    static void QuitGame();
};

// Process-wide readiness flags, written and read on the main thread.
struct GameSystems {
    static inline bool FirebaseInitialized = false;
    static inline bool AdsInitialized = false;
};
