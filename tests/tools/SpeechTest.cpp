// The speech demo's component against the scripted service, and the espeak-ng service heard
// through the engine's audio: ids, queueing, cutting off, start-up reports, reports for
// objects gone, and speech that is not silence in every edition's language.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/ToolsProgram.h"
#include "menu/Localisation.h"
#include "platform/engine/Audio.h"
#include "platform/tts/EspeakEngine.h"
#include "platform/tts/EspeakTts.h"
#include "platform/tts/TtsFake.h"
#include "support/ConsoleSession.h"
#include "support/TestWorld.h"
#include "tools/TTSmanagerScr.h"

namespace {
namespace fs = std::filesystem;

// Checks speech from the component down to the sound device. The manager component first runs
// against a scripted service that records requests and sends reports on demand, then the demo
// scene is driven through the console in the same way. Next the espeak-ng service plays through
// the engine's audio, where a frame hook notes what its channel is given. Last come the
// command-line tools, called in-process and once as a separate program. The speech service is
// global, so the fixtures install theirs before adding the component and take it out again in
// TearDown.
struct FakeSpeech : ::testing::Test {
    TestWorld w;
    TtsFake& fake = TtsFake::Install();
    TTSmanagerScr* tts = nullptr;

    void SetUp() override {
        // Pairs of locale and name; of these, only the names end up in the component's language
        // list.
        fake.voices = {{"de", "German"}, {"fr", "French"}};
        tts = Add("TTSmanager");
        w.Frames(1);
    }
    // Runs before the fixture's members are destroyed, so the service is taken out while the world
    // still exists.
    void TearDown() override { TtsService::Install(nullptr); }
    // The component wakes as it is added to an object already in the world.
    TTSmanagerScr* Add(const std::string& name) { return w.Make(name)->AddComponent<TTSmanagerScr>(); }
};

TEST_F(FakeSpeech, SpeakAndQueueShareTheIdsAndPassTheQueueFlag) {
    EXPECT_EQ(fake.initObject(), "TTSmanager");
    tts->Speak("one");
    tts->AddToQueue("two");
    tts->Speak("three");
    auto spoken = fake.TakeSpoken();
    ASSERT_EQ(spoken.size(), 3u);
    // One counter numbers both kinds of call, so the queued utterance takes speech_2 between the
    // two spoken ones, and only it carries the queue flag.
    const std::pair<const char*, bool> want[] = {{"speech_1", false}, {"speech_2", true}, {"speech_3", false}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(spoken[i].id, want[i].first);
        EXPECT_EQ(spoken[i].addToQueue, want[i].second) << spoken[i].id;
        EXPECT_EQ(spoken[i].stream, TtsStream::Music);
        EXPECT_EQ(spoken[i].volume, 1.0f);
        EXPECT_EQ(spoken[i].pan, 0.0f);
        EXPECT_EQ(spoken[i].method, "OnSpeechCompleted");
    }
    EXPECT_TRUE(fake.TakeSpoken().empty()) << "only the utterances since the last read";

    // Taking the spoken list does not make the fake forget the ids: speech_2 can still be
    // completed afterwards. The report reaches the component and shows up as its log line.
    ASSERT_TRUE(fake.Complete("speech_2"));
    EXPECT_TRUE(w.Logged("Speech 'speech_2' is complete.", LogLevel::Info));
    tts->StopSpeak();
    EXPECT_EQ(fake.stops(), 1);
}

TEST_F(FakeSpeech, StartUpReports) {
    struct Case {
        const char* message;
        bool error;
        size_t languages;
        bool warned;
    };
    // Only "0" fills the list, with the two voices of SetUp, and only "-1" sets the error. "7" is
    // a number that does neither. The rest must be rejected as a whole: a leading space, a
    // hexadecimal prefix, a fraction, and a value too large for a 32-bit int. They warn and change
    // nothing else.
    const Case cases[] = {{"0", false, 2, false},    {"-1", true, 0, false},  {"7", false, 0, false},
                          {"ready", false, 0, true}, {"", false, 0, true},    {" 0", false, 0, true},
                          {"0x1", false, 0, true},   {"1.5", false, 0, true}, {"99999999999", false, 0, true}};
    for (const Case& c : cases) {
        // The component and the log are shared by all cases. Without this reset the two languages
        // from "0" would still be there when "-1" expects none.
        tts->_initializeError = false;
        tts->_localeStrings.clear();
        w.logs.clear();
        ASSERT_TRUE(fake.Report(c.message));
        EXPECT_EQ(tts->_initializeError, c.error) << '"' << c.message << '"';
        EXPECT_EQ(tts->_localeStrings.size(), c.languages) << '"' << c.message << '"';
        EXPECT_EQ(w.Logged("is not a number", LogLevel::Warning), c.warned) << '"' << c.message << '"';
    }
    // The last case left the list empty, so the names compared below come from this report alone.
    fake.Report("0");
    EXPECT_EQ(tts->_localeStrings, (std::vector<std::string>{"German", "French"}));
}

TEST_F(FakeSpeech, ASecondComponentRemovesItsOwnObjectAndTheFirstShutsTheServiceDown) {
    TTSmanagerScr* first = tts;
    Add("SecondManager");
    // The frame lets the removal of the second object take effect before it is looked up.
    w.Frames(1);
    EXPECT_EQ(w->Find("SecondManager"), nullptr);
    EXPECT_NE(w->Find("TTSmanager"), nullptr);
    EXPECT_EQ(TTSmanagerScr::_instance, first);
    EXPECT_EQ(fake.initObject(), "TTSmanager") << "the second never started the service";
    // Removing the duplicate must leave the service running, since the first component still uses
    // it.
    EXPECT_EQ(fake.shutdowns(), 0);

    Destroy(w->Find("TTSmanager"));
    w.Frames(1);
    EXPECT_EQ(TTSmanagerScr::_instance, nullptr);
    EXPECT_EQ(fake.shutdowns(), 1);
}

TEST_F(FakeSpeech, AReportForAnObjectGoneIsDroppedAndLogged) {
    tts->Speak("bye");
    Destroy(w->Find("TTSmanager"));
    w.Frames(1);
    // The fake accepts the id because the utterance was really spoken. The report is lost only on
    // delivery, when its target object is no longer found.
    ASSERT_TRUE(fake.Complete("speech_1"));
    EXPECT_TRUE(w.Logged("dropped", LogLevel::Warning));
    EXPECT_FALSE(w.Logged("is complete", LogLevel::Info));
}

// The demo scene in the console, by taps, against the fake.
TEST(SpeechDemoScene, ItsButtonsSpeakQueueAndStopAndItListsTheLanguages) {
    ConsoleSession console{{"--fast-kdf", "--seed", "3", "--lang", "EN", "--scene", "tts_demo_scene"}};
    ASSERT_TRUE(console.started());
    ASSERT_TRUE(console.Ok("tick 0.1"));
    // Nothing is listed until the service reports that it has started, which the fake does only on
    // the init command below.
    EXPECT_EQ(console.Value("get TTSmanagerScr._localeStrings"), nlohmann::json::array());
    // A voice may be given as an object with locale and name or as a bare string, and both forms
    // end up in the list by name.
    ASSERT_TRUE(console.Ok(R"(fake tts voices [{"locale":"de","name":"German"},"Français"])"));
    ASSERT_TRUE(console.Ok("fake tts init 0"));
    EXPECT_EQ(console.Value("get TTSmanagerScr._localeStrings"), (nlohmann::json{"German", "Français"}));
    ASSERT_TRUE(console.Ok("tick 0.1"));
    EXPECT_EQ(console.Value("text Canvas/Languages"), "German, Français");

    ASSERT_TRUE(console.Ok("type Canvas/Input Guten Tag"));
    ASSERT_TRUE(console.Ok("click Canvas/Speak"));
    ASSERT_TRUE(console.Ok("click Canvas/Queue"));
    ASSERT_TRUE(console.Ok("click Canvas/Stop"));
    // Reading the list also empties it, so the same command further down returns an empty array.
    auto spoken = console.Value("fake tts spoken");
    ASSERT_EQ(spoken.size(), 2u) << spoken;
    EXPECT_EQ(spoken[0], (nlohmann::json{{"id", "speech_1"},
                                         {"text", "Guten Tag"},
                                         {"addToQueue", false},
                                         {"stream", "music"},
                                         {"volume", 1.0},
                                         {"pan", 0.0}}));
    EXPECT_EQ(spoken[1]["id"], "speech_2");
    EXPECT_EQ(spoken[1]["addToQueue"], true);
    EXPECT_EQ(console.Value("fake tts spoken"), nlohmann::json::array());
    ASSERT_TRUE(console.Ok("fake tts done speech_2"));
    EXPECT_NE(console.Value("log").dump().find("Speech 'speech_2' is complete."), std::string::npos);
    // No utterance was given this id, so the command has to fail.
    EXPECT_FALSE(console.Ok("fake tts done speech_9"));

    ASSERT_TRUE(console.Ok("click Canvas/BackToGame"));
    ASSERT_TRUE(console.Ok("tick 0.1"));
    EXPECT_TRUE(console.Ok("get MainMenu.canPress")) << "back in the game scene";
}

// ---- espeak-ng -------------------------------------------------------------------------

// What the speech channel was given: each clip's utterance and length, and its stops.
struct ChannelProbe {
    std::vector<std::pair<std::string, float>> clips;
    int stops = 0;
};

struct RealSpeech : ::testing::Test {
    TestWorld w;
    EspeakTts* service = nullptr;
    TTSmanagerScr* tts = nullptr;
    ChannelProbe probe;
    int hook = 0;

