/*
 * Draws small scenes through the UI system into a software target and checks the resulting pixels,
 * along with counters of rendered frames and text renders. Most tests build objects under a
 * canvas, step the engine once so that layout and drawing happen, then probe points worked out
 * from the layout. Design units are halved on the way to the 540x960 window, so its centre is
 * pixel (270, 480) and y grows downwards there. The last test leaves the UI out and compares two
 * ways of filling rectangles in Renderer2D.
 */
#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"

using namespace eng;
using namespace eng::ui;

class RenderTest : public uitest::UiTest {
protected:
    // Compares red, green and blue, each within tol, to absorb rounding in blends and scaling.
    // Alpha is ignored, so the alpha given in want has no effect.
    bool isColor(int x, int y, SDL_Color want, int tol = 2) {
        SDL_Color c = target.pixel(x, y);
        return std::abs(c.r - want.r) <= tol && std::abs(c.g - want.g) <= tol && std::abs(c.b - want.b) <= tol;
    }
};

TEST_F(RenderTest, ImageOfKnownColourLandsWhereLaidOut) {
    auto* root = canvas();
    auto* o = box(root, "Red", {-270, 480}, {200, 100});  // centre at design (270, 1440) from bottom-left
    o->addComponent<Image>()->setColor(Color::rgba8(255, 0, 0));
    engine->step(1.0 / 60);
    Rect r = worldRect(*o);
    // The centre lies at pixel (135, 240), as (1920 - 1440) / 2 = 240, and the size halves to
    // 100x50, which gives the corner (85, 215). The probes below rely on this rect, so a mismatch
    // ends the test here.
    ASSERT_EQ(r, (Rect{85, 215, 100, 50}));
    EXPECT_TRUE(isColor(86, 216, {255, 0, 0, 255}));
    EXPECT_TRUE(isColor(184, 264, {255, 0, 0, 255}));
    EXPECT_TRUE(isColor(84, 240, {0, 0, 0, 255}));   // just left
    EXPECT_TRUE(isColor(186, 240, {0, 0, 0, 255}));  // just right
    EXPECT_TRUE(isColor(130, 214, {0, 0, 0, 255}));  // just above
    EXPECT_TRUE(isColor(130, 265, {0, 0, 0, 255}));  // just below

    // Half-transparent through a canvas group blends over the background.
    o->addComponent<CanvasGroup>()->setAlpha(0.5f);
    // Red at half alpha over the black clear colour gives 255 * 0.5, about 128.
    engine->step(1.0 / 60);
    EXPECT_TRUE(isColor(130, 240, {128, 0, 0, 255}, 3));
}

TEST_F(RenderTest, SpritesAreTintedAndNineSliceCornersKeepTheirSize) {
    auto* root = canvas();
    // 8x8 texture: green border 2 px wide around a blue centre.
    auto tex = Texture::create(8, 8, Color::rgba8(0, 255, 0));
    SDL_Rect inner{2, 2, 4, 4};
    SDL_FillRect(tex->surface(), &inner, SDL_MapRGBA(tex->surface()->format, 0, 0, 255, 255));
    auto sprite = Sprite::whole(tex);
    // Borders are counted in texture pixels. Plain stretching would widen these 2 of 8 pixels to
    // 50 px of the 200 px panel and leave x = 185 green; slicing keeps them at 10 px, so that
    // probe, 15 px in, is blue.
    sprite->border[0] = sprite->border[1] = sprite->border[2] = sprite->border[3] = 2;

    auto* o = box(root, "Panel", {0, 0}, {400, 200});  // 200x100 px at (170, 430)
    auto* img = o->addComponent<Image>(sprite);
    img->setType(ImageType::Sliced);
    img->setPixelsPerUnitMultiplier(10);  // 20 units = 10 px borders
    engine->step(1.0 / 60);
    SDL_Color outerAt5 = target.pixel(175, 480);
    SDL_Color centre = target.pixel(270, 480);
    SDL_Color edge = target.pixel(185, 480);
    EXPECT_GT(outerAt5.g, 200);
    EXPECT_EQ(outerAt5.b, 0);
    EXPECT_GT(centre.b, 200);
    EXPECT_GT(edge.b, 200);  // past the 10 px border the centre colour starts

    // A texture changed on the CPU is uploaded again when drawn next.
    SDL_FillRect(tex->surface(), &inner, SDL_MapRGBA(tex->surface()->format, 255, 0, 0, 255));
    // The fill above writes to the surface directly, so changed() has to announce the new pixels,
    // and markDirty() asks for a frame in which they can be seen.
    tex->changed();
    img->setColor(Color::rgba8(255, 255, 255));
    engine->markDirty();
    engine->step(1.0 / 60);
    EXPECT_TRUE(isColor(270, 480, {255, 0, 0, 255}));
    img->setColor(Color::rgba8(0, 255, 255));  // tint removes red
    engine->step(1.0 / 60);
    EXPECT_TRUE(isColor(270, 480, {0, 0, 0, 255}));
}

