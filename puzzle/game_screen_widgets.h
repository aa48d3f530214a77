#pragma once
// Small behaviours of the game screen's widgets: the header title, the price on a hint button, the
// pool's tiles copied from their template, and the filler letters of a language.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/text.h"

class InputPanel;

// Header title: the level being played and its episode's name.
class GameTitle : public eng::ComponentT<GameTitle> {
public:
    eng::Ref<eng::ui::Label> title;
    eng::Ref<eng::ui::Label> episode;
    // Cheap enough to do every frame: the labels only redraw when their text changes.
    void update() override;
    void remap(const eng::CloneMap& m) override {
        m.remap(title);
        m.remap(episode);
    }
};

// The price on a hint button, read from the wallet each time the button is shown.
class HintPrice : public eng::ComponentT<HintPrice> {
public:
    bool reveal = true;
    eng::Ref<eng::ui::Label> price;
    void onEnable() override;
    void remap(const eng::CloneMap& m) override { m.remap(price); }
};

namespace puzzle {

// Copies `tileTemplate` (an object with an InputChar) `count` times into the pool as "tile-<i>",
// in rows of `columns` centred on the pool, `step` design units apart; the tiles become the pool's
// buttons in order, their presses bound to the game controller by the template.
void BuildPoolTiles(InputPanel& pool, const eng::Object& tileTemplate, int count, int columns, eng::Vec2 step);

// The letters the pool deals as fillers for a language: A to Z plus the language's own letters
// from the language list ("fillerLetters").
std::vector<char32_t> FillerAlphabet(const std::string& languageCode);

}  // namespace puzzle
