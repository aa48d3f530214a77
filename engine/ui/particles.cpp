/*
 * Simulates an emitter's particles and draws them. play() resets the state and spawns the burst;
 * update() passes the frame's delta to simulate(), which works out how many new particles the rate
 * owes, moves the living and removes the expired; draw() only reads the result. Positions are kept
 * relative to the rectangle's centre, so living particles move along with their object.
 */
#include "engine/ui/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/ui/renderer.h"

namespace eng::ui {

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.f;

Color mix(Color a, Color b, float t) {
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

}  // namespace

// Each call advances the shared rng_, so the number and order of draws decide the result; one
// extra draw shifts the numbers for later particles.
float ParticleEmitter::random01() {
    // splitmix64: small, fast and the same on every platform.
    std::uint64_t z = (rng_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    // Keeps the top 24 bits, which a float holds exactly, so the result is at least 0 and below 1.
    return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

void ParticleEmitter::play() {
    particles_.clear();
    rng_ = settings.seed;
    emitTime_ = 0;
    emitCarry_ = 0;
    emitting_ = settings.rate > 0;
    emit(settings.burst);
    dirty();
    if (Engine::hasCurrent()) Engine::current().requestFrame();
}

void ParticleEmitter::stop(bool clear) {
    emitting_ = false;
    if (clear && !particles_.empty()) {
        particles_.clear();
        dirty();
    }
}

void ParticleEmitter::emit(int n) {
    const auto& s = settings;
    for (int i = 0; i < n && static_cast<int>(particles_.size()) < s.maxParticles; ++i) {
        Particle p;
        // Braces evaluate left to right, so x takes its random number before y whatever the
        // compiler.
        p.position = {(random01() - 0.5f) * s.spawnArea.x, (random01() - 0.5f) * s.spawnArea.y};
        // Direction 90 with spread 60 gives angles from 60 up to 120 degrees.
        float angle = (s.direction + (random01() - 0.5f) * s.spread) * kDegToRad;
        float speed = pick(s.speed);
        p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
        // The floor keeps draw() from dividing an age by a zero lifetime.
        p.lifetime = std::max(pick(s.lifetime), 1e-3f);
        p.size = pick(s.size);
        p.spin = pick(s.spin);
        particles_.push_back(p);
    }
    if (n > 0) dirty();
}

void ParticleEmitter::simulate(float dt) {
    if (dt <= 0) return;
    // Older particles first: a particle spawned during this step has lived only part of it, but
    // spawning at the start of the step keeps the sequence independent of the frame length's phase.
    if (emitting_) {
        // Only time inside the duration earns particles: at emitTime_ 0.95 of 1 s, a 0.1 s step
        // counts 0.05 s.
        double t = dt;
        if (settings.duration > 0 && emitTime_ + t > settings.duration)
            t = std::max(0.0, settings.duration - emitTime_);
        emitTime_ += dt;
        emitCarry_ += settings.rate * t;
        // Frame times do not add up exactly: 20 frames of 0.05 s owe 10 particles, not 9.99.
        int n = static_cast<int>(emitCarry_ + 1e-6);
        // The tolerance can round n above the carry, so the remainder is held at zero. Spawns that
        // emit() refuses at the cap are not owed again.
        emitCarry_ = std::max(0.0, emitCarry_ - n);
        emit(n);
        if (settings.duration > 0 && emitTime_ + 1e-6 >= settings.duration) emitting_ = false;
    }
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity.x += settings.gravity.x * dt;
        p.velocity.y += settings.gravity.y * dt;
        p.position.x += p.velocity.x * dt;
        p.position.y += p.velocity.y * dt;
        p.rotation += p.spin * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    dirty();
}

void ParticleEmitter::onEnable() {
    if (playOnEnable) play();
}

void ParticleEmitter::onDisable() {
    // A hidden emitter starts afresh when shown again.
    stop(true);
}

void ParticleEmitter::update() {
    if (!isAlive()) return;
    simulate(static_cast<float>(eng::time().deltaTime));
    // Checked again after the step, so frames stop being requested once the last particle expires.
    if (isAlive()) Engine::current().requestFrame();
}

void ParticleEmitter::draw(Renderer2D& r, const DrawContext& ctx) const {
    if (particles_.empty()) return;
    Color base = finalColor(ctx.alpha);
    if (base.a <= 0) return;
    const Affine& m = ctx.place.toScreen;
    Vec2 centre = ctx.place.local.center();
    // The loop skips particles with continue, not return, so that this clip is popped.
    r.pushClip(ctx.place.screenRect());
    for (const auto& p : particles_) {
        float t = std::clamp(p.age / p.lifetime, 0.f, 1.f);
        Color c = mix(settings.startColor, settings.endColor, t);
        c = {c.r * base.r, c.g * base.g, c.b * base.b, c.a * base.a};
        if (c.a <= 0) continue;
        float size = p.size * lerp(1.f, settings.endSizeScale, t);
        if (size <= 0) continue;
        Vec2 at{centre.x + p.position.x, centre.y + p.position.y};
        LocalRect dst{at.x - size * 0.5f, at.y - size * 0.5f, size, size};
        Affine pm = m;
        if (p.rotation != 0) {
            // Turn about the particle's own centre.
            float a = p.rotation * kDegToRad, cs = std::cos(a), sn = std::sin(a);
            Affine rot{cs, sn, -sn, cs, at.x - cs * at.x + sn * at.y, at.y - sn * at.x - cs * at.y};
            pm = m * rot;
        }
        if (settings.sprite && settings.sprite->texture)
            r.drawSprite(*settings.sprite, pm, dst, c);
        else
            r.fillRect(pm, dst, c);
    }
    r.popClip();
}

}  // namespace eng::ui
