#include "app/scene_home.h"
#include "app/palette.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "foundation/ui_extentions.h"
#include "levels/level.h"
#include "localization/localized_text.h"
#include "puzzle/input_manager.h"
#include "screens/ui_controller.h"

namespace ws::app {

using namespace eng;
using namespace eng::ui;

namespace {

using namespace palette;


Object* node(Object* parent, const std::string& name, Vec2 pos, Vec2 size) {
    Object* o = engine().createObject(name, parent);
    o->rect.anchoredPosition = pos;
    o->rect.sizeDelta = size;
    return o;
}

Label* text(Object* o, const std::string& s, float size, Color c, bool bold) {
    auto* l = o->addComponent<Label>(s);
    l->setFontSize(size);
    l->setColor(c);
    l->setBold(bold);
    l->setBestFit(true, size * 0.4f);
    return l;
}

// Keeps "Level N" in step with the play position and the language.
class HomeLevelLabel : public ComponentT<HomeLevelLabel> {
public:
    void onEnable() override {
        refresh();
        token_ = LocalizationManager::OnLanguageChangedEvent.add([this](const std::string&) { refresh(); });
    }
    void onDisable() override { LocalizationManager::OnLanguageChangedEvent.remove(token_); }

private:
    void refresh() {
        int level = UIController::Exists() ? UIController::Instance()->currentPlayingLevel : 1;
        LocalizationExtention::SetLocalizedTextForTag(getComponent<Label>(), "txtHomeLevel",
                                                      {SpecialTagReplacer("{level}", std::to_string(level))});
    }
    NotificationToken token_ = 0;
};

// The four pictures of the level the player is on, as a small 2 x 2 teaser.
class HomePreview : public ComponentT<HomePreview> {
public:
    std::vector<Ref<Image>> cells;

    void onEnable() override {
        if (!UIController::Exists()) return;
        UIController* ui = UIController::Instance();
        auto episode = LevelInfo::Load(ui->currentEpisode);
        if (!episode) return;
        const std::string number = std::to_string(ui->currentLevel);
        for (const Level& level : episode->allLevels) {
            if (level.levelNumber != number) continue;
            for (size_t i = 0; i < cells.size() && i < level.allPictures.size(); ++i)
                if (Image* img = cells[i].get()) img->setSprite(level.allPictures[i].sprite());
            return;
        }
    }
    void remap(const CloneMap& m) override {
        for (auto& c : cells) m.remap(c);
    }
};

}  // namespace

Object* buildHomeScreen(Object* canvas) {
    Object* screen = engine().createObject("HomeScreen", canvas);
    screen->rect.stretch();
    screen->setActive(false);

    Object* title = node(screen, "Title", {0, 700}, {1000, 220});
    text(title, "Wordsight", 150, Color::white(), true);

    Object* preview = node(screen, "Preview", {0, 260}, {560, 560});
    auto* teaser = preview->addComponent<HomePreview>();
    constexpr float kCell = 270, kGap = 20;
    for (int i = 0; i < 4; ++i) {
        Vec2 pos{(i % 2 == 0 ? -1.f : 1.f) * (kCell + kGap) / 2, (i < 2 ? 1.f : -1.f) * (kCell + kGap) / 2};
        Object* cell = node(preview, "Picture" + std::to_string(i), pos, {kCell, kCell});
        auto* img = cell->addComponent<Image>();
        img->setPreserveAspect(true);
        img->setRaycastTarget(false);
        teaser->cells.emplace_back(img);
    }

    Object* level = node(screen, "Level", {0, -120}, {900, 120});
    text(level, "Level 1", 72, kAccent, true);
    level->addComponent<HomeLevelLabel>();

    Object* play = node(screen, "Play", {0, -340}, {600, 190});
    play->addComponent<Image>()->setColor(kAccent);
    auto* btn = play->addComponent<Button>();
    btn->setTransition(ButtonTransition::Scale);
    Object* playLabel = node(play, "txtPlay", {0, 0}, {560, 160});
    text(playLabel, "Play", 84, kAccentDark, true);
    playLabel->addComponent<LocalizedText>()->txtTag = "txtPlay";

    Ref<Object> home(screen);
    btn->onClick.add([home] {
        if (!InputManager::Instance()->canInput(0, true)) return;
        UIController* ui = UIController::Instance();
        if (!ui->gameScreen || !home) return;
        UIExtentions::Deactivate(home.get());
        UIExtentions::Activate(ui->gameScreen);
    });
    return screen;
}

}  // namespace ws::app
