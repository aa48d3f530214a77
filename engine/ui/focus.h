#pragma once
// Keyboard focus for desktop players. Tab and Shift+Tab walk the buttons a tap could reach on the
// screen on top, in reading order; the arrow keys (and Home, End) move it too unless something on
// the screen used them this frame (a list scrolling); Enter or Space presses the focused button
// the way a tap at its centre does, so the input lock, tap receivers and the pressed look apply.
// The focus shows as a ring around the button once a key has moved it and hides at the next
// pointer press.
//
// Which buttons take focus: active, interactable (own flag and canvas groups), not faded out, and
// reached by a tap at their centre (a dialog's backdrop or an overlay covers what is under it). A
// button scrolled out of a list view counts while the view itself can be reached, and is scrolled
// into view when it gets the focus. Only the top-most screen that fills the window and holds such
// buttons takes part (with anything smaller drawn above it, a banner say): nothing under a dialog.
#include <unordered_map>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"

namespace eng::ui {

class InputDispatcher;

// The ring: a bright band between two dark lines just outside the button, in the theme's
// "focusRing" and "focusRingEdge" colours, so it shows on dark screens and on white cards alike.
class FocusRing : public ComponentT<FocusRing, Graphic> {
public:
    void draw(Renderer2D& r, const DrawContext& ctx) const override;
};

class FocusNavigator {
public:
    FocusNavigator(Engine& e, InputDispatcher& d);
    ~FocusNavigator();
    FocusNavigator(const FocusNavigator&) = delete;
    FocusNavigator& operator=(const FocusNavigator&) = delete;

    // The navigator of the current engine's UI, or nullptr.
    static FocusNavigator* current();

    // The buttons that can take focus now, in Tab order.
    std::vector<Button*> order() const;
    // The focused button while the ring shows, else nullptr.
    Button* focused() const;
    // Gives a button the focus and shows the ring (scrolling it into view); false when it cannot
    // take focus now.
    bool focus(Button* b);
    // Hides the ring and forgets the focus.
    void clear();
    // Tab (+1) or Shift+Tab (-1), wrapping around; the first press shows the first (or last) button.
    bool step(int direction);
    enum class Direction { Up, Down, Left, Right };
    // To the nearest button in that direction; false when there is none.
    bool move(Direction d);
    // To the first or last button in Tab order.
    bool jump(bool last);
    // Presses the focused button through a tap at its centre; true if it clicked.
    bool press();

    // The graphic the renderer draws around focused().
    Graphic* ring() { return &ring_; }
    // How long a key press keeps the button's pressed look (game time, seconds).
    float pressedLookSeconds = 0.12f;

    // Frame hooks: Tab, Enter and Space before the update (like taps); the arrows after the late
    // update, once the screen's own keys have had their turn; and a check that the focused button
    // can still take focus (a dialog opened over it, its screen closed).
    void beforeUpdate();
    // `sceneChanged`: the picture may differ from the last frame (else the focus is not re-checked).
    void beforeRender(bool sceneChanged = true);

private:
    struct Entry;
    std::vector<Entry> collect() const;
    bool focusEntry(const Entry& e);
    void revalidate();
    void scrollIntoView(Button& b);
    void release();

    Engine& engine_;
    InputDispatcher& input_;
    NotificationToken token_ = 0;
    Ref<Button> focused_;
    bool shown_ = false;             // the ring is up (or waits for a button to appear)
    const Object* scope_ = nullptr;  // the screen on top when last checked (compared, never followed)
    // Last focused button of each screen, so closing a dialog puts the focus back where it was.
    std::unordered_map<const Object*, Ref<Button>> remembered_;
    Ref<Button> pressedLook_;
    double releaseAt_ = -1;
    FocusRing ring_;
};

}  // namespace eng::ui
