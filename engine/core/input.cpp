/*
 * Collects the keys, text and pointer events pushed before a frame, answers queries by linear
 * search, and forgets them in endFrame(), while the pointer position and held state carry over to
 * the next frame.
 */
#include "engine/core/input.h"

#include <algorithm>

namespace eng {

bool Input::keyDown(Key k) const { return std::find(keys_.begin(), keys_.end(), k) != keys_.end(); }

void Input::useKey(Key k) {
    if (keyDown(k) && !keyUsed(k)) used_.push_back(k);
}

bool Input::keyUsed(Key k) const { return std::find(used_.begin(), used_.end(), k) != used_.end(); }

void Input::pointer(PointerEvent e) {
    pointer_.push_back(e);
    pointerPos_ = e.position;
    if (e.type == PointerEvent::Type::Down) held_ = true;
    if (e.type == PointerEvent::Type::Up) held_ = false;
}

void Input::endFrame() {
    keys_.clear();
    used_.clear();
    text_.clear();
    pointer_.clear();
}

}  // namespace eng
