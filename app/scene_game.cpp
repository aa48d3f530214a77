#include "app/scene_game.h"
#include "app/palette.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "foundation/text.h"
#include "foundation/ui_extentions.h"
#include "levels/level_reader.h"
#include "localization/localization_manager.h"
#include "localization/localized_text.h"
#include "puzzle/game_play.h"
#include "puzzle/help.h"
#include "puzzle/input_manager.h"
#include "puzzle/puzzle_grid.h"
#include "puzzle/puzzle_keyboard.h"
#include "puzzle/word.h"
#include "coins/currency_manager.h"
#include "screens/ui_controller.h"

namespace ws::app {

using namespace eng;
using namespace eng::ui;

namespace {

using namespace palette;

// --- look ---

const Color kHeader = Color::rgba8(32, 43, 78);
const Color kSlot = Color::rgba8(58, 74, 120);
const Color kTileLetter = Color::rgba8(36, 44, 72);
const Color kTutorialLetter = Color::rgba8(226, 92, 36);
const Color kWrong = Color::rgba8(222, 72, 72);
const Color kReveal = Color::rgba8(96, 204, 132);
const Color kWhite = Color::white();

constexpr int kPoolSize = 14;
constexpr int kPoolColumns = 7;
constexpr float kTileSide = 130;
constexpr float kTileGap = 14;
constexpr float kGridSide = 880;
constexpr float kCellGap = 20;

// Anti-aliased rounded rectangle (or its outline) drawn at its design size as a white sprite, tinted
// by the Image colour; `lip` darkens a band at the bottom for a raised-tile look. Drawn whole rather
// than nine-sliced: one quad per widget leaves no seams between patches at fractional scales.
// The pixels are painted when the sprite is first drawn: most of these belong to screens that are
// not up at start-up.
std::shared_ptr<Sprite> roundedSprite(int w, int h, int radius, int lip = 0, int stroke = 0, const char* name = "") {
    auto paint = [w, h, radius, lip, stroke](SDL_Surface* s) {
        const float r = static_cast<float>(std::min(radius, std::min(w, h) / 2));
        auto distance = [&](float px, float py, float inset) {
            // Signed distance to the rounded rectangle shrunk by `inset`; negative inside.
            float rr = std::max(r - inset, 0.f);
            float hx = w * 0.5f - inset, hy = h * 0.5f - inset;
            float qx = std::fabs(px - w * 0.5f) - (hx - rr), qy = std::fabs(py - h * 0.5f) - (hy - rr);
            float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
            return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - rr;
        };
        auto coverage = [](float d) { return std::clamp(0.5f - d, 0.f, 1.f); };
        auto alpha = [&](int x, int y) {
            float px = x + 0.5f, py = y + 0.5f;
            float a = coverage(distance(px, py, 0));
            if (stroke > 0) a = std::min(a, 1.f - coverage(distance(px, py, static_cast<float>(stroke))));
            return static_cast<std::uint32_t>(std::lround(a * 255));
        };
        // Beyond `edge` from both borders the shape is flat: on a column between the corners the
        // alpha depends on y alone, on a row between them on x alone. Only the four corner squares
        // need the distance per pixel.
        const int edge = static_cast<int>(r) + stroke + 2;
        const bool midCols = edge < w - edge, midRows = edge < h - edge;
        std::vector<std::uint32_t> colAlpha(h), rowAlpha(w);
        if (midCols)
            for (int y = 0; y < h; ++y) colAlpha[y] = alpha(edge, y);
        if (midRows)
            for (int x = 0; x < w; ++x) rowAlpha[x] = alpha(x, edge);
        const std::uint32_t ashift = s->format->Ashift, amask = s->format->Amask;
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
            std::uint8_t shade = (lip > 0 && y >= h - lip) ? 206 : 255;
            const std::uint32_t rgb = SDL_MapRGBA(s->format, shade, shade, shade, 255) & ~amask;
            const bool midRow = midRows && y >= edge && y < h - edge;
            for (int x = 0; x < w; ++x) {
                std::uint32_t a;
                if (midCols && x >= edge && x < w - edge) {
                    if (midRow) {  // the flat middle: one value for the whole run
                        std::fill(row + x, row + (w - edge), rgb | (colAlpha[y] << ashift));
                        x = w - edge - 1;
                        continue;
                    }
                    a = colAlpha[y];
                } else if (midRow) {
                    a = rowAlpha[x];
                } else {
                    a = alpha(x, y);
                }
                row[x] = rgb | (a << ashift);
            }
        }
    };
    return Sprite::whole(Texture::deferred(w, h, paint, name));
}

struct Sprites {
    std::shared_ptr<Sprite> tile = roundedSprite(130, 130, 26, 10, 0, "tile");
    std::shared_ptr<Sprite> slot = roundedSprite(110, 110, 22, 0, 0, "slot");
    std::shared_ptr<Sprite> slotRing = roundedSprite(118, 118, 26, 0, 6, "slot-ring");
    std::shared_ptr<Sprite> frame = roundedSprite(430, 430, 34, 0, 0, "frame");
    std::shared_ptr<Sprite> pill = roundedSprite(470, 130, 65, 0, 0, "pill");
    std::shared_ptr<Sprite> bubble = roundedSprite(900, 170, 40, 0, 0, "bubble");
    std::shared_ptr<Sprite> card = roundedSprite(900, 1120, 48, 0, 0, "card");
    std::shared_ptr<Sprite> button = roundedSprite(560, 150, 75, 0, 0, "button");
    std::shared_ptr<Sprite> circle = roundedSprite(120, 120, 60, 0, 0, "circle");
    std::shared_ptr<Sprite> ring = roundedSprite(190, 190, 95, 0, 10, "ring");
};

// --- small builders ---

Object* node(Object* parent, const std::string& name, Vec2 pos, Vec2 size, Vec2 anchor = {0.5f, 0.5f}) {
    Object* o = engine().createObject(name, parent);
    o->rect.anchorMin = o->rect.anchorMax = anchor;
    o->rect.anchoredPosition = pos;
    o->rect.sizeDelta = size;
    return o;
}

Object* stretched(Object* parent, const std::string& name) {
    Object* o = engine().createObject(name, parent);
    o->rect.stretch();
    return o;
}

Image* image(Object* o, const std::shared_ptr<Sprite>& sprite, Color c) {
    auto* img = o->addComponent<Image>(sprite);
    img->setColor(c);
    return img;
}

Label* label(Object* o, const std::string& text, float size, Color c, bool bold = false) {
    auto* l = o->addComponent<Label>(text);
    l->setFontSize(size);
    l->setColor(c);
    l->setBold(bold);
    l->setBestFit(true, size * 0.4f);
    return l;
}

// A label that follows the current language by its string tag; `fallback` until the table fills it.
Label* localized(Object* parent, const std::string& tag, const std::string& fallback, float size, Color c,
                 Vec2 pos, Vec2 box, bool bold = false) {
    Object* o = node(parent, tag, pos, box);
    Label* l = label(o, fallback, size, c, bold);
    l->setWrap(true);
    o->addComponent<LocalizedText>()->txtTag = tag;
    return l;
}

std::shared_ptr<Sprite> picture(const std::string& path) { return Resources::loadSprite(path); }

// A one-shot clip played whenever the object is shown; the object hides itself at the end, so the
// next activation plays it again.
class PlayOnceThenHide : public ComponentT<PlayOnceThenHide> {
public:
    void start() override {
        if (auto* a = getComponent<Animator>())
            a->onStateFinished.add([this](std::string) { object()->setActive(false); });
    }
};

Animator* oneShot(Object* o, std::shared_ptr<AnimationClip> clip) {
    auto* a = o->addComponent<Animator>();
    a->addState("Play", std::move(clip));
    a->setDefaultState("Play");
    o->addComponent<PlayOnceThenHide>();
    return a;
}

std::shared_ptr<AnimationClip> clip(const char* name, float duration, bool loop = false) {
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    c->duration = duration;
    c->loop = loop;
    return c;
}

// Header title: the level being played and its episode's name.
class GameTitle : public ComponentT<GameTitle> {
public:
    Ref<Label> title;
    Ref<Label> episode;
    // Cheap enough to do every frame: the labels only redraw when their text changes.
    void update() override {
        const Level* now = GamePlay::thisLevel.get();
        std::string word = "Level", name;
        if (auto t = LocalizationManager::Instance()->GetLocalizedTextForTag("txtLevel")) word = *t;
        if (now)
            if (auto& info = LevelReader::Instance()->currentEpisode()) name = info->episodeName;
        if (auto* l = title.get()) l->setText(now ? word + " " + now->levelNumber : std::string());
        if (auto* l = episode.get()) l->setText(name);
    }
    void remap(const CloneMap& m) override {
        m.remap(title);
        m.remap(episode);
    }
};

// Stand-in level-complete screen: the solved word and the level's logo; Continue loads the next level.
class LevelCompletePanel : public ComponentT<LevelCompletePanel> {
public:
    AnswerPanel* word = nullptr;
    Ref<Image> logo;
    Ref<GamePlay> game;

