// A large opaque fill waits while opaque fills are drawn over it, and is then written only where
// they left it showing: the frame must have exactly the pixels of drawing each fill in turn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/assets/texture.h"
#include "engine/ui/renderer.h"
#include "tests/ui/ui_fixture.h"

using namespace eng;
using namespace eng::ui;

namespace {

std::string pixelsOf(const SDL_Surface* s) {
    const auto* p = static_cast<const char*>(s->pixels);
    return {p, p + static_cast<size_t>(s->pitch) * s->h};
}

TEST(CoverFill, DrawsWhatFillingInTurnDraws) {
    struct Fill {
        Rect px;
        Color c;
    };
    struct Case {
        const char* what;
        std::vector<Fill> fills;  // drawn over the clear, which waits
        bool blendAfter;          // a half-transparent picture over all of it, which must see it
    };
    const Color back = Color::rgba8(27, 35, 64), card = Color::rgba8(40, 52, 90), pill = Color::rgba8(250, 170, 30);
    const std::vector<Case> cases = {
        {"nothing over it", {{{0, 0, 200, 150}, back}}, false},
        {"a panel inside it", {{{0, 0, 200, 150}, back}, {{30, 20, 120, 90}, card}}, false},
        {"a sliced panel's three bands",
         {{{0, 0, 200, 150}, back}, {{40, 20, 100, 10}, card}, {{30, 30, 120, 70}, card}, {{40, 100, 100, 10}, card}},
         true},
        {"overlapping covers, one past its edge",
         {{{10, 10, 180, 130}, back}, {{0, 0, 80, 80}, card}, {{50, 40, 160, 30}, pill}, {{60, 60, 20, 20}, back}},
         false},
        {"a cover over all of it", {{{20, 20, 100, 100}, back}, {{0, 0, 200, 150}, card}}, true},
        {"a cover of nothing", {{{0, 0, 200, 150}, back}, {{300, 300, 10, 10}, card}}, true},
    };
    auto picture = Texture::create(16, 16, Color{0.9f, 0.2f, 0.1f, 0.5f});
    for (const Case& c : cases) {
        auto frame = [&](bool cover) {
            uitest::SoftwareTarget target(200, 150);
            Renderer2D r(target.renderer);
            r.drawInto(target.surface);
            r.beginFrame();
            if (cover) r.beginCoverFills();
            r.clear(Color::rgba8(255, 0, 255));
            for (const Fill& f : c.fills) r.fillScreenRect(f.px, f.c);
            if (c.blendAfter)
                r.drawTexture(*picture, Rect{0, 0, 16, 16}, Affine{1, 0, 0, -1, 0, 150}, LocalRect{5, 5, 190, 140},
                              Color::white());
            if (cover) r.endCoverFills();
            r.beginFrame();
            SDL_RenderPresent(target.renderer);
            return pixelsOf(target.surface);
        };
        EXPECT_EQ(frame(true), frame(false)) << c.what;
    }
}

}  // namespace
