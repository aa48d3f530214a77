// What lies under an opaque full-screen graphic is not drawn: not laid out, not rasterised, its
// pictures not decoded; what is above it is drawn as before, clips included.
#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"

using namespace eng;
using namespace eng::ui;

namespace {

class OcclusionTest : public uitest::UiTest {
protected:
    bool isColor(int x, int y, SDL_Color want, int tol = 2) {
        SDL_Color c = target.pixel(x, y);
        return std::abs(c.r - want.r) <= tol && std::abs(c.g - want.g) <= tol && std::abs(c.b - want.b) <= tol;
    }
    // A picture that is painted only when something needs its pixels.
    std::shared_ptr<Sprite> lazyPicture(Color c, int* paints) {
        return Sprite::whole(Texture::deferred(8, 8, [c, paints](SDL_Surface* s) {
            ++*paints;
            SDL_FillRect(s, nullptr,
                         SDL_MapRGBA(s->format, static_cast<Uint8>(c.r * 255), static_cast<Uint8>(c.g * 255),
                                     static_cast<Uint8>(c.b * 255), 255));
        }));
    }
    Object* fullScreen(Object* parent, const char* name, Color c) {
        Object* o = box(parent, name, {0, 0}, {0, 0});
        o->rect.stretch();
        o->addComponent<Image>()->setColor(c);
        return o;
    }
};

TEST_F(OcclusionTest, CoveredContentIsSkippedAndWhatIsAboveIsDrawn) {
    auto* root = canvas();
    int hiddenPaints = 0, shownPaints = 0;
    box(root, "HiddenLabel", {0, 300}, {600, 100})->addComponent<Label>("Under the panel");
    box(root, "HiddenPicture", {0, -300}, {200, 200})
        ->addComponent<Image>(lazyPicture(Color::rgba8(0, 0, 255), &hiddenPaints));
    fullScreen(root, "Panel", Color::rgba8(30, 40, 50));
    box(root, "Shown", {-200, 0}, {200, 200})->addComponent<Image>(lazyPicture(Color::rgba8(255, 0, 0), &shownPaints));
    engine->step(1.0 / 60);

    EXPECT_EQ(hiddenPaints, 0);
    EXPECT_EQ(shownPaints, 1);
    EXPECT_EQ(ui->renderer()->stats.textRenders, 0u);
    EXPECT_TRUE(isColor(170, 480, {255, 0, 0, 255}));   // the picture above the panel
    EXPECT_TRUE(isColor(270, 630, {30, 40, 50, 255}));  // the panel over the hidden picture
    EXPECT_TRUE(isColor(5, 5, {30, 40, 50, 255}));

    // Once the panel is see-through, what was under it is drawn.
    root->find("Panel")->getComponent<Image>()->setColor(Color::rgba8(30, 40, 50, 128));
    engine->step(1.0 / 60);
    EXPECT_EQ(hiddenPaints, 1);
    EXPECT_GT(ui->renderer()->stats.textRenders, 0u);
}

TEST_F(OcclusionTest, ALaterLayerCoversEarlierOnes) {
    auto* below = canvas("Below", 0);
    int paints = 0;
    box(below, "Picture", {0, 0}, {200, 200})->addComponent<Image>(lazyPicture(Color::rgba8(0, 255, 0), &paints));
    auto* above = canvas("Above", 5);
    fullScreen(above, "Cover", Color::rgba8(90, 0, 0));
    engine->step(1.0 / 60);
    EXPECT_EQ(paints, 0);
    EXPECT_TRUE(isColor(270, 480, {90, 0, 0, 255}));
}

TEST_F(OcclusionTest, ClipsAboveACoverStillClip) {
    auto* root = canvas();
    fullScreen(root, "Cover", Color::rgba8(0, 0, 60));
    // A clipping view of 200x200 px at the centre, holding a red box twice its size.
    auto* view = box(root, "View", {0, 0}, {400, 400});
    view->addComponent<ScrollView>()->setClip(true);
    box(view, "Red", {0, 0}, {800, 800})->addComponent<Image>()->setColor(Color::rgba8(255, 0, 0));
    // A full-screen opaque picture inside the clip does not count as a cover.
    fullScreen(view, "ClippedCover", Color::rgba8(0, 255, 0));
    box(root, "After", {-200, -400}, {100, 100})->addComponent<Image>()->setColor(Color::rgba8(255, 255, 0));
    engine->step(1.0 / 60);
    EXPECT_TRUE(isColor(270, 480, {0, 255, 0, 255}));    // inside the clip
    EXPECT_TRUE(isColor(150, 480, {0, 0, 60, 255}));     // outside it: the cover, not the red box
    EXPECT_TRUE(isColor(170, 680, {255, 255, 0, 255}));  // drawn after the clip ended
}

}  // namespace
