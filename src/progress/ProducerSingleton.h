#pragma once
// What the player is offered when the menu comes up: the daily reward first, and only when
// no reward window opened, the rate prompt.
#include "platform/engine/Object.h"

class ProducerSingleton : public Component {
public:
    static ProducerSingleton* _instance;

    // Scene-bound: the daily reward component, bound by its type name
    Component* dailyRewardSingleton = nullptr;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

    // 2 s after the scene starts, after a taken daily reward, and on the way back to the menu.
    void StartCheck();
};