    void SetUp() override {
        auto s = std::make_unique<EspeakTts>([] { return std::string("en-us"); });
        // Taken before the move, which leaves the unique_ptr empty.
        service = s.get();
        TtsService::Install(std::move(s));
        // Added before the component exists, so the channel's events are collected from the start.
        // On each frame it pumps the service and then drains the engine's audio events, skipping
        // those from other sources.
        hook = w->AddFrameHook([this] {
            TtsService::Current().Pump();
            for (auto& e : w->audio().Take()) {
                if (e.source != EspeakTts::kChannelObject) continue;
                if (e.op == "Stop") ++probe.stops;
                auto* channel = w->Find(EspeakTts::kChannelObject)->GetComponent<AudioSource>();
                // The length is that of the clip the channel holds when the event is read, so this
                // has to run before another clip replaces it.
                if (e.op == "Play") probe.clips.emplace_back(e.clip, channel->clip->length);
            }
        });
        GameObject* o = w.Make("TTSmanager");
        tts = o->AddComponent<TTSmanagerScr>();
        w.Wake(o);
        // Start-up takes an unknown number of frames. Waiting for either outcome lets a failure
        // show at once instead of after the full time limit.
        ASSERT_TRUE(RunUntil([&] { return !tts->_localeStrings.empty() || tts->_initializeError; }));
        ASSERT_FALSE(tts->_initializeError);
    }
    void TearDown() override {
        // The hook captures the fixture and pumps the current service, so it goes before the
        // service does.
        w->RemoveFrameHook(hook);
        TtsService::Install(nullptr);
    }
    // Frames of the game's clock while the worker synthesizes in real time; false after 20 s.
    template <class F>
    bool RunUntil(F done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The condition is tested before the deadline, so a result that arrives on the last turn
        // still counts.
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            w.Frames(1);
            // Gives the worker thread real time to synthesize; otherwise the loop would spin
            // through game frames far ahead of it.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool Complete(const std::string& id) { return w.Logged("Speech '" + id + "' is complete.", LogLevel::Info); }
    // An utterance may be split over several clips, so its length is the sum of those bearing its
    // id, and 0 if none was played.
    float Heard(const std::string& id) const {
        float s = 0;
        for (auto& [clip, length] : probe.clips) s += clip == id ? length : 0;
        return s;
    }
};

TEST_F(RealSpeech, LanguagesComeFromTheVoices) {
    EXPECT_GT(tts->_localeStrings.size(), 17u);
    for (auto& name : tts->_localeStrings) {
        // An assertion that ends the test, because back() on an empty string is undefined.
        ASSERT_FALSE(name.empty());
        EXPECT_NE(name.back(), ' ') << '"' << name << '"';
    }
}

TEST_F(RealSpeech, AQueuedUtteranceFollowsAndEachCompletesWhenHeardToTheEnd) {
    tts->Speak("The first one. It has two sentences.");
    tts->AddToQueue("And the second.");
    // Taken before any frame has run, so the measured span covers the whole playback of the first
    // utterance.
    double start = Time::realtimeSinceStartup();
    ASSERT_TRUE(RunUntil([&] { return Complete("speech_1"); }));
    double firstDone = Time::realtimeSinceStartup();
    // Checked on the very turn the first utterance finishes: the queued one must not be reported
    // along with it.
    EXPECT_FALSE(Complete("speech_2"));
    ASSERT_TRUE(RunUntil([&] { return Complete("speech_2"); }));

    // Two sentences in the first utterance and one in the second make at least three clips.
    ASSERT_GE(probe.clips.size(), 3u);
    EXPECT_EQ(probe.clips[0].first, "speech_1");
    EXPECT_EQ(probe.clips[1].first, "speech_1") << "one clip a sentence";
    EXPECT_EQ(probe.clips.back().first, "speech_2");
    // Completion waits for playback: the game's clock has run through the whole speech.
    EXPECT_GE(firstDone - start, Heard("speech_1") - 0.02);
    EXPECT_GT(Heard("speech_1"), 1.0f);
    // Queueing lets the channel run on; only a cut would stop it.
    EXPECT_EQ(probe.stops, 0);
}

TEST_F(RealSpeech, SpeakingCutsOffWhatRemainsAndNothingCutIsReported) {
    tts->Speak("This is a long text. It goes on for a while. And on. And on again. Until the end.");
    tts->AddToQueue("This one never gets its turn.");
    // Waits until something is actually playing, so that the next Speak has a clip to interrupt.
    ASSERT_TRUE(RunUntil([&] { return !probe.clips.empty(); }));
    tts->Speak("Cut.");
    ASSERT_TRUE(RunUntil([&] { return Complete("speech_3"); }));
    // Leaves time for a late completion of the cut utterances to turn up before their absence is
    // checked.
    w.Seconds(3);
    EXPECT_FALSE(Complete("speech_1"));
    EXPECT_FALSE(Complete("speech_2"));
    // The one stop belongs to the Speak that interrupted a playing clip; the first Speak found the
    // channel idle and caused none.
    EXPECT_EQ(probe.stops, 1);
    EXPECT_EQ(probe.clips.back().first, "speech_3");
    for (auto& [clip, length] : probe.clips) EXPECT_NE(clip, "speech_2");

    // The text of 4001 characters is refused with an error, yet it uses up its id, so the next
    // utterance is speech_5. That one must still play, which shows that a refusal does not block
    // the queue.
    tts->Speak(std::string(4001, 'a'));
    EXPECT_TRUE(w.Logged("speech_4 refused", LogLevel::Error));
    tts->AddToQueue("After the refused one.");
    ASSERT_TRUE(RunUntil([&] { return Complete("speech_5"); }));
    EXPECT_FALSE(Complete("speech_4"));
}

// ---- vantaro-tools ---------------------------------------------------------------------

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

double Rms(const std::vector<int16_t>& s) {
    double sum = 0;
    for (int16_t v : s) sum += double(v) * v;
    // No samples count as silence, which also avoids dividing by zero.
    return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

std::vector<int16_t> Samples(const std::string& bytes, size_t skip) {
    // The size is compared first because the subtraction is unsigned and would wrap around for
    // input shorter than the header. An odd last byte is dropped: 49 bytes with 44 skipped give
    // two samples.
    std::vector<int16_t> s(bytes.size() > skip ? (bytes.size() - skip) / 2 : 0);
    std::copy_n(bytes.data() + skip, s.size() * 2, reinterpret_cast<char*>(s.data()));
    return s;
}

struct SpeechTools : ::testing::Test {
    // Named by process id alone, so tests in one process use the same path in turn, each creating
    // it and removing it again.
    fs::path dir = fs::temp_directory_path() / ("vantaro-speech-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    int Tools(std::vector<std::string> args, std::string* output = nullptr) {
        // The program name goes in before any pointer is taken, because inserting may move the
        // strings that argv points into. They stay put after that, and the by-value parameter
        // keeps them alive through the call.
        args.insert(args.begin(), "vantaro-tools");
        std::vector<char*> argv;
        argv.reserve(args.size());
        for (auto& a : args) argv.push_back(a.data());
        std::ostringstream out, err;
        int code = RunTools(int(argv.size()), argv.data(), out, err);
        if (output) *output = out.str() + err.str();
        return code;
    }
};

TEST_F(SpeechTools, AWavInEachEditionsLanguageIsNotSilence) {
    for (const char* edition : Localisation::EditionCodes()) {
        fs::path wav = dir / (std::string(edition) + ".wav");
        std::string said;
        ASSERT_EQ(Tools({"speak", "1 2 3 4 5", "--wav", wav.string(), "--voice", edition}, &said), 0) << said;
        std::string bytes = Slurp(wav);
        // The samples are read from byte 44 on, so the file must hold more than that for there to
        // be any sound to measure.
        ASSERT_GT(bytes.size(), 44u);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_GT(Rms(Samples(bytes, 44)), 500) << edition;
    }
    std::string said;
    // An unknown voice must fail with exit code 1 and a message rather than fall back to another
    // voice.
    EXPECT_EQ(Tools({"speak", "x", "--wav", (dir / "x.wav").string(), "--voice", "zz-nowhere"}, &said), 1);
    EXPECT_NE(said.find("no voice"), std::string::npos) << said;
}

TEST_F(SpeechTools, VoicesListsTheLanguages) {
    std::string listed;
    ASSERT_EQ(Tools({"voices"}, &listed), 0) << listed;
    // The tab has to follow the language directly, so a longer code that merely starts the same
    // does not count as a match.
    for (const char* edition : Localisation::EditionCodes())
        EXPECT_NE(listed.find(EspeakLanguageOfEdition(edition) + "\t"), std::string::npos) << edition;
}

// SDL's disk driver records what the program plays, as the player would hear it.
TEST_F(SpeechTools, SpokenAloudTheSoundDeviceHearsIt) {
    fs::path raw = dir / "mix.raw";
    // The variables are set through env for the child process only, leaving this one's audio
    // alone. Its output goes to a file so that a failure below can print it.
    std::string command = "env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + raw.string() +
                          "' '" VANTARO_TOOLS_EXE "' speak 'Hello from the speech demo.' --voice EN > '" +
                          (dir / "out.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << Slurp(dir / "out.txt");
    // The recording is bare samples with no header, hence nothing to skip.
    auto s = Samples(Slurp(raw), 0);
    ASSERT_GT(s.size(), 44100u) << "a second of stereo, at least";
    EXPECT_GT(Rms(s), 200);
}
}  // namespace
