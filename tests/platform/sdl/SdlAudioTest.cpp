/*
 * Runs the SDL audio backend inside a test world and checks which sources count as playing, how
 * many channels and cached clips that takes, and how loud the channels are. Clips are built in
 * memory as WAVE files; the tests drive the sources with Play, PlayOneShot and Stop, then read the
 * backend's counters and volumes directly. The fixture installs the backend before it makes the
 * sources and then hands it the listener's current state.
 */
#include "platform/sdl/SdlAudio.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "support/TestWorld.h"

namespace {
// A RIFF/WAVE file of silence, mono 16-bit.
std::shared_ptr<AudioClip> Silence(const std::string& name, float seconds, int rate = 22050) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    uint32_t samples = uint32_t(seconds * float(rate));
    uint32_t data = samples * 2;
    auto put = [&](const void* p, size_t n) {
        auto* b = static_cast<const uint8_t*>(p);
        clip->wav.insert(clip->wav.end(), b, b + n);
    };
    auto u32 = [&](uint32_t v) { put(&v, 4); };
    auto u16 = [&](uint16_t v) { put(&v, 2); };
    // 36 + data is the 44-byte header without its first 8 bytes, plus the samples. The format
    // fields say PCM, one channel, the rate, bytes a second, 2 bytes a frame and 16 bits. For 0.05
    // seconds at 22050 that means 1102 samples and 2204 bytes of data.
    put("RIFF", 4), u32(36 + data), put("WAVE", 4);
    put("fmt ", 4), u32(16), u16(1), u16(1), u32(uint32_t(rate)), u32(uint32_t(rate) * 2), u16(2), u16(16);
    put("data", 4), u32(data);
    clip->wav.resize(clip->wav.size() + data, 0);
    clip->length = seconds;
    clip->frequency = rate;
    clip->channels = 1;
    return clip;
}

// The dummy driver plays in real time with no device, so channels report playing.
struct AudioFixture : ::testing::Test {
    TestWorld w;
    SdlAudioBackend* backend = nullptr;
    AudioSource* game = nullptr;
    AudioSource* hint = nullptr;
    std::shared_ptr<AudioClip> loop = Silence("Question1_5", 5);
    std::shared_ptr<AudioClip> shot = Silence("claps", 4);

    void SetUp() override {
        // SDL looks up the driver name when audio is opened, so this has to come before Open().
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string error;
        auto b = SdlAudioBackend::Open(error);
        ASSERT_NE(b, nullptr) << error;
        // A borrowed pointer, taken before the move hands ownership to the world's audio; it is
        // valid only as long as the backend lives there.
        backend = b.get();
        w->audio().SetBackend(std::move(b));
        GameObject* o = w.Make("Sound");
        game = o->AddComponent<AudioSource>();
        hint = w.Make("Hint", o)->AddComponent<AudioSource>();
        o->AddComponent<AudioListener>();
        w.Wake(o);
        backend->SetListenerEnabled(AudioListener::heard());
    }
};
}  // namespace

TEST_F(AudioFixture, AOneShotLayersOnTheSourceAndStopEndsBoth) {
    game->clip = loop;
    game->loop = true;
    game->Play();
    game->PlayOneShot(shot);
    game->PlayOneShot(shot);
    EXPECT_TRUE(game->isPlaying());
    EXPECT_EQ(game->clip, loop);  // the one-shots did not replace the clip
    EXPECT_EQ(backend->cachedClips(), 2u);

    hint->PlayOneShot(shot);
    game->Stop();
    EXPECT_FALSE(game->isPlaying());
    EXPECT_TRUE(hint->isPlaying());  // another source's one-shot goes on
    hint->Stop();
    EXPECT_FALSE(hint->isPlaying());
}

TEST_F(AudioFixture, AOneShotAloneKeepsTheSourcePlayingUntilItEnds) {
    auto blip = Silence("pods", 0.05f);
    hint->PlayOneShot(blip);
    EXPECT_TRUE(hint->isPlaying());
    SDL_Delay(400);
    EXPECT_FALSE(hint->isPlaying());
}

TEST_F(AudioFixture, PlayingAgainReplacesTheSourceClipOnItsOwnChannel) {
    game->clip = loop;
    game->Play();
    int channels = backend->channelCount();
    // Forty restarts would need more channels if each took a new one; the unchanged count shows
    // that the source reuses its own.
    for (int i = 0; i < 40; ++i) game->Play();
    EXPECT_TRUE(game->isPlaying());
    EXPECT_EQ(backend->channelCount(), channels);
}

TEST_F(AudioFixture, ManyOneShotsAtOnceGetMoreChannels) {
    for (int i = 0; i < 40; ++i) game->PlayOneShot(shot);
    EXPECT_GE(backend->channelCount(), 40);
    game->Stop();
    EXPECT_FALSE(game->isPlaying());
}

TEST_F(AudioFixture, WithoutAnEnabledListenerEverythingPlaysSilently) {
    game->clip = loop;
    game->volume = 0.5f;
    game->Play();
    auto heardMax = [&] {
        float v = 0;
        for (int c = 0; c < backend->channelCount(); ++c) v = std::max(v, backend->heardVolume(c));
        return v;
    };
    EXPECT_FLOAT_EQ(heardMax(), 0.5f);
    w->Find("Sound")->GetComponent<AudioListener>()->setEnabled(false);
    EXPECT_FALSE(backend->listenerEnabled());
    // Only the heard volume falls to zero; playback goes on, so enabling the listener again brings
    // back 0.5 without another Play().
    EXPECT_FLOAT_EQ(heardMax(), 0.0f);
    EXPECT_TRUE(game->isPlaying());
    w->Find("Sound")->GetComponent<AudioListener>()->setEnabled(true);
    EXPECT_FLOAT_EQ(heardMax(), 0.5f);
}

TEST_F(AudioFixture, AClipThatIsNoWaveFilePlaysNothing) {
    auto broken = std::make_shared<AudioClip>();
    broken->name = "broken";
    broken->wav = {'R', 'I', 'F', 'F', 0, 0};
    broken->length = 3;
    game->clip = broken;
    game->Play();
    game->PlayOneShot(broken);
    EXPECT_FALSE(game->isPlaying());
    EXPECT_TRUE(w.Logged("broken", LogLevel::Warning));
}

TEST_F(AudioFixture, ADestroyedSourceFallsSilentAndTheOthersPlayOn) {
    game->clip = loop;
    game->loop = true;
    game->Play();
    // Both sources share one clip, so destroying the hint must end its clip and its one-shot
    // without touching the game's playback of the same data.
    hint->clip = loop;
    hint->Play();
    hint->PlayOneShot(shot);
    const AudioSource* gone = hint;
    Destroy(w->Find("Sound/Hint"));
    w.Frames(1);
    EXPECT_FALSE(backend->IsPlaying(*gone));
    EXPECT_TRUE(game->isPlaying());
}
