/*
 * Binds an engine object to the process-wide state of espeak-ng and adds the helpers around it:
 * language lookup, sentence cutting and WAV building. Nothing but Open works until Open has
 * succeeded. Synthesize lends the caller's sink to OnSynth through file-level variables, and the
 * library calls OnSynth from inside espeak_Synth. Those variables have no lock, so two syntheses
 * must not overlap.
 */
#include "platform/tts/EspeakEngine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <espeak-ng/speak_lib.h>

namespace {
// Synthesis is synchronous: the sink of the running call is the one the callback feeds.
const EspeakEngine::ChunkSink* runningSink = nullptr;
bool sinkStopped = false;

// The library goes on at 0 and ends the synthesis at 1. A refusal by the sink is remembered, so a
// further callback of the same call does not reach it. A callback without samples skips the sink
// and lets the synthesis go on.
int OnSynth(short* wav, int count, espeak_EVENT*) {
    if (!runningSink || sinkStopped) return 1;
    if (wav && count > 0 && !(*runningSink)(wav, count)) {
        sinkStopped = true;
        return 1;
    }
    return 0;
}

// Lowest byte first, as WAV wants it: 0x0102 in two bytes is written as 02, 01.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}
}  // namespace

bool EspeakEngine::Open(std::string& error) {
    if (open()) return true;
    // The library is started once for the process and never terminated: started again after
    // espeak_Terminate it hangs. Without DONT_EXIT it ends the process when its data is missing.
    static const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 100, nullptr, espeakINITIALIZE_DONT_EXIT);
    // The static keeps the first answer, so after a failed start a later Open fails the same way
    // without trying again.
    if (rate <= 0) {
        error = "espeak-ng could not start (no voice data?)";
        return false;
    }
    rate_ = rate;
    espeak_SetSynthCallback(OnSynth);
    return true;
}

std::vector<TtsVoice> EspeakEngine::Voices() const {
    std::vector<TtsVoice> out;
    if (!open()) return out;
    const espeak_VOICE** voices = espeak_ListVoices(nullptr);
    for (; voices && *voices; ++voices) {
        const espeak_VOICE* v = *voices;
        // "languages" is a run of (priority byte, name, NUL); the first is the voice's own.
        if (!v->languages || !v->languages[0] || !v->languages[1]) continue;
        // The + 1 skips the priority byte. A voice without a name is listed under its language
        // code.
        std::string name = v->name ? v->name : v->languages + 1;
        // Some voices' names end in spaces, which a list would show.
        name.erase(name.find_last_not_of(' ') + 1);
        out.push_back({std::string(v->languages + 1), name});
    }
    return out;
}

bool EspeakEngine::SetLanguage(const std::string& language) {
    if (!open() || language.empty()) return false;
    espeak_VOICE wanted{};
    wanted.languages = language.c_str();
    return espeak_SetVoiceByProperties(&wanted) == EE_OK;
}

bool EspeakEngine::Synthesize(const std::string& text, const ChunkSink& chunk) {
    if (!open()) return false;
    runningSink = &chunk;
    sinkStopped = false;
    // The size counts the closing NUL. Output is synchronous, so the last callback has come before
    // this returns and the pointer to the caller's sink can be dropped right after.
    espeak_ERROR result =
        espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    runningSink = nullptr;
    return result == EE_OK;
}

std::string EspeakLanguageOfEdition(const std::string& edition) {
    static constexpr std::array<std::pair<const char*, const char*>, 17> kLanguages{{
        {"EN", "en-us"},
        {"GB", "en-gb"},
        {"BR", "pt-br"},
        {"PR", "pt"},
        {"CO", "es-419"},
        {"ES", "es"},
        {"DE", "de"},
        {"FR", "fr"},
        {"GR", "el"},
        {"HU", "hu"},
        {"IT", "it"},
        {"NL", "nl"},
        {"PL", "pl"},
        {"RO", "ro"},
        {"RU", "ru"},
        {"TR", "tr"},
        {"VI", "vi"},
    }};
    for (auto& [code, language] : kLanguages)
        if (edition == code) return language;
    return {};
}

std::vector<std::string> SplitSentences(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A mark ends a sentence only when a space follows, so "3.5" stays whole. "Hi. You?" gives
        // "Hi." and " You?": the space opens the next piece.
        bool end = c == '\n' || ((c == '.' || c == '!' || c == '?') && i + 1 < text.size() && text[i + 1] == ' ');
        if (!end) continue;
        out.push_back(text.substr(start, i + 1 - start));
        start = i + 1;
    }
    // An empty text still gives one empty piece, so a caller has a last piece to mark.
    if (start < text.size() || out.empty()) out.push_back(text.substr(start));
    return out;
}

std::vector<uint8_t> SpeechWav(const std::vector<int16_t>& samples, int rate, float pan) {
    pan = std::clamp(pan, -1.0f, 1.0f);
    // Only the side away from the pan gets quieter: 0.5 gives left 0.5 and right 1. No gain
    // exceeds 1, so the scaled samples stay within 16 bits.
    float left = pan > 0 ? 1 - pan : 1, right = pan < 0 ? 1 + pan : 1;
    uint32_t data = uint32_t(samples.size() * 4);
    std::vector<uint8_t> out;
    out.reserve(44 + data);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: 1000 samples make 4000 data bytes, a file of
    // 4044 and 4036 here.
    PutLe(out, 36 + data, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);  // PCM
    PutLe(out, 2, 2);  // stereo
    PutLe(out, uint32_t(rate), 4);
    PutLe(out, uint32_t(rate) * 4, 4);
    PutLe(out, 4, 2);
    PutLe(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLe(out, data, 4);
    for (int16_t s : samples) {
        PutLe(out, uint16_t(int16_t(std::lround(s * left))), 2);
        PutLe(out, uint16_t(int16_t(std::lround(s * right))), 2);
    }
    return out;
}
