#pragma once
// Sprite particles: an emitter component that spawns particles from its object's rectangle, moves
// them on scaled game time and draws them with the UI renderer, clipped to its own rectangle (make
// the rect cover the area they fly over). Deterministic: the same settings, seed and frame times
// give the same particles, so the headless clock tests them to the frame.
//
//   auto* fx = coin->addComponent<eng::ui::ParticleEmitter>();
//   fx->settings.sprite = coinSprite;
//   fx->settings.burst = 12;           // at once on play()
//   fx->settings.speed = {300, 700};   // design units per second
//   fx->settings.lifetime = {0.6f, 1.0f};
//   // playOnEnable (default): activating the object plays it; hide it again when done.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets/texture.h"
#include "engine/ui/graphic.h"

namespace eng::ui {

// A value drawn uniformly from [min, max] per particle.
struct Range {
    float min = 0, max = 0;
};

struct ParticleSettings {
    std::shared_ptr<Sprite> sprite;  // none: plain squares of the colour
    int burst = 10;                  // particles at once when play() starts
    float rate = 0;                  // particles per second while playing (after the burst)
    float duration = 0;              // seconds the rate keeps emitting; 0 = until stop()
    int maxParticles = 200;          // alive at once; extra spawns are dropped
    Range lifetime{1, 1};            // seconds
    Range speed{200, 400};           // design units per second
    float direction = 90;            // degrees, counter-clockwise from +x (90 = up)
    float spread = 360;              // degrees of the cone around `direction`
    Vec2 spawnArea{0, 0};            // box around the rect's centre particles start in (0 x 0 = a point)
    Vec2 gravity{0, 0};              // design units per second squared (y up)
    Range size{40, 40};              // design units, at birth
    float endSizeScale = 1;          // size multiplier reached at the end of life
    Range spin{0, 0};                // degrees per second
    Color startColor = Color::white();
    Color endColor = Color::white();  // blended over the lifetime (fade with alpha 0)
    std::uint32_t seed = 1;           // each play() restarts the random sequence from here
};

struct Particle {
    Vec2 position;  // local design units, from the rect's centre
    Vec2 velocity;
    float age = 0, lifetime = 1;
    float size = 40;
    float rotation = 0, spin = 0;
};

class ParticleEmitter : public ComponentT<ParticleEmitter, Graphic> {
public:
    ParticleEmitter() = default;
    // A copy keeps the settings; it starts with no particles.
    ParticleEmitter(const ParticleEmitter& o) : ComponentT(o), settings(o.settings), playOnEnable(o.playOnEnable) {}

    ParticleSettings settings;
    bool playOnEnable = true;

    // Restarts: clears the particles, emits the burst, then `rate` per second for `duration`.
    void play();
    // Stops emitting; the particles alive finish their lives unless `clear`.
    void stop(bool clear = false);
    // Spawns n particles now (whether playing or not).
    void emit(int n);
    // Emitting, or particles still alive.
    bool isAlive() const { return emitting_ || !particles_.empty(); }
    bool isEmitting() const { return emitting_; }
    size_t particleCount() const { return particles_.size(); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Moves the particles by dt seconds (update does this with the frame's scaled delta).
    void simulate(float dt);

    void onEnable() override;
    void onDisable() override;
    void update() override;
    void draw(Renderer2D& r, const DrawContext& ctx) const override;
    void prefetch() const override {
        if (settings.sprite && settings.sprite->texture) settings.sprite->texture->prefetch();
    }

private:
    float random01();
    float pick(Range r) { return r.min + (r.max - r.min) * random01(); }

    std::vector<Particle> particles_;
    bool emitting_ = false;
    double emitTime_ = 0;   // seconds since play()
    double emitCarry_ = 0;  // fraction of a particle owed by the rate
    std::uint64_t rng_ = 1;
};

}  // namespace eng::ui
