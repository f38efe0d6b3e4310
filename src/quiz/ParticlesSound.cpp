/*
 * Polls the particle count in Update and compares it with the stored one to choose between the two
 * clips.
 */
#include "quiz/ParticlesSound.h"

#include "platform/engine/Audio.h"
#include "platform/engine/Particles.h"
#include "platform/engine/Registry.h"

VANTARO_COMPONENT(ParticlesSound) {
    t.Field("OnBirthSound", &ParticlesSound::OnBirthSound);
    t.Field("OnDeathSound", &ParticlesSound::OnDeathSound);
    t.Field("_numberOfParticles", &ParticlesSound::_numberOfParticles);
}

void ParticlesSound::Update() {
    if (!OnBirthSound && !OnDeathSound) return;
    auto* particles = GetComponent<ParticleSystem>();
    if (!particles) return;
    int n = particles->particleCount();
    auto* source = GetComponent<AudioSource>();
    // Only the net change counts: five births and three deaths between two updates sound as one
    // birth.
    if (n < _numberOfParticles && OnDeathSound) {
        if (source) source->PlayOneShot(OnDeathSound);
    } else if (n > _numberOfParticles && OnBirthSound) {
        if (source) source->PlayOneShot(OnBirthSound);
    }
    // Stored even if no source could play, so a missed change is not sounded later.
    _numberOfParticles = n;
}
