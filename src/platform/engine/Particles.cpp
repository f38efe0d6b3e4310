/*
 * Emits particles from the rectangle of the object and moves them until their lifetime ends. Play
 * starts emission and Update then ages, moves and removes particles before it adds new ones, all
 * new ones going through Emit and Spawn. Positions are canvas coordinates taken at birth, so live
 * particles do not follow the object when it moves.
 */
#include "platform/engine/Particles.h"

#include <cmath>

#include "platform/engine/Time.h"
#include "platform/engine/World.h"

VANTARO_ENGINE_TYPE(ParticleSystem, nullptr) {
    t.Field("maxParticles", &ParticleSystem::maxParticles);
    t.Field("emissionRate", &ParticleSystem::emissionRate);
    t.Field("burst", &ParticleSystem::burst);
    t.Field("duration", &ParticleSystem::duration);
    t.Field("loop", &ParticleSystem::loop);
    t.Field("playOnAwake", &ParticleSystem::playOnAwake);
    t.Field("lifetimeMin", &ParticleSystem::lifetimeMin);
    t.Field("lifetimeMax", &ParticleSystem::lifetimeMax);
    t.Field("speedMin", &ParticleSystem::speedMin);
    t.Field("speedMax", &ParticleSystem::speedMax);
    t.Field("angle", &ParticleSystem::angle);
    t.Field("spread", &ParticleSystem::spread);
    t.Field("gravity", &ParticleSystem::gravity);
    t.Field("sizeMin", &ParticleSystem::sizeMin);
    t.Field("sizeMax", &ParticleSystem::sizeMax);
    t.Field("colors", &ParticleSystem::colors);
    t.Field("sprite", &ParticleSystem::sprite);
    t.Field("material", &ParticleSystem::material);
    t.Field("unscaledTime", &ParticleSystem::unscaledTime);
    t.Op("Play", &ParticleSystem::Play);
    t.Op("Stop", &ParticleSystem::Stop);
    t.Op("Clear", &ParticleSystem::Clear);
    t.Op("Emit", &ParticleSystem::Emit);
    t.Op("isPlaying", &ParticleSystem::isPlaying);
    t.Op("particleCount", &ParticleSystem::particleCount);
}

// Runs from Start, despite the name of the flag.
void ParticleSystem::Start() {
    if (playOnAwake) Play();
}

// Restarts the emission clock and adds the burst at once. Particles still alive are kept and count
// towards maxParticles.
void ParticleSystem::Play() {
    playing_ = true;
    playTime_ = 0;
    emitAccumulator_ = 0;
    Emit(burst);
}

void ParticleSystem::Stop() { playing_ = false; }

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::OnDisable() {
    // Nothing in this class resumes emission on its own; Play has to be called again.
    playing_ = false;
    particles_.clear();
}

// Does not look at playing_, so particles can be emitted by hand while stopped. Those beyond
// maxParticles are dropped, not queued.
void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count && int(particles_.size()) < maxParticles; ++i) Spawn();
}

void ParticleSystem::Spawn() {
    auto& rnd = World::Current().effectsRandom;
    Rect area = gameObject->WorldRect();
    Particle p;
    p.position = {rnd.Range(area.x, area.x + area.width), rnd.Range(area.y, area.y + area.height)};
    // Since y grows downwards, 90 degrees points down: without spread and at speed 200 the
    // velocity is about (0, 200).
    float a = (angle + rnd.Range(-spread, spread)) * 3.14159265f / 180.0f;
    float speed = rnd.Range(speedMin, speedMax);
    p.velocity = {std::cos(a) * speed, std::sin(a) * speed};
    p.lifetime = rnd.Range(lifetimeMin, lifetimeMax);
    p.size = rnd.Range(sizeMin, sizeMax);
    p.rotation = rnd.Range(0.0f, 360.0f);
    p.spin = rnd.Range(-180.0f, 180.0f);
    // The index relies on the integer Range leaving out its upper bound.
    if (!colors.empty()) p.color = colors[size_t(rnd.Range(0, int(colors.size())))];
    particles_.push_back(p);
}

void ParticleSystem::Update() {
    float dt = unscaledTime ? Time::clock().unscaledDeltaTime() : Time::deltaTime();
    // With no time passed, nothing moves and nothing is emitted.
    if (dt <= 0) return;
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity.x += gravity.x * dt;
        p.velocity.y += gravity.y * dt;
        p.position.x += p.velocity.x * dt;
        p.position.y += p.velocity.y * dt;
        p.rotation += p.spin * dt;
    }
    // Removing the expired first makes room under maxParticles for this frame's emission.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    // Comes after the movement, so particles already out finish their flight once emission stops.
    if (!playing_) return;
    playTime_ += dt;
    if (duration > 0 && playTime_ >= duration) {
        // A new loop restarts the clock without emitting the burst again.
        if (loop) playTime_ = 0;
        else {
            playing_ = false;
            return;
        }
    }
    // Carries the fraction over between frames. At 20 per second and steps of 0.03 s the sum is
    // 0.6, which emits none, then 1.2, which emits one and keeps 0.2.
    emitAccumulator_ += emissionRate * dt;
    int n = int(emitAccumulator_);
    emitAccumulator_ -= float(n);
    Emit(n);
}
