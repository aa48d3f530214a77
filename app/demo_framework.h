#pragma once
// The framework at work in the demo scene, as a scene author would use it (and as the end-to-end
// scripts check it). Objects, under the demo's canvas (which also gets a CanvasScaleSetter):
//   Canvas/Framework/Init          label: the items an InitializationHandler started, in order
//                                  ("Fonts, Atlas": the atlas depends on the fonts)
//   Canvas/Framework/Steps         label set by a Sequence the handler starts when done: "Step 1" after
//                                  0.5 s, "Step 2" 0.5 s later, then "Sequence done"
//   Canvas/Framework/Beats         label "Beat N" from the timeline "Timelines/Demo", whose markers
//                                  raise the game event DemoBeat with N = 1, 2, 3 at 0.2, 0.4, 0.6 s
//   Canvas/Framework/Burst         button with the press animation; a press shows Burst/Sparks, a
//                                  particle burst that hides itself 0.5 s later
//   Canvas/Framework/Thumb/Size    label with the size of a picture scaled by TextureScale ("96x96")
namespace eng {
class Engine;
class Object;
}  // namespace eng

namespace ws::app {

void addFrameworkShowcase(eng::Engine& e, eng::Object* canvas);

}  // namespace ws::app
