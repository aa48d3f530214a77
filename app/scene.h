#pragma once
// The whole game scene: the canvas, the services, every screen, and the hooks through which the
// command line (scripts, autoplay) reaches the game.
//
//   Canvas                      root canvas, 1080 x 1920 design units
//     Background
//     HomeScreen                title, level, Play
//     GameScreen, LevelComplete (app/scene_game.h)
//     ForcedPrivacyPolicy, PrivacyPolicy, FadeOverlay (app/scene_startup.h)
//   Services                    the single-instance services
//   FirstStart                  privacy gate and remote configuration
namespace eng {
class Engine;
class Object;
}  // namespace eng

namespace ws::app {

struct Options;

// Fills gameHooks() so main runs the game rather than the demo.
void registerGame();

// Builds every screen and service into the engine's scene. `dataDir` receives the analytics file.
bool buildGameScene(eng::Engine& e, const Options& options);

// Solves levels by tapping tiles as a player would, then ends the run; see AutoPlayer.
void startAutoplay(int levels);

}  // namespace ws::app
