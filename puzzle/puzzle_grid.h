#pragma once
// The 2 x 2 picture grid of a level and its tap-to-zoom pictures.
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/graphic.h"
#include "levels/level.h"

class PuzzleGrid : public eng::ComponentT<PuzzleGrid> {
public:
    static constexpr int kFrames = 4;

    // The picture frames, set by the scene; the first four are used.
    std::vector<eng::ui::Image*> pictureFrames;
    // The grid, set when it is created.
    static inline eng::Ref<PuzzleGrid> instance;

    void awake() override { instance.reset(this); }

    // Picture k into frame k for the four frames, then the grid back to scale 1. A missing picture
    // leaves its frame blank.
    void PreparePuzzleGrid(const std::vector<PictureRef>& allPictures);
    // Every zoomed picture zooms out; the grid back to scale 1.
    void ResetScales();

    void remap(const eng::CloneMap& m) override;
};

// On a picture frame that has a button and an animator ("ZoomIn", "ZoomOut" triggers).
class PictureZoom : public eng::ComponentT<PictureZoom> {
public:
    eng::Object* frameParent = nullptr;  // brought to the front while zoomed

    void start() override;
    // Hidden with its screen: the picture comes back unzoomed (its animator restarts), so a zoom
    // still marked would make the next tap a dead one.
    void onDisable() override { isZoomed = false; }
    void OnZoomButtonPressed();
    void ZoomIn();
    void ZoomOut();
    void ResetZoom();
    void ResetSiblingOrder();
    bool zoomed() const { return isZoomed; }

    void remap(const eng::CloneMap& m) override { m.remap(frameParent); }

private:
    bool isZoomed = false;
};
