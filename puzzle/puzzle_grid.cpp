/*
 * Shows a level's pictures in up to four frames and zooms a picture in or out when it is tapped.
 * Pictures go to frames by index, while each PictureZoom keeps its own flag and turns changes of
 * it into animator triggers. ResetScales reaches those zooms through the frames' parents. Taps ask
 * the input lock first, so one that is refused leaves the zoom as it is.
 */
#include "puzzle/puzzle_grid.h"

#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_layout.h"
#include "puzzle/input_manager.h"

void PuzzleGrid::PreparePuzzleGrid(const std::vector<PictureRef>& allPictures) {
    int given = 0;
    for (int k = 0; k < kFrames; ++k) {
        // The frame list may be short or hold null entries; such positions are passed over and do
        // not count as given.
        if (k >= static_cast<int>(pictureFrames.size()) || !pictureFrames[static_cast<size_t>(k)]) continue;
        std::shared_ptr<eng::Sprite> sprite;
        if (k < static_cast<int>(allPictures.size())) sprite = allPictures[static_cast<size_t>(k)].sprite();
        if (sprite) ++given;
        // Set even when the sprite is null, so that a picture from an earlier level does not stay
        // in the frame.
        pictureFrames[static_cast<size_t>(k)]->setSprite(std::move(sprite));
    }
    // The second test keeps short grids quiet: with 2 frames and both filled, given is 2, which is
    // not below the frame count.
    if (given < kFrames && given < static_cast<int>(pictureFrames.size()))
        eng::Log::warning("PuzzleGrid: " + std::to_string(given) + " of the " + std::to_string(kFrames) +
                          " pictures could be shown; the other frames stay blank");
    eng::ui::setLocalScale(*object(), {1, 1});
}

void PuzzleGrid::ResetScales() {
    for (int k = 0; k < kFrames && k < static_cast<int>(pictureFrames.size()); ++k) {
        eng::ui::Image* frame = pictureFrames[static_cast<size_t>(k)];
        if (!frame) continue;
        if (auto* zoom = frame->object()->getComponentInParent<PictureZoom>()) zoom->ZoomOut();
    }
    eng::ui::setLocalScale(*object(), {1, 1});
}

void PuzzleGrid::remap(const eng::CloneMap& m) {
    for (auto*& f : pictureFrames) m.remap(f);
}

void PictureZoom::start() {
    if (auto* b = getComponent<eng::ui::Button>()) b->onClick.add(this, &PictureZoom::OnZoomButtonPressed);
}

void PictureZoom::OnZoomButtonPressed() {
    if (!InputManager::Instance()->canInput(0, true)) return;
    if (isZoomed)
        ZoomOut();
    else
        ZoomIn();
}

void PictureZoom::ZoomIn() {
    if (frameParent) frameParent->setAsLastSibling();
    if (auto* a = getComponent<eng::ui::Animator>()) a->setTrigger("ZoomIn");
    isZoomed = true;
}

void PictureZoom::ZoomOut() {
    // ResetScales calls this for every frame's zoom; without the guard, pictures that are not
    // zoomed would get the trigger too.
    if (!isZoomed) return;
    if (auto* a = getComponent<eng::ui::Animator>()) a->setTrigger("ZoomOut");
    isZoomed = false;
}

void PictureZoom::ResetZoom() {
    if (isZoomed) ZoomOut();
}

void PictureZoom::ResetSiblingOrder() {
    if (frameParent) frameParent->setAsFirstSibling();
}
