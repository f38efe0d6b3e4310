/*
 * Records utterances in one growing list and sends nothing back by itself: Report and Complete
 * deliver at once when a script calls them. TakeSpoken reads the list through a position mark and
 * removes nothing.
 */
#include "platform/tts/TtsFake.h"

TtsFake& TtsFake::Install() {
    auto fake = std::make_unique<TtsFake>();
    TtsFake& ref = *fake;
    TtsService::Install(std::move(fake));
    return ref;
}

TtsFake* TtsFake::Installed() { return dynamic_cast<TtsFake*>(&TtsService::Current()); }

void TtsFake::Initialize(const std::string& object, const std::string& method) {
    initObject_ = object;
    initMethod_ = method;
}

void TtsFake::Speak(const std::string& text, bool addToQueue, TtsStream stream, float volume, float pan,
                    const std::string& object, const std::string& method, const std::string& utteranceId) {
    all_.push_back({utteranceId, text, addToQueue, stream, volume, pan, object, method});
}

bool TtsFake::Report(const std::string& message) {
    if (initObject_.empty()) return false;
    DeliverTtsReport(initObject_, initMethod_, message);
    return true;
}

bool TtsFake::Complete(const std::string& utteranceId) {
    // The first match wins when an id is repeated. Nothing is marked as done, so an id can be
    // completed again.
    for (auto& u : all_) {
        if (u.id != utteranceId) continue;
        DeliverTtsReport(u.object, u.method, u.id);
        return true;
    }
    return false;
}

std::vector<TtsUtterance> TtsFake::TakeSpoken() {
    // With five recorded and taken_ at 3, this returns the last two; an immediate second call
    // returns none.
    std::vector<TtsUtterance> out(all_.begin() + static_cast<std::ptrdiff_t>(taken_), all_.end());
    taken_ = all_.size();
    return out;
}
