#pragma once
// The hint dialogs and the get-more-coins offer, from their layout files
// (content/Prefabs/UIScreens/RevealCharacterPopup.json, RemoveLettersPopup.json, GetMoreCoins.json),
// handed to the screen controller, which opens them and closes them on the back key.
namespace eng {
class Object;
}
class UIController;

namespace ws::app {

struct HintDialogs {
    eng::Object* revealLetter = nullptr;
    eng::Object* removeLetters = nullptr;
    eng::Object* getMoreCoins = nullptr;
};

// Builds the three dialogs under `canvas`, hidden, and sets them on `ui`.
HintDialogs buildHintDialogs(eng::Object* canvas, UIController& ui);

}  // namespace ws::app
