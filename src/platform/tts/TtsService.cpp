/*
 * Holds the process's one speech service and carries its answers into the running scene by object
 * and method name. Current and Install work on the same slot without a lock.
 */
#include "platform/tts/TtsService.h"

#include "platform/engine/Debug.h"
#include "platform/engine/World.h"
#include "platform/tts/TtsFake.h"

namespace {
std::unique_ptr<TtsService>& Slot() {
    static std::unique_ptr<TtsService> service;
    return service;
}
}  // namespace

TtsService& TtsService::Current() {
    auto& slot = Slot();
    // Covers both the first use and the time after Install(nullptr), which leaves the slot empty.
    if (!slot) slot = std::make_unique<TtsFake>();
    return *slot;
}

void TtsService::Install(std::unique_ptr<TtsService> service) {
    // The old service's worker may still hold the library: it is shut down first.
    if (auto& slot = Slot()) slot->Shutdown();
    Slot() = std::move(service);
}

const char* TtsStreamName(TtsStream stream) {
    switch (stream) {
        case TtsStream::Voice: return "voice";
        case TtsStream::Music: return "music";
        case TtsStream::Notification: return "notification";
    }
    return "?";
}

void DeliverTtsReport(const std::string& object, const std::string& method, const std::string& argument) {
    if (!World::HasCurrent()) {
        Debug::LogWarning("Speech report " + method + "(\"" + argument + "\") dropped: no scene runs");
        return;
    }
    for (Component* c : World::Current().AllComponents(true)) {
        if (!c->gameObject || c->gameObject->name != object) continue;
        // A component without the operation is passed over, so another one on an object of that
        // name can still take the report.
        if (!c->typeInfo() || !c->typeInfo()->FindOp(method)) continue;
        std::string error;
        if (!World::CallOperation(c, method, {Json(argument)}, &error))
            Debug::LogError("Speech report " + method + " on " + object + " failed: " + error);
        // The first component that has the operation ends the search, even when its call failed.
        return;
    }
    Debug::LogWarning("Speech report " + method + "(\"" + argument + "\") dropped: no object " + object + " takes it");
}
