#pragma once
// Headless UI scene: an engine with a 540x960 software renderer drawing into a surface.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace uitest {

struct SoftwareTarget {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    SoftwareTarget(int w, int h) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
    }
    ~SoftwareTarget() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
    SDL_Color pixel(int x, int y) const {
        auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
        std::uint32_t v;
        std::memcpy(&v, row + x * 4, 4);
        SDL_Color c;
        SDL_GetRGBA(v, surface->format, &c.r, &c.g, &c.b, &c.a);
        return c;
    }
};

class UiTest : public ::testing::Test {
protected:
    explicit UiTest(eng::Vec2 screen = {540, 960}) : target(static_cast<int>(screen.x), static_cast<int>(screen.y)) {
        eng::Log::setEcho(false);
        engine = std::make_unique<eng::Engine>();
        engine->setScreenSize(screen);
        ui = std::make_unique<eng::ui::UiSystem>(*engine, target.renderer);
        ui->renderer()->drawInto(target.surface);  // as the game does
    }
    ~UiTest() override {
        ui.reset();  // before the engine (and the renderer's textures before the SDL renderer)
        engine.reset();
    }

    // A root canvas with the 1080x1920 scaler.
    eng::Object* canvas(const char* name = "Canvas", int sortOrder = 0, float match = 0.5f) {
        auto* o = engine->createObject(name);
        o->addComponent<eng::ui::Canvas>()->setSortOrder(sortOrder);
        o->addComponent<eng::ui::CanvasScaler>()->setMatchWidthOrHeight(match);
        return o;
    }
    // A child with a rect centred at `pos` (design units from the parent's centre, y up).
    eng::Object* box(eng::Object* parent, const char* name, eng::Vec2 pos, eng::Vec2 size) {
        auto* o = engine->createObject(name, parent);
        o->rect.anchoredPosition = pos;
        o->rect.sizeDelta = size;
        return o;
    }
    void pointer(eng::PointerEvent::Type t, eng::Vec2 px) { engine->input().pointer({t, px, 0}); }
    void tapPixel(eng::Vec2 px) {
        pointer(eng::PointerEvent::Type::Down, px);
        pointer(eng::PointerEvent::Type::Up, px);
        engine->step(1.0 / 60);
    }

    SoftwareTarget target;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<eng::ui::UiSystem> ui;
};

}  // namespace uitest
