/*
 * Decides between two prompts: the daily reward is tried first, and the rate window gets its turn
 * when the reward does not open. Returning to the app also lowers the use counter that
 * RateSingleton tests.
 */
#include "progress/ProducerSingleton.h"

#include "platform/engine/Debug.h"
#include "platform/engine/Registry.h"
#include "platform/prefs/PlayerPrefs.h"
#include "progress/RateSingleton.h"
#include "services/AdsSingleton.h"

ProducerSingleton* ProducerSingleton::_instance = nullptr;

VANTARO_COMPONENT(ProducerSingleton) {
    t.StaticField("_instance", &ProducerSingleton::_instance);
    t.Field("dailyRewardSingleton", &ProducerSingleton::dailyRewardSingleton);
    t.Op("StartCheck", &ProducerSingleton::StartCheck);
}

void ProducerSingleton::Awake() {
    if (_instance && _instance != this && !_instance->destroyed()) {
        Destroy(gameObject);
        return;
    }
    _instance = this;
}

void ProducerSingleton::Start() { Invoke("StartCheck", 2); }

void ProducerSingleton::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void ProducerSingleton::OnApplicationPause(bool paused) {
    if (paused) return;
    // Counts resumes, not pauses. The value may drop below zero, which RateSingleton's test for 0
    // or less allows for.
    PlayerPrefs::SetInt("usesTillShow", PlayerPrefs::GetInt("usesTillShow") - 1);
    PlayerPrefs::Save();
}

void ProducerSingleton::StartCheck() {
    // The daily reward is only offered when a video could double it.
    if (AdsSingleton::_instance && AdsSingleton::_instance->CanShowRewardedAd() && dailyRewardSingleton) {
        // The field is a plain Component, so the method is looked up by its registered name
        // instead of being called directly.
        const OpInfo* check =
            dailyRewardSingleton->typeInfo() ? dailyRewardSingleton->typeInfo()->FindOp("CheckForReward") : nullptr;
        if (check) {
            std::string error;
            Json opened = check->call(dailyRewardSingleton, {}, error);
            if (!error.empty()) Debug::LogError("CheckForReward: " + error);
            // Only a plain true ends the check; an error or another kind of result goes on to the
            // rate window.
            if (opened.is_boolean() && opened.get<bool>()) return;
        }
    }
    if (RateSingleton::_instance) RateSingleton::_instance->CheckToShowRateWindow();
}
