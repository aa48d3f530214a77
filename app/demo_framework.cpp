/*
 * Adds a panel of live examples under a canvas: start-up items that run in dependency order and
 * then start a timed sequence, a timeline whose markers raise game events, a button that shows a
 * particle burst, and a picture scaled on the processor. The function only wires objects together;
 * the visible changes come later from updates, events and clicks. Callbacks therefore hold Ref
 * handles and check them before use, since their targets may be gone by then.
 */
#include "app/demo_framework.h"

#include <cstdio>
#include <memory>
#include <string>

#include "engine/assets/resources.h"
#include "engine/core/engine.h"
#include "engine/ui/theme.h"
#include "engine/ui/ui.h"
#include "events/game_event_listener.h"
#include "events/game_event_marker.h"
#include "events/initialization_handler.h"
#include "events/sequence.h"
#include "foundation/texture_scale.h"
#include "screens/decorative.h"

namespace ws::app {

using namespace eng;
using namespace eng::ui;
namespace init = com::Tarvix::InitializationHandler;
namespace seq = com::Tarvix::Sequence;
namespace ge = com::Tarvix::GameEvents;

namespace {

Color themed(const char* name) { return Theme::current().paletteColor(name); }

Label* label(Engine& e, Object* parent, const char* name, Vec2 pos, std::string text = {}) {
    Object* o = e.createObject(name, parent);
    o->rect.anchoredPosition = pos;
    o->rect.sizeDelta = {1000, 70};
    auto* l = o->addComponent<Label>(std::move(text));
    l->setFontSize(44);
    l->setColor(themed("textMuted"));
    return l;
}

// An item that takes a frame to get ready and then adds its name to a label.
class ShowcaseItem : public ComponentT<ShowcaseItem, init::InitWrapperItemBase> {
public:
    Ref<Label> out;
    void Init() override { startedAt_ = eng::time().frameCount; }
    void update() override {
        // Finishes only on a frame after the one Init noted: started in frame 7, the item does
        // nothing in 7 and is ready in 8. Setting INITIALIZED below makes later updates return
        // here, so the name is added once for each start.
        if (InitData().InitState() != init::InitState::INITIALIZING || eng::time().frameCount <= startedAt_) return;
        // The first item to finish writes "Fonts" and the next makes it "Fonts, Atlas", which is
        // why the Init label must begin empty.
        if (Label* l = out.get()) l->setText(l->text().empty() ? obj().name() : l->text() + ", " + obj().name());
        InitData().InitState(init::InitState::INITIALIZED);
    }

private:
    std::uint64_t startedAt_ = 0;
};

seq::SequenceItem textStep(Ref<Label> target, std::string text, float waitBefore) {
    seq::SequenceItem it;
    it._waitBefore = waitBefore;
    // The listener keeps its own copies of target and text, because the parameters are gone when
    // the step fires.
    it._event._uevent.AddListener([target, text] {
        if (Label* l = target.get()) l->setText(text);
    });
    return it;
}

}  // namespace

void addFrameworkShowcase(Engine& e, Object* canvas) {
    canvas->addComponent<CanvasScaleSetter>();

    Object* panel = e.createObject("Framework", canvas);
    panel->rect.anchoredPosition = {0, -640};
    panel->rect.sizeDelta = {1000, 520};

    // Start-up in dependency order, then a timed sequence.
    Label* initLabel = label(e, panel, "Init", {0, 220});
    Label* steps = label(e, panel, "Steps", {0, 150}, "...");
    auto* handler = panel->addComponent<init::InitializationHandler>();
    // The object names matter: they are the words the items write into the label.
    auto* fonts = e.createObject("Fonts", initLabel->object())->addComponent<ShowcaseItem>();
    auto* atlas = e.createObject("Atlas", initLabel->object())->addComponent<ShowcaseItem>();
    fonts->out.reset(initLabel);
    atlas->out.reset(initLabel);
    // Puts the fonts before the atlas although the list below names the atlas first; without this
    // dependency the label's order would not show that the handler sorts them.
    atlas->InitData()._list.push_back(fonts);
    handler->_initializationItems = {atlas, fonts};
    handler->autorun = true;
    auto* sequence = steps->object()->addComponent<seq::Sequence>();
    Ref<Label> stepsRef(steps);
    // Each wait counts from the step before it, so after Run "Step 1" appears at 0.5 s and "Step
    // 2" at 1.0 s.
    sequence->_items = {textStep(stepsRef, "Step 1", 0.5f), textStep(stepsRef, "Step 2", 0.5f)};
    sequence->_endEvt._uevent.AddListener([stepsRef] {
        if (Label* l = stepsRef.get()) l->setText("Sequence done");
    });
    Ref<seq::Sequence> seqRef(sequence);
    // The sequence has no other start than this end event, so the Steps label keeps its "..."
    // until both items are ready.
    handler->_endEvt.AddListener([seqRef] {
        if (auto* s = seqRef.get()) s->Run();
    });

    // A timeline whose markers raise a game event that a listener shows.
    Label* beats = label(e, panel, "Beats", {0, 80});
    Object* director = beats->object();
    director->setActive(false);  // fields first: the listener registers when it is enabled
    director->addComponent<ge::GameEventsReceiver>();
    auto* listener = director->addComponent<ge::GameEvent1Listener<int>>();
    // The event's name and argument type tie this listener to the timeline's markers; a different
    // name here would leave the label empty.
    listener->Event = ge::GameEventAssets::Get<ge::GameEvent1<int>>("DemoBeat");
    Ref<Label> beatsRef(beats);
    listener->Response.AddListener([beatsRef](int n) {
        if (Label* l = beatsRef.get()) l->setText("Beat " + std::to_string(n));
    });
    // A typed marker: three arguments authored in the timeline, delivered with their types.
    Label* cue = label(e, panel, "Cue", {0, 10});
    // This listener sits on the director, beside the receiver and the player, while its text goes
    // to the separate Cue label.
    auto* cueListener = director->addComponent<ge::GameEvent3Listener<std::string, float, bool>>();
    cueListener->Event = ge::GameEventAssets::Get<ge::GameEvent3<std::string, float, bool>>("DemoCue");
    Ref<Label> cueRef(cue);
    cueListener->Response.AddListener([cueRef](const std::string& name, float speed, bool last) {
        char text[96];
        // Writes at most 95 characters and a terminator, cutting a longer name. "intro", 1.5 and
        // true give "intro x1.5, last".
        std::snprintf(text, sizeof text, "%s x%.1f%s", name.c_str(), static_cast<double>(speed), last ? ", last" : "");
        if (Label* l = cueRef.get()) l->setText(text);
    });
    auto* player = director->addComponent<TimelinePlayer>();
    player->asset = TimelineAsset::load("Timelines/Demo");
    player->playOnAwake = true;
    director->setActive(true);
    // Without a loaded timeline there is nothing to play, and the rest of the showcase is still
    // built.
    if (player->asset) player->play();

    // A button with the press animation and a self-hiding particle burst.
    Object* burst = e.createObject("Burst", panel);
    burst->rect.anchoredPosition = {-250, -110};
    burst->rect.sizeDelta = {360, 120};
    burst->addComponent<Image>()->setColor(themed("accent"));
    auto* button = burst->addComponent<Button>();
    auto press = std::make_shared<AnimationClip>();
    press->duration = 0.25f;
    // Shrinks to 0.9 by 0.08 s and is back at full size at 0.25 s. The last key falls on the
    // clip's duration, so change the two together.
    press->add("", AnimProperty::LocalScale, {{0, {1, 1}}, {0.08f, {0.9f, 0.9f}}, {0.25f, {1, 1}, Ease::OutBack}});
    burst->addComponent<Animator>()->addState("Press", press);
    burst->addComponent<ButtonAnimation>();
    label(e, burst, "Label", {0, 0}, "Burst")->setColor(themed("onAccent"));
    Object* sparks = e.createObject("Sparks", burst);
    // Starts hidden so that a click has something to show; DespawnParticle hides it again after
    // 0.5 s, ready for the next click.
    sparks->setActive(false);
    sparks->rect.sizeDelta = {600, 600};
    auto* fx = sparks->addComponent<ParticleEmitter>();
    // The 600 x 600 spark area covers the 360 x 120 button, so it must let taps through to it.
    fx->setRaycastTarget(false);
    fx->settings.burst = 24;
    fx->settings.speed = {250, 600};
    // The longest life equals the 0.5 s given to DespawnParticle below; sparks that lived longer
    // would be cut off in mid-flight.
    fx->settings.lifetime = {0.3f, 0.5f};
    fx->settings.size = {16, 28};
    fx->settings.gravity = {0, -900};
    fx->settings.startColor = themed("accent");
    // The same accent colour with alpha 0, so sparks fade out without changing hue.
    fx->settings.endColor = {themed("accent").r, themed("accent").g, themed("accent").b, 0};
    sparks->addComponent<DespawnParticle>(0.5f);
    Ref<Object> sparksRef(sparks);
    button->onClick.add([sparksRef] {
        if (Object* s = sparksRef.get()) s->setActive(true);
    });

    // A picture scaled on the processor to a thumbnail.
    Object* thumb = e.createObject("Thumb", panel);
    thumb->rect.anchoredPosition = {250, -110};
    thumb->rect.sizeDelta = {120, 120};
    Label* size = label(e, thumb, "Size", {0, -100});
    if (auto pic = Resources::loadTexture("Pictures/UI/coin")) {
        // Scaling changes the texture it is given, so it works on a duplicate and the loaded
        // picture keeps its size.
        auto copy = std::make_shared<Texture>(SDL_DuplicateSurface(pic->surface()), pic->name());
        com::Tarvix::Common::TextureScale::Bilinear(*copy, 96, 96);
        thumb->addComponent<RawImage>(copy)->setRaycastTarget(false);
        // Read from the copy after scaling, so the label reports the real result, "96x96", and not
        // the 120 x 120 rect it is drawn in.
        size->setText(std::to_string(copy->width()) + "x" + std::to_string(copy->height()));
    }
}

}  // namespace ws::app
