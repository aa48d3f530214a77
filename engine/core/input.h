#pragma once
// Input of the current frame, fed by the backend (or a test) before the frame runs.
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace eng {

// Return stands for both Enter keys; BackTab is Tab with Shift held.
enum class Key {
    Escape,
    Backspace,
    Return,
    Space,
    Left,
    Right,
    Up,
    Down,
    PageUp,
    PageDown,
    Home,
    End,
    Tab,
    BackTab,
    F12,
    Other
};

struct PointerEvent {
    enum class Type { Down, Up, Move, Wheel } type = Type::Down;
    Vec2 position;  // window pixels
    float wheel = 0;
};

class Input {
public:
    bool keyDown(Key k) const;
    // A key that went down this frame and that something on screen has acted on (a list scrolled
    // by an arrow): keyboard focus leaves it alone.
    void useKey(Key k);
    bool keyUsed(Key k) const;
    // Down this frame and not used by anything yet.
    bool keyFree(Key k) const { return keyDown(k) && !keyUsed(k); }
    // Back key: Escape, which is also what the Android back button sends.
    bool backKeyDown() const { return keyDown(Key::Escape); }
    const std::string& text() const { return text_; }  // UTF-8 typed this frame
    const std::vector<PointerEvent>& pointerEvents() const { return pointer_; }
    Vec2 pointerPosition() const { return pointerPos_; }
    bool pointerHeld() const { return held_; }

    void pressKey(Key k) { keys_.push_back(k); }
    void typeText(const std::string& utf8) { text_ += utf8; }
    void pointer(PointerEvent e);
    bool hasPending() const { return !keys_.empty() || !text_.empty() || !pointer_.empty(); }
    // Called by the engine after each frame.
    void endFrame();

private:
    std::vector<Key> keys_;
    std::vector<Key> used_;
    std::string text_;
    std::vector<PointerEvent> pointer_;
    Vec2 pointerPos_;
    bool held_ = false;
};

}  // namespace eng
