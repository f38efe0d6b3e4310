/*
 * Adds the speak and voices sub-commands, whose callbacks leave the exit code in the caller's
 * optional. Speaking takes one of two paths. With a WAV path the engine is driven directly and its
 * samples are gathered in memory before one write. Without it a small world is built, and the text
 * goes through the manager component and the installed service to the sound device, with the world
 * stepped by hand until the speech is over.
 */
#include "app/ToolsSpeech.h"

#include <chrono>
#include <fstream>
#include <ostream>
#include <thread>

#include <CLI/CLI.hpp>

#include "platform/engine/Audio.h"
#include "platform/engine/World.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/tts/EspeakEngine.h"
#include "platform/tts/EspeakTts.h"
#include "tools/TTSmanagerScr.h"

namespace {
// An edition code ("DE") names its language; anything else is taken as espeak's own name.
std::string LanguageOf(const std::string& voice) {
    std::string language = EspeakLanguageOfEdition(voice);
    return language.empty() ? voice : language;
}

int WriteWav(const std::string& text, const std::string& voice, const std::string& path, std::ostream& out,
             std::ostream& err) {
    EspeakEngine engine;
    std::string error;
    if (!engine.Open(error)) {
        err << error << "\n";
        return 1;
    }
    // An empty voice skips this call and leaves the engine on the language it opened with.
    if (!voice.empty() && !engine.SetLanguage(LanguageOf(voice))) {
        err << "espeak-ng has no voice for " << voice << "\n";
        return 1;
    }
    std::vector<int16_t> samples;
    bool ok = engine.Synthesize(text, [&](const int16_t* s, int n) {
        samples.insert(samples.end(), s, s + n);
        return true;
    });
    if (!ok) {
        err << "espeak-ng refused the text\n";
        return 1;
    }
    std::vector<uint8_t> wav = SpeechWav(samples, engine.sampleRate(), 0);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    // Closing comes before the test because buffered bytes may reach the disk only now, so a late
    // write error still counts. A file that could not be opened is caught by the same test.
    file.close();
    if (!file) {
        err << "cannot write " << path << "\n";
        return 1;
    }
    out << path << ": " << samples.size() << " samples at " << engine.sampleRate() << " Hz\n";
    return 0;
}

// Through the same component and service as the demo scene, heard on the sound device.
int SpeakAloud(const std::string& text, const std::string& voice, std::ostream& err) {
    // The limit counts bytes, so UTF-8 text with accents or non-Latin letters reaches it with
    // fewer characters.
    if (text.size() > EspeakTts::kMaxTextBytes) {
        err << "the text is longer than " << EspeakTts::kMaxTextBytes << " bytes\n";
        return 1;
    }
    std::string error;
    auto audio = SdlAudioBackend::Open(error);
    if (!audio) {
        err << "no sound device: " << error << "\n";
        return 1;
    }
    audio->SetListenerEnabled(true);
    WorldOptions options;
    options.manualClock = false;
    World world(options);
    world.audio().SetBackend(std::move(audio));
    auto service = std::make_unique<EspeakTts>([voice] { return voice.empty() ? "en-us" : LanguageOf(voice); });
    // Taken before the move below empties the pointer; the wait for the end of speech polls the
    // service through it.
    EspeakTts& tts = *service;
    TtsService::Install(std::move(service));
    // The service is pumped from the world's frames, which is why both waits below call step
    // instead of only sleeping.
    int hook = world.AddFrameHook([] { TtsService::Current().Pump(); });
    GameObject* object = world.CreateObject("TTSmanager");
    auto* manager = object->AddComponent<TTSmanagerScr>();
    world.Activate(object);
    // The 5 ms sleep keeps the waits from spinning; they poll at most about 200 times a second.
    auto step = [&] {
        world.Step(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    while (!manager->_initializeError && manager->_localeStrings.empty()) step();
    // The wait ends on the error flag or on the first locale, so the flag is tested before
    // anything is spoken.
    int code = 0;
    if (manager->_initializeError) {
        err << "the speech service could not start\n";
        code = 1;
    } else {
        manager->Speak(text);
        while (tts.busy()) step();
    }
    // The hook goes first: it calls the current service, which the next line takes away.
    world.RemoveFrameHook(hook);
    TtsService::Install(nullptr);
    return code;
}
}  // namespace

void AddSpeechCommands(CLI::App& app, std::optional<int>& code, std::ostream& out, std::ostream& err) {
    struct Speak {
        std::string text, wav, voice;
    };
    // The options write into this record during parsing, after this function has returned; the
    // callback's copy of the pointer keeps it alive. The optional and both streams are held by
    // reference, so they must outlive the parsing.
    auto speak = std::make_shared<Speak>();
    auto* speakCmd = app.add_subcommand("speak", "Speak a text with espeak-ng, aloud or into a WAV file");
    speakCmd->add_option("text", speak->text, "Text to speak (UTF-8, read as plain text)")->required();
    speakCmd->add_option("--wav", speak->wav, "Write the speech to this WAV file instead")->type_name("FILE");
    speakCmd->add_option("--voice", speak->voice, "Edition code or espeak-ng language (default EN)")->type_name("XX");
    speakCmd->callback([speak, &code, &out, &err] {
        code = speak->wav.empty() ? SpeakAloud(speak->text, speak->voice, err)
                                  : WriteWav(speak->text, speak->voice, speak->wav, out, err);
    });

    auto* voicesCmd = app.add_subcommand("voices", "List espeak-ng's languages: code and name");
    voicesCmd->callback([&code, &out, &err] {
        EspeakEngine engine;
        std::string error;
        if (!engine.Open(error)) {
            err << error << "\n";
            code = 1;
            return;
        }
        for (auto& v : engine.Voices()) out << v.locale << "\t" << v.displayName << "\n";
        code = 0;
    });
}
