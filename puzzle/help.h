#pragma once
// The first-level tutorial overlay (three steps) and the pointer of a step.
#include "engine/core/engine.h"
#include "engine/ui/canvas.h"

// On a step's content: puts the pointing graphic on a widget.
class HelpScreen : public eng::ComponentT<HelpScreen> {
public:
    eng::Object* pointer = nullptr;

    // Places the pointer on the pivot point of `pt`, staying a child of its own parent.
    void SetPointerPos(eng::Object* pt);

    void remap(const eng::CloneMap& m) override { m.remap(pointer); }
};

class Help : public eng::ComponentT<Help> {
public:
    // Scene references.
    eng::ui::Canvas* _canvas = nullptr;     // the overlay's own drawing layer
    eng::Object* firstInputChar = nullptr;  // tile 0 of the pool
    eng::Object* helpContent_1 = nullptr;   // tap a tile (with a HelpScreen)
    eng::Object* helpContent_2 = nullptr;   // tap the slot (with a HelpScreen)
    eng::Object* helpContent_3 = nullptr;   // closing message

    static constexpr float kCloseDelay = 3.f;
    // Sort order of a widget lifted above the overlay, counted from the screen's root canvas.
    static constexpr int kLiftedSortOrder = 1;

    void onEnable() override;
    void ShowHelp(int helpStep);
    void DisableHelp();

    // Draws the widget above the overlay (its own sorting layer) so it still takes taps; Drop undoes it.
    static void Lift(eng::Object* widget);
    static void Drop(eng::Object* widget);
    static bool IsLifted(const eng::Object* widget);

    eng::Object* firstAnswer() const { return firstAnswerChar.get(); }

    void remap(const eng::CloneMap& m) override;

private:
    static void pointAt(eng::Object* content, eng::Object* target);
    // Every step's content hidden and nothing lifted.
    void clearSteps();
    eng::Ref<eng::Object> firstAnswerChar;  // slot 0, set by step 2; slots go with their level
};
