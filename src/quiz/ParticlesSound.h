#pragma once
// Plays a sound when the particle effect on the same object gains or loses particles:
// at most one sound a frame, whatever the count changed by.
#include <memory>

#include "platform/engine/Assets.h"
#include "platform/engine/Object.h"

class ParticlesSound : public Component {
public:
    std::shared_ptr<AudioClip> OnBirthSound;
    std::shared_ptr<AudioClip> OnDeathSound;
    int _numberOfParticles = 0;  // the count seen on the previous frame

    void Update() override;
};
