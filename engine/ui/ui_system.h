#pragma once
// Ties the UI to an engine: draws every active canvas in onRender when the picture changed, and
// owns the input dispatcher. Create after the Engine and destroy before it.
//
//   eng::ui::UiSystem ui(engine, sdlRenderer);   // sdlRenderer may be null: layout and taps only
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/focus.h"
#include "engine/ui/input_dispatcher.h"
#include "engine/ui/renderer.h"

namespace eng::ui {

class UiSystem {
public:
    explicit UiSystem(Engine& e, SDL_Renderer* r = nullptr);
    ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // The UI of the current engine, or nullptr.
    static UiSystem* current();

    Engine& engine() const { return engine_; }
    void setRenderer(SDL_Renderer* r);
    Renderer2D* renderer() const { return renderer_.get(); }
    InputDispatcher& input() { return *input_; }
    FocusNavigator& focus() { return *focus_; }

    // What onRender does: draws when the engine is dirty (or a rect moved), then clears the flag.
    bool renderIfNeeded();
    // Draws all canvases now.
    void render();
    // Draws every canvas once, as a screen of w x h pixels would show them, into a new RGBA32
    // surface (caller frees); nullptr with the reason in `error`. The window's own picture and
    // redraw bookkeeping are left alone (its next frame is drawn whole).
    SDL_Surface* renderOffscreen(int w, int h, std::string* error = nullptr);
    std::uint64_t framesRendered() const { return framesRendered_; }
    // Draws a subtree ahead as it would be drawn now, even while it is hidden (a screen about to be
    // shown), without touching the target: the pictures it draws are decoded and uploaded, and
    // their copies at the drawn size are started (Renderer2D::beginPrepare), so its first frames
    // draw them 1:1 and are not drawn again when the copies arrive. `upcoming` gives images of the
    // subtree the sprites they are about to get.
    struct Upcoming {
        const Image* image = nullptr;
        std::shared_ptr<Sprite> sprite;
    };
    void prepare(const Object& root, const std::vector<Upcoming>& upcoming = {});
    // Raised after each drawn frame: the backend presents or captures here.
    Notification<> onRendered;
    Color clearColor = Color::black();

    // Layers (root canvases and sorting-override canvases) in drawing order.
    std::vector<Canvas*> layers() const;

    // Dirty rectangles: each graphic's drawing is noted (its pixel box and a hash of its drawing
    // calls) and compared with the last frame's; only the rectangles where they differ are drawn
    // again. Off, or when most of the target changed, a frame is drawn whole. Needs a target that
    // keeps its pixels from frame to frame (a surface; not a window's swapped back buffer).
    void setPartialRedraw(bool on);
    bool partialRedraw() const { return partial_; }
    // The target's pixels were lost (window resized or uncovered): the next frame is drawn whole.
    void invalidate() { fullNext_ = true; }
    // What the last drawn frame changed: the whole target, or these rectangles (none at all when
    // nothing changed on screen).
    bool lastFrameFull() const { return lastFull_; }
    const std::vector<SDL_Rect>& lastFrameRects() const { return rects_; }
    // For tests: every partial frame is drawn again whole and compared pixel for pixel; differences
    // are logged as errors and counted.
    void setVerifyPartial(bool on) { verify_ = on; }
    std::uint64_t verifyFailures() const { return verifyFailures_; }
    // Frames drawn in part (including those that changed nothing on screen) and whole.
    std::uint64_t partialFrames() const { return partialFrames_; }
    std::uint64_t wholeFrames() const { return wholeFrames_; }

    struct DrawOp;

private:
    struct Item {
        const Graphic* graphic;
        DrawRecord rec;
    };
    std::uint64_t rectSignature() const;
    // The engine is dirty or a rect moved since the last drawn frame.
    bool needsRender();
    void paint(std::vector<DrawOp>& ops, size_t from, bool covered);
    // Note: each graphic's drawing is noted, nothing drawn. Draw: drawn (within a region, only the
    // graphics whose noted box meets it).
    enum class Pass { Note, NoteAndDraw, Draw };
    void drawOps(std::vector<DrawOp>& ops, size_t from, bool covered, const SDL_Rect* region, Pass pass);
    void changedRegion(std::vector<SDL_Rect>& out);
    void verify(std::vector<DrawOp>& ops, size_t from, bool covered);
    Engine& engine_;
    std::unique_ptr<Renderer2D> renderer_;
    std::unique_ptr<InputDispatcher> input_;
    std::unique_ptr<FocusNavigator> focus_;
    std::function<void()> previousRender_;
    std::uint64_t framesRendered_ = 0;
    std::uint64_t lastSignature_ = 0;
    std::vector<Canvas*> layerCache_;
    bool partial_ = true;
    bool fullNext_ = true;
    bool lastFull_ = true;
    bool verify_ = false;
    std::uint64_t verifyFailures_ = 0;
    std::uint64_t verified_ = 0;
    std::uint64_t partialFrames_ = 0;
    std::uint64_t wholeFrames_ = 0;
    std::uint64_t prevBase_ = 0;
    SDL_Rect prevTarget_{0, 0, 0, 0};
    std::vector<Item> prev_, cur_;
    std::vector<char> matched_;
    std::unordered_map<const Graphic*, size_t> prevIndex_;
    std::vector<SDL_Rect> rects_;
};

}  // namespace eng::ui
