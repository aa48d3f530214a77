#pragma once
// Typing on a keyboard plays the pool: a letter taps the first available tile that carries it
// (upper-cased per code point), Backspace taps the last filled slot that can be tapped. A key reaches
// only a widget a finger could tap (nothing covers its centre), and the taps go through the UI
// dispatcher, so the input lock, covering screens and the tutorial's steps apply as to a finger.
#include <string>

#include "engine/core/engine.h"

class GamePlay;

class PuzzleKeyboard : public eng::ComponentT<PuzzleKeyboard> {
public:
    GamePlay* gamePlay = nullptr;
    // Screen-stack name of the game screen: keys act only while it is the top screen.
    std::string screenName = "GameScreen";

    void update() override;

    // What one typed letter / Backspace would tap; nullptr when nothing fits.
    eng::Object* TileForLetter(char32_t typed) const;
    eng::Object* SlotForBackspace() const;
    // Acts on one key as update() does; false when nothing was tapped.
    bool TypeLetter(char32_t typed);
    bool Backspace();

private:
    bool accepting() const;
};
