#pragma once
// A minimal 2D particle system: emits sprites from the object's rectangle, moves them with a
// speed and gravity, fades them out. Effects draw from their own random stream.
#include <memory>
#include <vector>

#include "platform/engine/Assets.h"
#include "platform/engine/Object.h"
#include "platform/engine/Registry.h"

struct Particle {
    Vector2 position;  // canvas units
    Vector2 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 16;
    float rotation = 0;
    float spin = 0;
    Color color = Color::White();
};

class ParticleSystem : public Component {
public:
    int maxParticles = 200;
    float emissionRate = 20;  // per second while playing
    int burst = 0;            // emitted at once when playing starts
    float duration = 0;       // seconds of emission; 0 = until stopped
    bool loop = true;
    bool playOnAwake = false;
    float lifetimeMin = 1.5f, lifetimeMax = 3.0f;
    float speedMin = 100, speedMax = 300;
    float angle = 90;   // degrees, 90 = downwards
    float spread = 30;  // degrees either side
    Vector2 gravity{0, 400};
    float sizeMin = 12, sizeMax = 28;
    std::vector<Color> colors;  // picked at random; white when empty
    std::shared_ptr<Sprite> sprite;
    std::shared_ptr<Material> material;
    bool unscaledTime = false;

    void Start() override;
    void Update() override;
    void OnDisable() override;

    void Play();
    void Stop();  // stops emitting; live particles finish
    void Clear();
    void Emit(int count);
    bool isPlaying() const { return playing_; }
    int particleCount() const { return int(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }

private:
    void Spawn();
    std::vector<Particle> particles_;
    bool playing_ = false;
    float emitAccumulator_ = 0;
    float playTime_ = 0;
};
