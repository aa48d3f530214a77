/*
 * Teaches the layout registry the component types that a layout can name. Each type is added with
 * a function that fills its schema: field names are tied to members or to lambdas that read the
 * value, and handler names are tied to methods. A reading lambda gets the component and a reader
 * placed on that field's value. Single values are read as optionals and mostly leave the member as
 * it was when nothing usable is found, while the two list fields replace their whole list.
 */
#include "events/events_layout.h"

#include "engine/ui/layout_schema.h"
#include "engine/ui/particles.h"
#include "engine/ui/timeline.h"
#include "events/game_event_marker.h"
#include "events/initialization_handler.h"
#include "events/sequence.h"

namespace {

using eng::ui::FieldReader;
using eng::ui::Schema;
namespace ge = com::Tarvix::GameEvents;

// A missing or empty name returns before anything is written, so the event keeps the type and
// asset it had. Otherwise both are set together, since the type says which kind of event the asset
// pointer is for.
void setEvent(ge::MultiEvent& m, const FieldReader& r) {
    auto name = r.string();
    if (!name || name->empty()) return;
    m._type = ge::MultiEventType::GAME_EVENT;
    m._gevent = ge::GameEventAssets::Get<ge::GameEvent>(*name);
}

// Works for any component with a `settings` member of type ParticleSettings. The member pointer is
// captured by value, so the lambda does not depend on this call's frame.
template <typename C>
Schema<C>& number(Schema<C>& s, const char* name, float eng::ui::ParticleSettings::*member) {
    return s.custom(name, "number", [member](C& c, const FieldReader& r) {
        if (auto v = r.number()) c.settings.*member = static_cast<float>(*v);
    });
}
// The pair is stored in the order written, without sorting: [0.5, 2] becomes the range {0.5, 2}.
template <typename C>
Schema<C>& range(Schema<C>& s, const char* name, eng::ui::Range eng::ui::ParticleSettings::*member) {
    return s.custom(name, "[min, max]", [member](C& c, const FieldReader& r) {
        if (auto v = r.vec2()) c.settings.*member = {v->x, v->y};
    });
}
template <typename C>
Schema<C>& vec(Schema<C>& s, const char* name, eng::Vec2 eng::ui::ParticleSettings::*member) {
    return s.custom(name, "[x, y]", [member](C& c, const FieldReader& r) {
        if (auto v = r.vec2()) c.settings.*member = *v;
    });
}

}  // namespace