    void onEnable() override {
        if (word && GamePlay::thisLevel) word->PrepareAnswerPanel(GamePlay::thisLevel->answer);
    }
    void SetLogo(const PictureRef& pic) {
        if (auto* l = logo.get()) l->setSprite(pic.sprite());
    }
    void OnContinuePressed() {
        if (!InputManager::Instance()->canInput(0, true)) return;
        UIExtentions::Deactivate(object());
        if (GamePlay* g = game.get()) g->LoadLevel();
        // The solved level's pictures are no longer shown by anything: let them go.
        UIController::Instance()->ClearCache();
    }
};

// The price on a hint button, read from the wallet each time the button is shown.
class HintPrice : public ComponentT<HintPrice> {
public:
    bool reveal = true;
    void onEnable() override {
        if (!CurrencyManager::Exists()) return;
        CurrencyManager* wallet = CurrencyManager::Instance();
        int price = reveal ? wallet->revealLetterCoinPrice : wallet->removeExtraLetterCoinPrice;
        if (eng::Object* p = object()->find("Price"))
            if (auto* l = p->getComponent<Label>()) l->setText(std::to_string(price));
    }
};

// A service already placed in the scene, active or not. The scene builds screens while its service
// object is still inactive: asking Instance() then would make a second service beside it.
template <typename T>
T* placedService() {
    for (const auto& root : engine().roots())
        if (T* t = root->getComponentInChildren<T>(true)) return t;
    return T::Instance();
}

// --- pieces of the screen ---

void buildHeader(Object* screen, GamePlay* game, const Sprites& sp, GameScreenParts& parts) {
    Object* header = engine().createObject("Header", screen);
    header->rect.anchorMin = {0, 1};
    header->rect.anchorMax = {1, 1};
    header->rect.pivot = {0.5f, 1};
    header->rect.sizeDelta = {0, 170};
    header->addComponent<Image>()->setColor(kHeader);
    // Slides in whenever the screen is shown; "Exit" slides it out on the way home.
    auto* anim = header->addComponent<Animator>();
    auto enter = clip("Enter", 0.25f);
    enter->add("", AnimProperty::AnchoredPosition, {{0, {0, 170}}, {0.25f, {0, 0}, Ease::OutCubic}});
    auto exit = clip("Exit", 0.2f);
    exit->add("", AnimProperty::AnchoredPosition, {{0, {0, 0}}, {0.2f, {0, 170}, Ease::InCubic}});
    anim->addState("Enter", enter).addState("Exit", exit).addTransition("Exit", "Exit");
    anim->setDefaultState("Enter");

    Object* back = node(header, "Back", {100, 0}, {120, 120}, {0, 0.5f});
    back->addComponent<Image>(sp.circle)->setColor(Color::clear());  // the icon is the look; this is the finger-sized target
    auto* backBtn = back->addComponent<Button>();
    backBtn->setTransition(ButtonTransition::Scale);
    Object* icon = stretched(back, "Icon");
    icon->rect.sizeDelta = {-30, -30};
    auto* iconImg = icon->addComponent<Image>(picture("Pictures/UI/back"));
    iconImg->setPreserveAspect(true);
    iconImg->setRaycastTarget(false);
    auto* backAnim = back->addComponent<Animator>();
    auto backExit = clip("Exit", 0.15f);
    backExit->add("", AnimProperty::LocalScale, {{0, {1, 1}}, {0.15f, {0.6f, 0.6f}, Ease::InQuad}});
    auto backEnter = clip("Enter", 0.01f);
    backEnter->add("", AnimProperty::LocalScale, {{0, {1, 1}}, {0.01f, {1, 1}}});
    backAnim->addState("Enter", backEnter).addState("Exit", backExit).addTransition("Exit", "Exit");
    backAnim->setDefaultState("Enter");
    Ref<GamePlay> g(game);
    backBtn->onClick.add([g] {
        if (GamePlay* gp = g.get()) gp->OnBackButtonPressed();
    });

    auto* title = header->addComponent<GameTitle>();
    Object* t = node(header, "Title", {0, -22}, {560, 80});
    title->title.reset(label(t, "", 60, kWhite, true));
    Object* ep = node(header, "Episode", {0, 40}, {560, 50});
    title->episode.reset(label(ep, "", 34, Color::rgba8(170, 182, 220)));

    node(header, "CoinSlot", {-170, 0}, {280, 110}, {1, 0.5f});

    game->btnBack = back;
    game->header = header;
    parts.backButton = back;
}

PuzzleGrid* buildGrid(Object* screen, const Sprites& sp) {
    Object* gridObj = node(screen, "PictureGrid", {0, -200 - kGridSide / 2}, {kGridSide, kGridSide}, {0.5f, 1});
    auto* grid = gridObj->addComponent<PuzzleGrid>();
    const float cell = (kGridSide - kCellGap) / 2;
    const float zoom = kGridSide / cell;
    for (int k = 0; k < PuzzleGrid::kFrames; ++k) {
        int col = k % 2, row = k / 2;
        float cx = (col == 0 ? -1.f : 1.f) * (cell + kCellGap) / 2;
        float cy = (row == 0 ? 1.f : -1.f) * (cell + kCellGap) / 2;
        Object* cellObj = node(gridObj, "Cell" + std::to_string(k), {cx, cy}, {cell, cell});
        // Zooms about the grid's outer corner of this cell, so the zoomed picture covers the grid.
        Object* frame = stretched(cellObj, "Frame" + std::to_string(k));
        frame->rect.pivot = {col == 0 ? 0.f : 1.f, row == 0 ? 1.f : 0.f};
        image(frame, sp.frame, kWhite);
        frame->addComponent<Button>()->setTransition(ButtonTransition::None);
        auto* anim = frame->addComponent<Animator>();
        auto in = clip("ZoomIn", 0.25f);
        in->add("", AnimProperty::LocalScale, {{0, {1, 1}}, {0.25f, {zoom, zoom}, Ease::OutCubic}});
        auto out = clip("ZoomOut", 0.2f);
        out->add("", AnimProperty::LocalScale, {{0, {zoom, zoom}}, {0.2f, {1, 1}, Ease::OutCubic}});
        auto idle = clip("Idle", 0.01f);
        idle->add("", AnimProperty::LocalScale, {{0, {1, 1}}});
        anim->addState("ZoomIn", in).addState("ZoomOut", out).addState("Idle", idle);
        anim->setDefaultState("Idle");  // a hidden screen forgets its zoom
        anim->addTransition("ZoomIn", "ZoomIn").addTransition("ZoomOut", "ZoomOut");
        auto* zoomer = frame->addComponent<PictureZoom>();
        zoomer->frameParent = cellObj;

        Object* pic = stretched(frame, "Picture");
        pic->rect.sizeDelta = {-16, -16};
        auto* img = pic->addComponent<Image>();
        img->setPreserveAspect(true);
        img->setRaycastTarget(false);
        grid->pictureFrames.push_back(img);
    }
    return grid;
}

// The answer slot copied for every level: a face, a wrong-answer tint, the letter, the reveal ring
// and a short pop when a letter lands.
Object* buildSlotTemplate(Object* screen, const Sprites& sp) {
    Object* slotObj = node(screen, "SlotTemplate", {0, 0}, {110, 110});
    slotObj->setActive(false);
    auto* btn = slotObj->addComponent<Button>();
    btn->setTransition(ButtonTransition::Scale);
    auto* slot = slotObj->addComponent<AnswerChar>();

    Object* face = stretched(slotObj, "Face");
    image(face, sp.slot, kSlot);
    Object* tint = stretched(slotObj, "WrongTint");
    image(tint, sp.slot, kWrong)->setAlpha(0);
    tint->getComponent<Image>()->setRaycastTarget(false);
    Object* txt = stretched(slotObj, "txt");
    slot->txtChar.reset(label(txt, "", 72, kWhite, true));

    Object* ring = stretched(slotObj, "ring-reveal");
    ring->rect.sizeDelta = {8, 8};
    image(ring, sp.slotRing, kReveal)->setRaycastTarget(false);
    ring->setActive(false);

    Object* pop = stretched(slotObj, "letterHighlight");
    image(pop, sp.slot, kWhite)->setRaycastTarget(false);
    auto popClip = clip("Pop", 0.22f);
    popClip->add("", AnimProperty::Opacity, {{0, {0.55f, 0}}, {0.22f, {0, 0}, Ease::OutQuad}});
    popClip->add("", AnimProperty::LocalScale, {{0, {1.12f, 1.12f}}, {0.22f, {1, 1}, Ease::OutQuad}});
    oneShot(pop, popClip);
    pop->setActive(false);
    slot->letterHighlight.reset(pop);

    // Wrong word: the letters shake and the slots turn red until a letter is taken out.
    auto* anim = slotObj->addComponent<Animator>();
    auto wrong = clip("Wrong", 0.42f);
    wrong->add("Face", AnimProperty::AnchoredPosition,
               {{0, {0, 0}}, {0.07f, {-14, 0}}, {0.14f, {14, 0}}, {0.21f, {-10, 0}}, {0.28f, {10, 0}}, {0.35f, {-4, 0}},
                {0.42f, {0, 0}}});
    wrong->add("txt", AnimProperty::AnchoredPosition,
               {{0, {0, 0}}, {0.07f, {-14, 0}}, {0.14f, {14, 0}}, {0.21f, {-10, 0}}, {0.28f, {10, 0}}, {0.35f, {-4, 0}},
                {0.42f, {0, 0}}});
    wrong->add("WrongTint", AnimProperty::Opacity, {{0, {0, 0}}, {0.12f, {0.9f, 0}}});
    auto reset = clip("Reset", 0.15f);
    reset->add("WrongTint", AnimProperty::Opacity, {{0, {0.9f, 0}}, {0.15f, {0, 0}}});
    reset->add("Face", AnimProperty::AnchoredPosition, {{0, {0, 0}}, {0.15f, {0, 0}}});
    // A "Reset" outside the wrong state only clears the tint; left unconsumed, it would cut the next
    // wrong-answer shake short.
    auto idle = clip("Idle", 0.01f);
    idle->add("WrongTint", AnimProperty::Opacity, {{0, {0, 0}}});
    anim->addState("Wrong", wrong).addState("Reset", reset).addState("Idle", idle);
    anim->addTransition("WrongAnswer", "Wrong").addTransition("Reset", "Reset", "Wrong").addTransition("Reset", "Idle");
    slot->animator.reset(anim);
    return slotObj;
}

InputChar* buildTile(Object* pool, int i, const Sprites& sp) {
    int col = i % kPoolColumns, row = i / kPoolColumns;
    float x = (col - (kPoolColumns - 1) / 2.f) * (kTileSide + kTileGap);
    float y = row == 0 ? (kTileSide + kTileGap) / 2 : -(kTileSide + kTileGap) / 2;
    Object* t = node(pool, "tile-" + std::to_string(i), {x, y}, {kTileSide, kTileSide});
    auto* face = image(t, sp.tile, Color::rgba8(255, 250, 240));
    auto* btn = t->addComponent<Button>();
    btn->setTargetGraphic(face);
    btn->pressedColor = Color::rgba8(225, 220, 210);
    // An empty or removed tile stays as a faint blank where its letter was.
    btn->disabledColor = Color::rgba8(255, 255, 255, 60);
    auto* tile = t->addComponent<InputChar>();
    tile->characterId = i;
    tile->btn.reset(btn);
    Object* txt = stretched(t, "txt");
    txt->rect.anchoredPosition = {0, 4};
    tile->txtChar.reset(label(txt, "", 78, kTileLetter, true));

    // Shown when the remove hint takes the tile away.
    Object* poof = stretched(t, "Poof");
    poof->addComponent<Image>(sp.ring)->setColor(kAccent);
    poof->getComponent<Image>()->setRaycastTarget(false);
    auto poofClip = clip("Poof", 0.35f);
    poofClip->add("", AnimProperty::LocalScale, {{0, {0.6f, 0.6f}}, {0.35f, {1.4f, 1.4f}, Ease::OutCubic}});
    poofClip->add("", AnimProperty::Opacity, {{0, {1, 0}}, {0.35f, {0, 0}, Ease::InQuad}});
    oneShot(poof, poofClip);
    poof->setActive(false);
    tile->highlightParticle.reset(poof);
    return tile;
}

Button* hintButton(Object* parent, const char* name, Vec2 pos, const char* icon, const char* tag,
                   const std::string& fallback, int price, const Sprites& sp) {
    Object* o = node(parent, name, pos, {470, 130});
    image(o, sp.pill, kAccent);
    auto* b = o->addComponent<Button>();
    b->setTransition(ButtonTransition::Scale);
    o->addComponent<CanvasGroup>();
    Object* ic = node(o, "Icon", {-170, 0}, {88, 88});
    auto* img = ic->addComponent<Image>(picture(std::string("Pictures/UI/") + icon));
    img->setPreserveAspect(true);
    img->setRaycastTarget(false);
    localized(o, tag, fallback, 40, kAccentDark, {30, 16}, {300, 56}, true);
    Object* priceObj = node(o, "Price", {10, -32}, {120, 44});
    label(priceObj, std::to_string(price), 36, kAccentDark, true);
    o->addComponent<HintPrice>()->reveal = std::string(name) == "HintReveal";
    Object* coin = node(o, "Coin", {90, -32}, {40, 40});
    coin->addComponent<Image>(picture("Pictures/UI/coin"))->setRaycastTarget(false);
    return b;
}

Help* buildTutorial(Object* screen, InputPanel* pool, const Sprites& sp) {
    Object* overlay = stretched(screen, "HelpOverlay");
    overlay->setActive(false);
    auto* canvas = overlay->addComponent<Canvas>();
    canvas->setOverrideSorting(true);
    overlay->addComponent<Image>()->setColor(Color::rgba8(8, 12, 26, 190));  // takes the taps it covers
    auto* help = overlay->addComponent<Help>();
    help->_canvas = canvas;
    help->firstInputChar = pool->tile(0)->object();

    auto step = [&](const char* name, const char* tag, const std::string& fallback, float y, bool pointer) {
        Object* content = stretched(overlay, name);
        content->setActive(false);
        Object* bubble = node(content, "Bubble", {0, y}, {900, 170}, {0.5f, 1});
        image(bubble, sp.bubble, kWhite)->setRaycastTarget(false);
        localized(bubble, tag, fallback, 46, kTileLetter, {0, 0}, {840, 150}, true);
        if (pointer) {
            auto* screenComp = content->addComponent<HelpScreen>();
            Object* ring = node(content, "Pointer", {0, 0}, {190, 190});
            ring->addComponent<Image>(sp.ring)->setColor(kAccent);
            ring->getComponent<Image>()->setRaycastTarget(false);
            auto* anim = ring->addComponent<Animator>();
            auto pulse = clip("Pulse", 0.9f, true);
            pulse->add("", AnimProperty::LocalScale,
                       {{0, {1, 1}}, {0.45f, {1.15f, 1.15f}, Ease::InOutSine}, {0.9f, {1, 1}, Ease::InOutSine}});
            anim->addState("Pulse", pulse);
            anim->setDefaultState("Pulse");
            screenComp->pointer = ring;
        }
        return content;
    };
    // Step 1 points at tile 0 (the bubble sits over the empty row), step 2 at slot 0 (the bubble over
    // the covered pool), step 3 speaks over the pictures while the play area is uncovered.
    help->helpContent_1 = step("HelpContent1", "helpStep1", "Tap a letter to place it in the answer.", -1000, true);
    help->helpContent_2 = step("HelpContent2", "helpStep3", "Tap a letter in the answer to send it back.", -1400, true);
    help->helpContent_3 = step("HelpContent3", "helpStep2", "Fill in the whole word that the four pictures share.",
                               -820, false);
    return help;
}

Object* buildLevelComplete(Object* canvas, GamePlay* game, const Sprites& sp) {
    Object* screen = stretched(canvas, "LevelComplete");
    screen->setActive(false);
    screen->addComponent<Image>()->setColor(Color::rgba8(8, 12, 26, 215));
    auto* panel = screen->addComponent<LevelCompletePanel>();
    panel->game.reset(game);

    Object* card = node(screen, "Card", {0, 60}, {900, 1120});
    image(card, sp.card, kCard);
    localized(card, "txtWellDone", "Well done!", 96, kAccent, {0, 440}, {820, 130}, true);
    Object* logo = node(card, "Logo", {0, 110}, {420, 420});
    auto* logoImg = logo->addComponent<Image>();
    logoImg->setPreserveAspect(true);
    panel->logo.reset(logoImg);

    Object* word = node(card, "Word", {0, -210}, {860, 120});
    auto* layout = word->addComponent<HorizontalLayoutGroup>();
    layout->setChildAlignment(TextAnchor::MiddleCenter);
    layout->setSpacing(8);
    auto* wordPanel = word->addComponent<AnswerPanel>();
    wordPanel->answerButtonTemplate = buildSlotTemplate(screen, sp);
    panel->word = wordPanel;

    Object* cont = node(card, "Continue", {0, -420}, {560, 150});
    image(cont, sp.button, kAccent);
    auto* btn = cont->addComponent<Button>();
    btn->setTransition(ButtonTransition::Scale);
    localized(cont, "txtContinue", "Continue", 60, kAccentDark, {0, 0}, {520, 120}, true);
    Ref<LevelCompletePanel> ref(panel);
    btn->onClick.add([ref] {
        if (auto* p = ref.get()) p->OnContinuePressed();
    });
    return screen;
}

}  // namespace

