#pragma once
// The whole game scene: the canvas, the services, every screen (from the layout files in
// content/Prefabs/UIScreens/), and the hooks through which the command line (scripts, autoplay)
// reaches the game. `wordsight --dump-tree` prints the assembled tree; tests keep reference dumps.
namespace eng {
class Engine;
class Object;
}  // namespace eng

namespace ws::app {

struct Options;

// Fills gameHooks() so main runs the game rather than the demo.
void registerGame();

// Builds the services and the screens the first frame shows into the engine's scene. `dataDir`
// receives the analytics file.
bool buildGameScene(eng::Engine& e, const Options& options);
// Builds the other screens, in their places; false when there is nothing left to build.
bool completeGameScene();

// Solves levels by tapping tiles as a player would, then ends the run; see AutoPlayer.
void startAutoplay(int levels);

}  // namespace ws::app
