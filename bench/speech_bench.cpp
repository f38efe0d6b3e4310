// How soon speech starts: from TTSmanagerScr's Speak to the first samples handed to the
// engine's audio, against espeak-ng's first synthesis callback when the library is called
// directly with the same text, voice and buffer. Frames are stepped back to back, so the
// figure is the service's own delay, not the wait for the next frame of a 60 Hz game.
// After the runs it prints the "figure" line, from the medians of the repetitions.
#include <espeak-ng/speak_lib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "BenchSupport.h"
#include "platform/engine/Audio.h"
#include "platform/engine/World.h"
#include "platform/prefs/Prefs.h"
#include "platform/tts/EspeakTts.h"
#include "tools/TTSmanagerScr.h"

namespace {
using Clock = std::chrono::steady_clock;

// A few sentences, as a player types them into the demo.
const char* kText =
    "Welcome to the speech demo. This text is read aloud one sentence after another, so the first "
    "is heard while the rest is made. It ends here.";

// Keeps time as the console does and notes when the first clip arrives.
class StampingBackend : public HeadlessAudioBackend {
public:
    Clock::time_point* firstPlay = nullptr;
    void Play(AudioSource& source, const AudioClip& clip, bool loop, float volume) override {
        if (firstPlay && *firstPlay == Clock::time_point()) *firstPlay = Clock::now();
        HeadlessAudioBackend::Play(source, clip, loop, volume);
    }
};

void BM_SpeechStart(benchmark::State& state) {
    World world;
    auto backend = std::make_unique<StampingBackend>();
    StampingBackend& stamps = *backend;
    world.audio().SetBackend(std::move(backend));
    auto service = std::make_unique<EspeakTts>([] { return std::string("en-us"); });
    EspeakTts& tts = *service;
    TtsService::Install(std::move(service));
    int hook = world.AddFrameHook([] { TtsService::Current().Pump(); });
    GameObject* object = world.CreateObject("TTSmanager");
    auto* manager = object->AddComponent<TTSmanagerScr>();
    world.Activate(object);
    while (manager->_localeStrings.empty() && !manager->_initializeError) world.Step(1.0 / 60);
    if (manager->_initializeError) state.SkipWithError("espeak-ng did not start");

    for (auto _ : state) {
        Clock::time_point first{};
        stamps.firstPlay = &first;
        Clock::time_point start = Clock::now();
        manager->Speak(kText);
        while (first == Clock::time_point()) world.Step(1.0 / 60);
        state.SetIterationTime(std::chrono::duration<double>(first - start).count());
        stamps.firstPlay = nullptr;
        manager->StopSpeak();
        while (tts.busy()) {
            world.Step(1.0 / 60);
            std::this_thread::yield();
        }
    }
    world.RemoveFrameHook(hook);
    TtsService::Install(nullptr);
}

Clock::time_point rawFirst{};
int FirstChunk(short* wav, int count, espeak_EVENT*) {
    if (wav && count > 0 && rawFirst == Clock::time_point()) rawFirst = Clock::now();
    return 1;  // the first chunk is all that is measured
}

void BM_RawEspeak(benchmark::State& state) {
    // Started once for the process, as the service does: the library hangs when started again.
    static const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 100, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) {
        state.SkipWithError("espeak-ng did not start");
        return;
    }
    espeak_SetSynthCallback(FirstChunk);
    espeak_VOICE voice{};
    voice.languages = "en-us";
    espeak_SetVoiceByProperties(&voice);
    for (auto _ : state) {
        rawFirst = {};
        Clock::time_point start = Clock::now();
        espeak_Synth(kText, std::strlen(kText) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
        state.SetIterationTime(std::chrono::duration<double>(rawFirst - start).count());
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (!bench::InitializeInterleaved(argc, argv)) return 1;
    Prefs::OpenInMemory();
    using Fn = void (*)(benchmark::State&);
    const std::pair<const char*, Fn> benches[] = {{"BM_SpeechStart", BM_SpeechStart}, {"BM_RawEspeak", BM_RawEspeak}};
    for (auto [name, fn] : benches)
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->MinTime(bench::kMinSeconds)
            ->Repetitions(bench::kRepetitions)
            ->ReportAggregatesOnly(true);
    bench::MedianKeeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    std::fflush(stdout);
    bench::PrintRatio(keeper, "speech start vs raw espeak-ng", "BM_SpeechStart", "BM_RawEspeak", "1.2x");
    Prefs::Close();
    return 0;
}
