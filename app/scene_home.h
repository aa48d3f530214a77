#pragma once
// A plain home screen: the title, the level the player is on, and the Play button that opens the
// game screen.
//
//   HomeScreen
//     Title
//     Preview/Picture0..3   the pictures of the level the player is on
//     Level          "Level N" (txtHomeLevel)
//     Play           shows the game screen (txtPlay)
namespace eng {
class Object;
}

namespace ws::app {

eng::Object* buildHomeScreen(eng::Object* canvas);

}  // namespace ws::app
