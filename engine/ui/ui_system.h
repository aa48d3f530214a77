#pragma once
// Ties the UI to an engine: draws every active canvas in onRender when the picture changed, and
// owns the input dispatcher. Create after the Engine and destroy before it.
//
//   eng::ui::UiSystem ui(engine, sdlRenderer);   // sdlRenderer may be null: layout and taps only
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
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

    // What onRender does: draws when the engine is dirty (or a rect moved), then clears the flag.
    bool renderIfNeeded();
    // Draws all canvases now.
    void render();
    std::uint64_t framesRendered() const { return framesRendered_; }
    // Raised after each drawn frame: the backend presents or captures here.
    Notification<> onRendered;
    Color clearColor = Color::black();

    // Layers (root canvases and sorting-override canvases) in drawing order.
    std::vector<Canvas*> layers() const;

private:
    std::uint64_t rectSignature() const;
    Engine& engine_;
    std::unique_ptr<Renderer2D> renderer_;
    std::unique_ptr<InputDispatcher> input_;
    std::function<void()> previousRender_;
    std::uint64_t framesRendered_ = 0;
    std::uint64_t lastSignature_ = 0;
    std::vector<Canvas*> layerCache_;
};

}  // namespace eng::ui