// Probes sit in different quadrants around the centre (270, 480), so that a wrong origin,
// direction or amount lights or darkens at least one of them.
TEST_F(RenderTest, RadialFillHalfDrawsOneSide) {
    auto* root = canvas();
    auto* o = box(root, "Ring", {0, 0}, {400, 400});  // 200x200 px centred at (270, 480)
    auto* img = o->addComponent<Image>();
    img->setColor(Color::rgba8(255, 255, 255));
    img->setType(ImageType::Filled);
    img->setFillOrigin(FillOrigin::Top);
    img->setFillAmount(0.5f);
    img->setFillClockwise(true);
    engine->step(1.0 / 60);
    // Clockwise from the top: the right half is filled, the left half is not.
    EXPECT_TRUE(isColor(320, 430, {255, 255, 255, 255}));
    // This point is below the centre and the previous one above it: together they show that the
    // fill covers the right side from top to bottom and not just one quadrant.
    EXPECT_TRUE(isColor(360, 560, {255, 255, 255, 255}));
    EXPECT_TRUE(isColor(220, 430, {0, 0, 0, 255}));
    EXPECT_TRUE(isColor(180, 560, {0, 0, 0, 255}));

    img->setFillClockwise(false);
    engine->step(1.0 / 60);
    EXPECT_TRUE(isColor(220, 430, {255, 255, 255, 255}));
    EXPECT_TRUE(isColor(320, 430, {0, 0, 0, 255}));

    // A quarter from the bottom, clockwise, covers the bottom-left quadrant only.
    img->setFillOrigin(FillOrigin::Bottom);
    img->setFillClockwise(true);
    img->setFillAmount(0.25f);
    engine->step(1.0 / 60);
    EXPECT_TRUE(isColor(200, 550, {255, 255, 255, 255}));
    EXPECT_TRUE(isColor(340, 550, {0, 0, 0, 255}));
    EXPECT_TRUE(isColor(200, 410, {0, 0, 0, 255}));
    // An amount of zero must draw nothing, not even in the quadrant that was just filled.
    img->setFillAmount(0);
    engine->step(1.0 / 60);
    EXPECT_TRUE(isColor(200, 550, {0, 0, 0, 255}));
}