std::vector<char32_t> FillerAlphabet(const std::string& languageCode) {
    std::vector<char32_t> set = puzzle::DefaultCharacterSet();
    // The language's own letters, so they turn up as fillers too and do not give the answer away.
    std::u32string extra;
    if (languageCode == "ES") extra = U"ÑÁÉÍÓÚ";
    else if (languageCode == "FR") extra = U"ÉÈÊÂŒ";
    else if (languageCode == "DE") extra = U"ÄÖÜ";
    else if (languageCode == "SV") extra = U"ÅÄÖ";
    else if (languageCode == "IT") extra = U"ÀÈ";
    set.insert(set.end(), extra.begin(), extra.end());
    return set;
}

Object* buildGameScreen(Object* canvas, const GameScreenOptions& options, GameScreenParts* partsOut) {
    GameScreenParts parts;
    Sprites sp;

    Object* screen = stretched(canvas, "GameScreen");
    // Built inactive: showing it is what schedules the level load.
    screen->setActive(false);
    screen->addComponent<Image>()->setColor(kBackground);
    auto* game = screen->addComponent<GamePlay>();
    GamePlay::UseInstance(game);
    parts.gameScreen = screen;
    parts.gamePlay = game;

    buildHeader(screen, game, sp, parts);
    parts.puzzleGrid = buildGrid(screen, sp);

    // Row and pool share one parent, which the tutorial's last step raises above its overlay.
    Object* play = node(screen, "PlayArea", {0, -1330}, {1060, 460}, {0.5f, 1});
    Object* rowObj = node(play, "AnswerRow", {0, 165}, {1040, 120});
    auto* rowLayout = rowObj->addComponent<HorizontalLayoutGroup>();
    rowLayout->setChildAlignment(TextAnchor::MiddleCenter);
    rowLayout->setSpacing(8);
    auto* row = rowObj->addComponent<AnswerPanel>();
    Ref<GamePlay> g(game);
    row->onSlotPressed = [g](AnswerChar* s) {
        if (GamePlay* gp = g.get()) gp->RemoveCharacterFromAnswer(s);
    };

    Object* poolObj = node(play, "Pool", {0, -82}, {kPoolColumns * (kTileSide + kTileGap), 2 * kTileSide + kTileGap});
    auto* pool = poolObj->addComponent<InputPanel>();
    poolObj->addComponent<Word>();
    pool->textDefaultColor = kTileLetter;
    pool->textHighlightColor = kTutorialLetter;
    for (int i = 0; i < kPoolSize; ++i) {
        InputChar* tile = buildTile(poolObj, i, sp);
        Ref<InputChar> ref(tile);
        tile->btn->onClick.add([g, ref] {
            if (GamePlay* gp = g.get()) gp->AddCharacterToAnswer(ref.get());
        });
        pool->puzzleCharaterButtons.emplace_back(tile);
    }

    // Hints: the paid dialogs when the screen controller has them, else the hint at once.
    Object* hints = node(screen, "HintBar", {0, -1690}, {1000, 140}, {0.5f, 1});
    CurrencyManager defaults;  // prices until the wallet says otherwise
    int revealPrice = defaults.revealLetterCoinPrice, removePrice = defaults.removeExtraLetterCoinPrice;
    Button* reveal = hintButton(hints, "HintReveal", {-250, 0}, "hint_reveal", "txtHintRevealLetter", "Reveal a letter",
                                revealPrice, sp);
    Button* remove = hintButton(hints, "HintRemove", {250, 0}, "hint_remove", "txtHintRemoveLetters", "Remove letters",
                                removePrice, sp);
    pool->btnRemoveLetters = remove;
    Ref<InputPanel> poolRef(pool);
    reveal->onClick.add([poolRef] {
        InputPanel* p = poolRef.get();
        if (!p) return;
        if (UIController::Instance()->revealLetterPopup) {
            p->OnRevealLetterButtonPressed();
        } else if (InputManager::Instance()->canInput(0, true)) {
            p->RevealLetter();
        }
    });
    remove->onClick.add([poolRef] {
        InputPanel* p = poolRef.get();
        if (!p) return;
        if (UIController::Instance()->removeLettersPopup) {
            p->OnRemoveExtraLetterButtonPressed();
        } else if (InputManager::Instance()->canInput(0, true)) {
            p->RemoveExtraLetters();
        }
    });

    Help* help = buildTutorial(screen, pool, sp);
    row->answerButtonTemplate = buildSlotTemplate(screen, sp);

    game->answerPanel = row;
    game->inputPanel = pool;
    game->helpPanel = help->object();
    game->levelReader = options.levelReader;
    screen->addComponent<PuzzleKeyboard>()->gamePlay = game;

    // The reader lays the level out on these widgets.
    LevelReader* reader = options.levelReader ? options.levelReader : placedService<LevelReader>();
    Ref<PuzzleGrid> gridRef(parts.puzzleGrid);
    Ref<AnswerPanel> rowRef(row);
    reader->preparePuzzleGrid = [gridRef](const std::vector<PictureRef>& pics) {
        if (auto* grid = gridRef.get()) grid->PreparePuzzleGrid(pics);
    };
    reader->prepareInputPanel = [poolRef](const std::string& answer) {
        InputPanel* p = poolRef.get();
        if (!p) return;
        p->characterSet = FillerAlphabet(LocalizationManager::Instance()->getCurrentLanguageCode());
        p->PrepareInputPanel(answer);
    };
    reader->prepareAnswerPanel = [rowRef](int letters) {
        if (auto* r = rowRef.get()) r->PrepareAnswerPanel(letters);
    };
    reader->answerPanelObject = rowObj;
    reader->maxAnswerLetters = kPoolSize;

    Object* complete = buildLevelComplete(canvas, game, sp);
    parts.levelCompleteScreen = complete;
    if (options.registerWithScreenController) {
        UIController* ui = placedService<UIController>();
        ui->gameScreen = screen;
        ui->levelCompleteScreen = complete;
        Ref<LevelCompletePanel> panelRef(complete->getComponent<LevelCompletePanel>());
        UIController::links.setLevelCompleteLogo = [panelRef](const PictureRef& logo) {
            if (auto* p = panelRef.get()) p->SetLogo(logo);
        };
    }

    parts.answerPanel = row;
    parts.inputPanel = pool;
    parts.help = help;
    parts.hintReveal = reveal->object();
    parts.hintRemove = remove->object();
    if (partsOut) *partsOut = parts;
    return screen;
}

}  // namespace ws::app
