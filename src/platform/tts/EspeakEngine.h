#pragma once
// The espeak-ng library, which keeps one state for the whole process: one engine at a time
// may be open, and only its thread synthesizes. Texts are read as plain UTF-8, never as markup or
// phoneme codes, so a text cannot change the voice or say what it does not spell.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/tts/TtsService.h"

class EspeakEngine {
public:
    EspeakEngine() = default;
    ~EspeakEngine() = default;
    EspeakEngine(const EspeakEngine&) = delete;
    EspeakEngine& operator=(const EspeakEngine&) = delete;

    // False with the reason when the library or its data cannot be loaded.
    bool Open(std::string& error);
    bool open() const { return rate_ > 0; }
    int sampleRate() const { return rate_; }
    std::vector<TtsVoice> Voices() const;
    // An espeak language ("de", "pt-br"); false when it has no voice for it.
    bool SetLanguage(const std::string& language);
    // Calls `chunk` with the samples (16-bit mono) as they come; a chunk answering false ends
    // the synthesis there. False when the library refused the text.
    using ChunkSink = std::function<bool(const int16_t* samples, int count)>;
    bool Synthesize(const std::string& text, const ChunkSink& chunk);

private:
    int rate_ = 0;
};

// The language the voice of an edition ("PR") speaks in espeak's naming ("pt"); empty for
// a code it does not know.
std::string EspeakLanguageOfEdition(const std::string& edition);

// A text cut after each sentence end (". ", "! ", "? ", a line break), so the first sentence
// can be heard while the rest is synthesized. The pieces put together give the text back.
std::vector<std::string> SplitSentences(const std::string& text);

// A 16-bit stereo WAV of mono samples, the pan (-1 left … 1 right) laid into the two sides.
std::vector<uint8_t> SpeechWav(const std::vector<int16_t>& samples, int rate, float pan);