// Steps without a change must not render, and a step after a change must render exactly once. The
// scene holds the kinds of content that could keep marking themselves as changed, such as a list
// that fits its own height.
TEST_F(RenderTest, DrawsOnlyWhenSomethingChanged) {
    auto* root = canvas();
    auto* o = box(root, "Box", {0, 0}, {100, 100});
    auto* img = o->addComponent<Image>();
    // A nested layer, a faded-out subtree and a laid-out list must not make idle frames redraw.
    auto* nested = box(root, "Popup", {0, 0}, {300, 300});
    auto* nc = nested->addComponent<Canvas>();
    nc->setOverrideSorting(true);
    box(nested, "Inside", {0, 0}, {10, 10})->addComponent<Image>();
    auto* faded = box(root, "Faded", {0, 0}, {300, 300});
    faded->addComponent<CanvasGroup>()->setAlpha(0);
    box(faded, "Hidden", {0, 0}, {10, 10})->addComponent<Image>();
    auto* list = box(root, "List", {0, 0}, {300, 10});
    list->addComponent<VerticalLayoutGroup>()->setFitContent(true);
    for (int i = 0; i < 3; ++i) box(list, "Row", {0, 0}, {300, 40});
    engine->step(1.0 / 60);
    auto drawn = ui->framesRendered();
    engine->stepFrames(5);
    EXPECT_EQ(ui->framesRendered(), drawn);
    EXPECT_LT(engine->secondsUntilNextWork(), 0);  // idle: nothing to wake up for

    // Changes are applied in turn to the same scene and build on each other; the box, for
    // instance, stays inactive after the third. The rect entries write plain fields with no setter
    // call, so the change has to be noticed during the step itself. The faded group has alpha 0,
    // yet a move inside it still counts as one redraw.
    struct Change {
        const char* what;
        std::function<void()> apply;
    } changes[] = {
        {"colour", [&] { img->setColor(Color::rgba8(1, 2, 3)); }},
        {"rect field written directly", [&] { o->rect.anchoredPosition.x += 10; }},
        {"active", [&] { o->setActive(false); }},
        {"sort order", [&] { root->getComponent<Canvas>()->setSortOrder(3); }},
        {"inside a nested layer", [&] { nested->child(0)->rect.anchoredPosition.y += 5; }},
        {"inside a faded group", [&] { faded->child(0)->rect.anchoredPosition.y += 5; }},
        {"a row of a list", [&] { list->child(1)->setActive(false); }},
        {"screen size",
         [&] {
             engine->setScreenSize({600, 1000});
         }},
    };
    for (auto& c : changes) {
        c.apply();
        engine->step(1.0 / 60);
        EXPECT_EQ(ui->framesRendered(), drawn + 1) << c.what;
        // The new count becomes the baseline, so the second step proves that the change has
        // settled, and the next entry is measured on its own.
        drawn = ui->framesRendered();
        engine->step(1.0 / 60);
        EXPECT_EQ(ui->framesRendered(), drawn) << c.what << " (second frame)";
    }
}

TEST_F(RenderTest, LabelsDrawTextInTheirColourAndCacheIt) {
    auto* root = canvas();
    auto* o = box(root, "Title", {0, 0}, {1000, 200});
    auto* label = o->addComponent<Label>("WORDSIGHT");
    label->setColor(Color::rgba8(255, 255, 0));
    label->setFontSize(120);
    // The font is asked for at 60 px because size 120 is halved on screen. Without a font there is
    // nothing to measure, so the test is skipped.
    if (!Fonts::get(label->font(), 60)) GTEST_SKIP() << "no font on this machine";
    engine->step(1.0 / 60);
    Rect r = worldRect(*o);
    int yellow = 0;
    for (int y = static_cast<int>(r.y); y < r.y + r.h; ++y)
        for (int x = static_cast<int>(r.x); x < r.x + r.w; ++x) {
            SDL_Color c = target.pixel(x, y);
            // The loose limits count the solid parts of the glyphs and pass over blended edge
            // pixels.
            if (c.r > 200 && c.g > 200 && c.b < 60) ++yellow;
        }
    EXPECT_GT(yellow, 500);
    Vec2 pref = label->preferredSize();
    EXPECT_GT(pref.x, 300);
    EXPECT_LT(pref.x, 1000);
    auto renders = ui->renderer()->stats.textRenders;
    // Forces a redraw although nothing changed, so the text has to be drawn from what was rendered
    // before.
    engine->markDirty();
    engine->step(1.0 / 60);
    EXPECT_EQ(ui->renderer()->stats.textRenders, renders);  // cached

    // Best fit shrinks long text into the rect; wrapping makes more lines.
    label->setText("A MUCH LONGER TITLE THAN FITS");
    label->setBestFit(true, 20);
    // The layout is asked for at scale 0.5, so the 1000-unit rect allows 500 px, with half a pixel
    // of tolerance. Unfitted text would be 120 * 0.5 = 60 px high, so a smaller px shows that it
    // shrank.
    const TextBlock& fitted = label->layout(0.5f, {1000, 200});
    EXPECT_LE(fitted.width, 500.5f);
    EXPECT_LT(fitted.px, 60);
    label->setBestFit(false);
    label->setWrap(true);
    const TextBlock& wrapped = label->layout(0.5f, {1000, 200});
    EXPECT_LE(wrapped.width, 500.5f);
    // With best fit off the text is 60 px again, and a block taller than 90 px must have more than
    // one line.
    EXPECT_GT(wrapped.height, 60 * 1.5f);
}