void RegisterEventLayoutTypes() {
    using com::Tarvix::InitializationHandler::IInitWrapper;
    using com::Tarvix::InitializationHandler::InitializationHandler;
    using com::Tarvix::Sequence::Sequence;
    using com::Tarvix::Sequence::SequenceItem;
    auto& reg = eng::ui::LayoutRegistry::instance();

    reg.add<Sequence>("Sequence", [](Schema<Sequence>& s) {
        s.field("_autoRun", &Sequence::_autoRun)
            .custom("_endEvt", "game event name", [](Sequence& q, const FieldReader& r) { setEvent(q._endEvt, r); })
            .custom("_items", "list of [event, wait before, wait after, completes by itself]",
                    [](Sequence& q, const FieldReader& r) {
                        // Cleared first, so reading the field again replaces the steps and does
                        // not append to them.
                        q._items.clear();
                        // Entries are positional and trailing ones may be left out: a step of two
                        // entries sets the event and the wait before, and keeps SequenceItem's own
                        // defaults for the rest. A step without an event name is still added, so
                        // the list has one item for each step.
                        for (size_t i = 0; i < r.size(); ++i) {
                            auto step = r.at(i);
                            SequenceItem it;
                            if (step->size() > 0) setEvent(it._event, *step->at(0));
                            // An entry that is present but not a number gives 0, unlike an absent
                            // one, which keeps the default.
                            if (step->size() > 1)
                                it._waitBefore = static_cast<float>(step->at(1)->number().value_or(0));
                            if (step->size() > 2) it._waitAfter = static_cast<float>(step->at(2)->number().value_or(0));
                            // Anything but a boolean here counts as true.
                            if (step->size() > 3) it._autocomplete = step->at(3)->boolean().value_or(true);
                            q._items.push_back(std::move(it));
                        }
                    })
            .handler("Run", &Sequence::Run)
            .handler("ItemComplete", &Sequence::ItemComplete);
    });

    reg.add<InitializationHandler>("InitializationHandler", [](Schema<InitializationHandler>& s) {
        s.field("autorun", &InitializationHandler::autorun)
            .custom("_initializationItems", "list of paths to objects with an initialization item",
                    [](InitializationHandler& h, const FieldReader& r) {
                        h._initializationItems.clear();
                        for (size_t i = 0; i < r.size(); ++i) {
                            auto at = r.at(i);
                            eng::Object* o = at->object();
                            // A path that yields no object is skipped, so the list can end up
                            // shorter than the one in the layout.
                            if (!o) continue;
                            eng::Component* item = nullptr;
                            // The first matching component in component order wins; once it is
                            // found, the `!item` test spares the remaining casts.
                            for (auto& c : o->components())
                                if (!item && dynamic_cast<IInitWrapper*>(c.get())) item = c.get();
                            // The cast served only as a test: the entry is built from the
                            // Component pointer, not from the interface. An error is raised on the
                            // element's own reader, and the remaining paths are still read.
                            if (item)
                                h._initializationItems.emplace_back(item);
                            else
                                at->error("the object has no initialization item");
                        }
                    })
            .handler("Init", [](InitializationHandler& h) { h.Init(); });
    });

    reg.add<eng::ui::TimelinePlayer>("TimelinePlayer", [](Schema<eng::ui::TimelinePlayer>& s) {
        s.custom("asset", "timeline path",
                 [](eng::ui::TimelinePlayer& p, const FieldReader& r) {
                     // Runs before the load, so the marker types are registered by the time the
                     // timeline is read. It is called for each asset field, so it has to tolerate
                     // repeated calls.
                     ge::RegisterGameEventMarkerTypes();
                     if (auto path = r.string()) {
                         // Assigned before the check: a failed load leaves the player with no
                         // asset, even if it had one.
                         p.asset = eng::ui::TimelineAsset::load(*path);
                         if (!p.asset) r.error("no timeline at '" + *path + "'");
                     }
                 })
            .field("playOnAwake", &eng::ui::TimelinePlayer::playOnAwake)
            .field("loop", &eng::ui::TimelinePlayer::loop)
            .field("speed", &eng::ui::TimelinePlayer::speed)
            .field("unscaledTime", &eng::ui::TimelinePlayer::unscaledTime)
            .handler("Play", &eng::ui::TimelinePlayer::play)
            .handler("Pause", &eng::ui::TimelinePlayer::pause)
            .handler("Stop", &eng::ui::TimelinePlayer::stop);
    });
    // Registered by name alone, with no fields or handlers described.
    reg.add<ge::GameEventsReceiver>("GameEventsReceiver", {});

    using eng::ui::ParticleEmitter;
    using eng::ui::ParticleSettings;
    // Most values live in the nested `settings`, which a pointer to a member of the emitter cannot
    // reach, hence the custom readers and the helpers above.
    reg.add<ParticleEmitter>("ParticleEmitter", [](Schema<ParticleEmitter>& s) {
        s.field("playOnEnable", &ParticleEmitter::playOnEnable)
            .custom("sprite", "picture path",
                    [](ParticleEmitter& p, const FieldReader& r) {
                        if (auto sp = r.sprite()) p.settings.sprite = sp;
                    })
            .custom("burst", "number",
                    [](ParticleEmitter& p, const FieldReader& r) {
                        // The cast drops the fraction: 12.9 gives 12.
                        if (auto v = r.number()) p.settings.burst = static_cast<int>(*v);
                    })
            .custom("maxParticles", "number",
                    [](ParticleEmitter& p, const FieldReader& r) {
                        if (auto v = r.number()) p.settings.maxParticles = static_cast<int>(*v);
                    })
            .custom("seed", "number",
                    [](ParticleEmitter& p, const FieldReader& r) {
                        // Expects a value that fits an unsigned 32-bit integer, so not a negative
                        // one.
                        if (auto v = r.number()) p.settings.seed = static_cast<std::uint32_t>(*v);
                    })
            .custom("startColor", "colour",
                    [](ParticleEmitter& p, const FieldReader& r) {
                        if (auto v = r.color()) p.settings.startColor = *v;
                    })
            .custom("endColor", "colour", [](ParticleEmitter& p, const FieldReader& r) {
                if (auto v = r.color()) p.settings.endColor = *v;
            });
        // The helpers are free functions, so they stand outside the chain, but they add to the
        // same schema.
        number(s, "rate", &ParticleSettings::rate);
        number(s, "duration", &ParticleSettings::duration);
        number(s, "direction", &ParticleSettings::direction);
        number(s, "spread", &ParticleSettings::spread);
        number(s, "endSizeScale", &ParticleSettings::endSizeScale);
        range(s, "lifetime", &ParticleSettings::lifetime);
        range(s, "speed", &ParticleSettings::speed);
        range(s, "size", &ParticleSettings::size);
        range(s, "spin", &ParticleSettings::spin);
        vec(s, "spawnArea", &ParticleSettings::spawnArea);
        vec(s, "gravity", &ParticleSettings::gravity);
        s.handler("Play", &ParticleEmitter::play);
    });
}
