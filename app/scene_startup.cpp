#include "app/scene_startup.h"
#include "app/palette.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "events/game_event_caller.h"
#include "puzzle/input_manager.h"
#include "services/first_start.h"
#include "services/privacy_policy.h"

namespace ws::app {

using namespace eng;
using namespace eng::ui;

namespace {

using namespace palette;

const Color kQuiet = Color::rgba8(90, 100, 130);

Object* label(Object* parent, const char* tag, std::string text, float size, Vec2 pos, Vec2 box) {
    Object* o = engine().createObject(tag, parent);
    o->rect.anchoredPosition = pos;
    o->rect.sizeDelta = box;
    auto* l = o->addComponent<Label>(std::move(text));
    l->setFontSize(size);
    l->setWrap(true);
    return o;
}

Button* button(Object* parent, const char* name, const char* tag, std::string text, Color color, Vec2 pos) {
    Object* o = engine().createObject(name, parent);
    o->rect.anchoredPosition = pos;
    o->rect.sizeDelta = {520, 160};
    o->addComponent<Image>()->setColor(color);
    auto* b = o->addComponent<Button>();
    label(o, tag, std::move(text), 64, {0, 0}, {500, 150});
    return b;
}

// The screen object with its backdrop and the card of texts, inactive until shown.
Object* privacyScreen(Object* canvas, const char* name) {
    Object* screen = engine().createObject(name, canvas);
    screen->setActive(false);
    screen->rect.stretch();
    screen->addComponent<Image>()->setColor(kBackground);
    Object* panel = engine().createObject("Panel", screen);
    panel->rect.sizeDelta = {960, 1300};
    panel->addComponent<Image>()->setColor(kCard);
    label(panel, "txtPrivacyTitle", "Your privacy", 90, {0, 480}, {880, 160})->getComponent<Label>()->setBold(true);
    label(panel, "txtPrivacyText",
          "We use data about how you play to improve the game and to show ads. You can read the details in our "
          "privacy policy.",
          52, {0, 120}, {860, 520});
    return screen;
}

}  // namespace

Object* buildForcedPrivacyScreen(Object* canvas, std::shared_ptr<com::Tarvix::GameEvents::GameEvent> privacyAccepted) {
    Object* screen = privacyScreen(canvas, "ForcedPrivacyPolicy");
    auto* policy = screen->addComponent<PrivacyPolicy>();
    Object* panel = screen->find("Panel");

    Button* accept = button(panel, "Accept", "txtAccept", "Accept", kAccent, {0, -300});
    auto* caller = accept->object()->addComponent<com::Tarvix::GameEvents::GameEventCaller>();
    caller->_gameEvent = std::move(privacyAccepted);
    Ref<com::Tarvix::GameEvents::GameEventCaller> callerRef(caller);
    accept->onClick.add([callerRef] {
        if (!InputManager::Instance()->canInput(0, true)) return;
        if (auto* c = callerRef.get()) c->Raise();
    });

    Button* decline = button(panel, "Decline", "txtNo", "No", kQuiet, {0, -500});
    Ref<PrivacyPolicy> policyRef(policy);
    decline->onClick.add([policyRef] {
        if (auto* p = policyRef.get()) p->OnDecline();
    });
    return screen;
}

Object* buildPrivacyPolicyScreen(Object* canvas) {
    Object* screen = privacyScreen(canvas, "PrivacyPolicy");
    auto* policy = screen->addComponent<PrivacyPolicy>();
    Button* close = button(screen->find("Panel"), "Close", "txtClose", "Close", kAccent, {0, -400});
    Ref<PrivacyPolicy> policyRef(policy);
    close->onClick.add([policyRef] {
        if (auto* p = policyRef.get()) p->OnCloseButtonPressed();
    });
    return screen;
}

Object* buildFadeOverlay(Object* canvas) {
    Object* overlay = engine().createObject("FadeOverlay", canvas);
    overlay->setActive(false);
    overlay->rect.stretch();
    auto* image = overlay->addComponent<Image>();
    image->setColor(kBackground);
    image->setRaycastTarget(false);  // the privacy screen below must take the taps
    auto* fade = overlay->addComponent<Desaparece>();
    fade->colorA = kBackground;
    fade->colorB = Color{kBackground.r, kBackground.g, kBackground.b, 0};
    overlay->setActive(true);
    return overlay;
}

FirstStart* buildFirstStart(Object* parent, const StartupWiring& wiring) {
    Object* o = engine().createObject("FirstStart", parent);
    o->setActive(false);
    auto* fs = o->addComponent<FirstStart>();
    fs->forcedPrivacyPolicyScreen.reset(wiring.forcedPrivacyScreen);
    fs->homeScreen.reset(wiring.homeScreen);
    fs->PrivacyAcceptedEvt._Event = wiring.privacyAccepted;
    fs->crosspromo = wiring.crosspromo;
    fs->lvlContent = wiring.levels;
    o->setActive(true);
    return fs;
}

}  // namespace ws::app