TEST_F(RenderTest, RichLabelColoursItsRuns) {
    auto* root = canvas();
    auto* o = box(root, "Rich", {0, 0}, {1000, 200});
    // One run uses a hex colour and the other a named one, so both forms are seen through to the
    // pixels.
    auto* label = o->addComponent<RichLabel>("<color=#FF0000>RRRR</color><color=blue>BBBB</color>");
    label->setFontSize(120);
    if (!Fonts::get(label->font(), 60)) GTEST_SKIP() << "no font on this machine";
    engine->step(1.0 / 60);
    Rect r = worldRect(*o);
    int red = 0, blue = 0;
    float redX = 0, blueX = 0;
    for (int y = static_cast<int>(r.y); y < r.y + r.h; ++y)
        for (int x = static_cast<int>(r.x); x < r.x + r.w; ++x) {
            SDL_Color c = target.pixel(x, y);
            // Sums the x of matching pixels, so that dividing by the count gives the average
            // position of each colour.
            if (c.r > 200 && c.g < 60 && c.b < 60) ++red, redX += x;
            if (c.b > 200 && c.r < 60 && c.g < 60) ++blue, blueX += x;
        }
    // These must be assertions: they also keep the averages below from dividing by zero.
    ASSERT_GT(red, 100);
    ASSERT_GT(blue, 100);
    EXPECT_LT(redX / red, blueX / blue);  // red text comes first
}

TEST_F(RenderTest, MovedPicturesLeaveNoTrailWithOrWithoutABackground) {
    // A blue clear colour tells a cleared pixel apart from one that was never painted and is
    // black.
    ui->clearColor = Color::rgba8(0, 0, 80);
    auto* root = canvas();
    auto* o = box(root, "Box", {-200, 0}, {100, 100});  // 50x50 px around (170, 480)
    o->addComponent<Image>()->setColor(Color::rgba8(255, 0, 0));
    engine->step(1.0 / 60);
    EXPECT_TRUE(isColor(170, 480, {255, 0, 0, 255}));
    ui::setAnchoredPosition(*o, {200, 0});
    engine->step(1.0 / 60);
    EXPECT_TRUE(isColor(170, 480, {0, 0, 80, 255}));  // cleared
    EXPECT_TRUE(isColor(370, 480, {255, 0, 0, 255}));

    // An opaque full-screen background paints over everything instead of the clear.
    auto* bg = box(root, "Background", {0, 0}, {0, 0});
    bg->rect.stretch();
    bg->addComponent<Image>()->setColor(Color::rgba8(0, 90, 0));
    // The background was created last and would be drawn over the box; as first sibling it is
    // drawn beneath it.
    bg->setAsFirstSibling();
    engine->step(1.0 / 60);
    EXPECT_TRUE(isColor(10, 10, {0, 90, 0, 255}));
    ui::setAnchoredPosition(*o, {-200, 0});
    engine->step(1.0 / 60);
    EXPECT_TRUE(isColor(370, 480, {0, 90, 0, 255}));
    EXPECT_TRUE(isColor(170, 480, {255, 0, 0, 255}));
    // A see-through background needs the clear again.
    bg->getComponent<Image>()->setColor(Color::rgba8(0, 90, 0, 128));
    // Alpha 128 is about half: green 90 becomes 45 and the clear's blue 80 becomes 40. Without a
    // clear, the green left by the previous frame would show through, and there would be no blue.
    engine->step(1.0 / 60);
    SDL_Color c = target.pixel(10, 10);
    EXPECT_NEAR(c.g, 45, 3);
    EXPECT_NEAR(c.b, 40, 3);
}

TEST_F(RenderTest, RotatedImagesAreDrawnTurned) {
    auto* root = canvas();
    auto* bar = box(root, "Bar", {0, 0}, {300, 40});  // 150x20 px, turned to stand upright
    bar->addComponent<Image>()->setColor(Color::rgba8(255, 255, 255));
    // Turned about its centre, the bar covers x 260-280 and y 405-555. Lying flat it would cover x
    // 195-345, so the last two probes would be white.
    bar->rect.rotation = 90;
    engine->step(1.0 / 60);
    EXPECT_TRUE(isColor(270, 420, {255, 255, 255, 255}));
    EXPECT_TRUE(isColor(270, 540, {255, 255, 255, 255}));
    EXPECT_TRUE(isColor(330, 480, {0, 0, 0, 255}));
    EXPECT_TRUE(isColor(210, 480, {0, 0, 0, 255}));
}

// Opaque fills are written straight into a software target's pixels (drawInto): they must give
// exactly SDL's own fills, within clips and a frame's region, over the edges, with fractional
// edges, and in order with SDL's own (translucent) draws before and after them.
TEST(DirectFill, GivesSdlsFillsPixelForPixel) {
    // One opaque fill to compare, in pixels of a 200x150 target. Clips are pushed in the order
    // listed, so a later one is nested in those before it; region limits the whole frame to the
    // rectangle declared after the table.
    struct Case {
        const char* what;
        bool region;
        std::vector<Rect> clips;
        Rect fill;
    };
    // Several fills are larger than the target and must be cut at its edges. The two nested clips
    // have only x 50-80, y 10-40 in common.
    const Case cases[] = {
        {"plain", false, {}, {10, 20, 100, 50}},
        {"fractional edges", false, {}, {10.4f, 20.6f, 100.5f, 50.2f}},
        {"over the edges", false, {}, {-30, -10, 600, 40}},
        {"clipped", false, {{40, 30, 50, 25}}, {10, 20, 100, 50}},
        {"nested clips", false, {{0, 0, 80, 80}, {50, 10, 100, 30}}, {10, 5, 200, 200}},
        {"outside the clip", false, {{300, 300, 10, 10}}, {10, 20, 100, 50}},
        {"in a region", true, {}, {0, 0, 540, 960}},
        {"in a region, clipped", true, {{60, 60, 30, 300}}, {0, 0, 540, 960}},
    };
    const SDL_Rect region{50, 40, 120, 90};
    // Draws one case on a fresh target and returns it for comparison. Only direct decides whether
    // drawInto is called; the rest of the sequence is the same for both.
    auto draw = [&](const Case& c, bool direct, bool clear) {
        auto t = std::make_unique<uitest::SoftwareTarget>(200, 150);
        // A pattern underneath, so that a fill that misses or spills shows.
        auto* px = static_cast<std::uint32_t*>(t->surface->pixels);
        // The unsigned product wraps, and the shift leaves 24 bits, so the top byte stays 0xff and
        // the pixels opaque. The flat index needs rows without padding, as does the comparison at
        // the end.
        for (int i = 0; i < t->surface->w * t->surface->h; ++i) px[i] = 0xff000000u | (i * 2654435761u >> 8);
        Renderer2D r(t->renderer);
        if (direct) r.drawInto(t->surface);
        r.beginFrame(c.region ? &region : nullptr);
        r.fillScreenRect({0, 0, 120, 60}, Color::rgba8(0, 0, 255, 128));  // queued by SDL before
        for (Rect clip : c.clips) r.pushClip(clip);
        // The blue draw before it overlaps this fill. If it were still queued when the fill
        // reached the pixels, it would land on top and the two results would differ.
        r.fillScreenRect(c.fill, Color::rgba8(200, 30, 60));
        for (size_t i = 0; i < c.clips.size(); ++i) r.popClip();
        r.fillScreenRect({5, 5, 190, 20}, Color::rgba8(0, 255, 0, 100));  // and after
        // The clear paints over what came before it, so each case also runs without it to keep the
        // earlier fills visible.
        if (clear) {
            r.clear(Color::rgba8(9, 8, 7));  // a region's clear fills the region only
            r.fillScreenRect({70, 50, 20, 20}, Color::rgba8(1, 2, 3));
        }
        // SDL batches its draws, so they must be flushed before the surface is read directly.
        SDL_RenderFlush(t->renderer);
        return t;
    };
    for (const Case& c : cases)
        for (bool clear : {false, true}) {
            auto sdl = draw(c, false, clear), direct = draw(c, true, clear);
            for (int y = 0; y < sdl->surface->h; ++y)
                for (int x = 0; x < sdl->surface->w; ++x)
                    ASSERT_EQ(static_cast<std::uint32_t*>(sdl->surface->pixels)[y * sdl->surface->w + x],
                              static_cast<std::uint32_t*>(direct->surface->pixels)[y * direct->surface->w + x])
                        << c.what << (clear ? ", then a clear" : "") << " at " << x << "," << y;
        }
}
