/*
 * Checks which audio channel plays which clip, and when. Build sets up a SoundControl with a
 * source for each of its four channels, the tests call its methods, and Take turns the recorded
 * audio events into short lines to compare. Taking also empties the record, so each check sees
 * only what happened since the one before. Time moves only through Frames and Seconds, which is
 * how the wait between the opening jingle and the first loop is measured. The last test does the
 * same for the sounds that follow a particle count.
 */
#include "quiz/SoundControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Audio.h"
#include "platform/engine/Particles.h"
#include "platform/prefs/PlayerPrefs.h"
#include "quiz/ParticlesSound.h"
#include "support/TestWorld.h"

namespace {

// The name is what the event lines show, so each clip of a test needs its own. The length matters
// for the jingle, whose end starts the loop.
std::shared_ptr<AudioClip> Clip(const std::string& name, float length = 0.5f) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->length = length;
    return c;
}

// "source op clip[ loop]" per recorded event, the source by its object's name.
std::vector<std::string> Take(TestWorld& tw) {
    std::vector<std::string> out;
    for (auto& e : tw->audio().Take()) {
        // Keeps what follows the last slash, so a source path ending in "/click" becomes "click".
        // A path without a slash is kept whole.
        auto slash = e.source.rfind('/');
        std::string line = e.source.substr(slash == std::string::npos ? 0 : slash + 1) + " " + e.op;
        // A stop is written without its clip, so the expected line is "game Stop" whatever was
        // playing.
        if (!e.clip.empty() && e.op != "Stop") line += " " + e.clip;
        if (e.op == "Play" && e.loop) line += " loop";
        out.push_back(line);
    }
    return out;
}

class SoundControlTest : public ::testing::Test {
protected:
    // Called by each test instead of SetUp, so that a test can store preferences first. All fields
    // are set before the object wakes. One frame then runs and its events are thrown away, so no
    // test sees sounds from the start.
    void Build() {
        auto* root = tw.Make("Sound");
        // Each source sits on an object of its own, because the event lines tell channels apart by
        // object name.
        auto source = [&](const char* name) { return tw.Make(name, root)->AddComponent<AudioSource>(); };
        sound = root->AddComponent<SoundControl>();
        sound->clickSource = source("click");
        sound->gameSource = source("game");
        sound->checkAnswerSource = source("check");
        sound->hintSource = source("hint");
        sound->clickClip = Clip("pods");
        sound->clapSound = Clip("claps");
        sound->hintSound = Clip("TouchSound");
        // The jingle tests are built around these 2.5 seconds, so their waits must change along
        // with this length.
        sound->gameStart = Clip("GameStart", 2.5f);
        sound->question1_5 = Clip("Question1_5");
        sound->question6_10 = Clip("Question6_10");
        sound->question11_15 = Clip("Question11");
        sound->question15 = Clip("Question15");
        sound->rightSound = Clip("RightAnswer");
        sound->wrongSound = Clip("WrongAnswer");
        sound->hint50x50Sound = Clip("50x50");
        sound->hintCallSound = Clip("CallFriend");
        sound->hintZalSound = Clip("ZalHelp");
        sound->secondChanceSound = Clip("SecondChance");
        sound->chooseAnswerSound = Clip("AnswerAccepted");
        sound->chooseAnswerInitial = Clip("chooseAnswer");
        sound->outTimeSound = Clip("time_up");
        sound->winSound = Clip("win");
        tw.Wake(root);
        tw.Frames(1);
        tw->audio().Take();
    }

    TestWorld tw;
    SoundControl* sound = nullptr;
};

TEST_F(SoundControlTest, StageTrackFollowsTheLadderOfTheMode) {
    Build();
    struct Case {
        int questNo;
        bool original;
        const char* expected;  // nullptr: the game channel is left alone
    };
    // Question 1 is absent because it starts the jingle instead of a loop. The final track comes
    // at 15 on the longer ladder and at 12 on the original one, where 13 and 15 are past the end
    // and change nothing.
    const Case cases[] = {
        {2, false, "game Play Question1_5 loop"},
        {5, true, "game Play Question1_5 loop"},
        {6, false, "game Play Question6_10 loop"},
        {10, true, "game Play Question6_10 loop"},
        {11, false, "game Play Question11 loop"},
        {11, true, "game Play Question11 loop"},
        {12, false, "game Play Question11 loop"},
        {12, true, "game Play Question15 loop"},
        {14, false, "game Play Question11 loop"},
        {15, false, "game Play Question15 loop"},
        {13, true, nullptr},
        {15, true, nullptr},
        {0, false, nullptr},
        {16, false, nullptr},
    };
    for (auto& c : cases) {
        sound->PlayQuestionTick(c.questNo, false, c.original);
        auto events = Take(tw);
        if (c.expected) EXPECT_EQ(events, std::vector<std::string>{c.expected}) << c.questNo << " " << c.original;
        else EXPECT_TRUE(events.empty()) << c.questNo << " " << c.original;
    }
    // Second chance loops its own track whatever the rung or the ladder.
    for (int q : {0, 7, 15}) {
        // Only 7 is asked on the original ladder. Questions 0 and 15 use the longer one, and 0
        // would play nothing there without the second chance.
        sound->PlayQuestionTick(q, true, q == 7);
        EXPECT_EQ(Take(tw), std::vector<std::string>{"game Play SecondChance loop"});
    }
}

TEST_F(SoundControlTest, JingleIsFollowedByTheFirstLoopAfterItsLengthUnlessQuestionOneWasChecked) {
    Build();
    sound->PlayQuestionTick(1);
    EXPECT_EQ(Take(tw), std::vector<std::string>{"game Play GameStart"});
    // The clip lasts 2.5 seconds: nothing may follow after 2.4, and the loop must have started by
    // 2.6.
    tw.Seconds(2.4);
    EXPECT_TRUE(Take(tw).empty());
    tw.Seconds(0.2);
    EXPECT_EQ(Take(tw), std::vector<std::string>{"game Play Question1_5 loop"});
    tw.Seconds(5);
    EXPECT_TRUE(Take(tw).empty()) << "the jingle leads into the loop once";

    sound->PlayQuestionTick(1);
    tw.Seconds(1);
    // Ends the wait one second into the jingle. The check below finds the jingle alone, so this
    // call cancels the loop to come but records no stop on the channel.
    sound->StopSoundTick();
    tw.Seconds(3);
    EXPECT_EQ(Take(tw), std::vector<std::string>{"game Play GameStart"});
}

TEST_F(SoundControlTest, ARestartedJingleLeadsIntoTheLoopOnlyAfterItsOwnLength) {
    Build();
    sound->PlayQuestionTick(1);
    tw.Seconds(1.5);
    sound->PlayQuestionTick(1);  // a new game within the jingle
    Take(tw);
    // Now 3.0 seconds after the first jingle, which would have led into its loop at 2.5, but only
    // 1.5 after the second. The loop is due at 4.0 and is checked at 4.1.
    tw.Seconds(1.5);
    EXPECT_TRUE(Take(tw).empty()) << "the first jingle's routine is gone";
    tw.Seconds(1.1);
    EXPECT_EQ(Take(tw), std::vector<std::string>{"game Play Question1_5 loop"});
}

TEST_F(SoundControlTest, CuesGoToTheirChannels) {
    Build();
    sound->PlayChooseQuest(5);
    // The sound of choosing an answer changes between questions 5 and 6, so the two calls must
    // give different clips.
    sound->PlayChooseQuest(6);
    sound->PlayRight();
    sound->PlayWrong();
    sound->PlayOutOfTime();
    sound->PlayHint();
    sound->PlayHint50x50();
    sound->PlayHintZal();
    sound->PlayHintCall();
    sound->PlayClick();
    sound->PlayClap();
    sound->PlayWin();
    // Adds no event: the expected list ends with the win sound of the call before.
    sound->PlayNewQuestSound(3);
    // The order matters here: the right and wrong verdicts stop the check channel before they
    // play, and running out of time stops the game channel first.
    EXPECT_EQ(Take(tw), (std::vector<std::string>{
                            "check PlayOneShot chooseAnswer", "check PlayOneShot AnswerAccepted", "check Stop",
                            "check PlayOneShot RightAnswer", "check Stop", "check PlayOneShot WrongAnswer", "game Stop",
                            "game PlayOneShot time_up", "hint PlayOneShot TouchSound", "hint PlayOneShot 50x50",
                            "hint PlayOneShot ZalHelp", "hint PlayOneShot CallFriend", "click PlayOneShot pods",
                            "game PlayOneShot claps", "game PlayOneShot win"}));
}

TEST_F(SoundControlTest, SoundOffSilencesPlaysAndStopsButStillStopsTheJingleRoutine) {
    Build();
    sound->PlayQuestionTick(1);
    sound->SetSound(false);
    // Drops the jingle and whatever the switch itself recorded, so that the next check covers only
    // calls made with the sound off.
    Take(tw);
    sound->PlayQuestionTick(1);
    sound->PlayQuestionTick(4);
    sound->PlayQuestionTick(4, true);
    sound->PlayRight();
    sound->PlayWrong();
    sound->PlayOutOfTime();
    sound->PlayChooseQuest(2);
    sound->PlayWin();
    sound->PlayClap();
    sound->StopGameSounds();
    sound->StopHintZal();
    sound->StopHintCall();
    EXPECT_TRUE(Take(tw).empty());
    // Must work while the sound is off. Otherwise the wait begun by the jingle would live on and
    // start its loop once the sound is back.
    sound->StopSoundTick();
    sound->SetSound(true);
    // Twice the length of the jingle, so a routine that survived would have been heard by now.
    tw.Seconds(5);
    EXPECT_TRUE(Take(tw).empty()) << "the stopped jingle never starts its loop";
    // The same call recorded nothing before, so it was the switch that kept it silent.
    sound->StopGameSounds();
    EXPECT_EQ(Take(tw), std::vector<std::string>{"game Stop"});
}

TEST_F(SoundControlTest, StoredSwitchDecidesAtStart) {
    for (const char* stored : {"off", "on", ""}) {
        // Stored before Build, because the component reads its switch as it starts.
        if (*stored) PlayerPrefs::SetString("sound", stored);
        Build();
        EXPECT_EQ(sound->soundOn, std::string(stored) != "off") << stored;
    }
}

TEST(ParticlesSoundTest, PlaysOneSoundPerFrameWhenTheCountRisesOrFalls) {
    TestWorld tw;
    auto* fx = tw.Make("Fx");
    auto* ps = fx->AddComponent<ParticleSystem>();
    // Without emission of its own, the system's count changes only through Emit and through
    // particles running out.
    ps->emissionRate = 0;
    // Equal limits give all particles the same lifetime, so the thirty of one burst vanish
    // together and cause one death sound.
    ps->lifetimeMin = ps->lifetimeMax = 0.05f;
    fx->AddComponent<AudioSource>();
    auto* ticks = fx->AddComponent<ParticlesSound>();
    ticks->OnBirthSound = Clip("birth");
    ticks->OnDeathSound = Clip("death");
    tw.Wake(fx);
    // Lets the component see a count of zero first, so that the burst is a rise from a known
    // value.
    tw.Frames(2);
    tw->audio().Take();

    ps->Emit(30);
    tw.Frames(1);
    EXPECT_EQ(Take(tw), std::vector<std::string>{"Fx PlayOneShot birth"});
    tw.Frames(1);
    EXPECT_TRUE(Take(tw).empty()) << "an unchanged count plays nothing";
    tw.Frames(6);
    EXPECT_EQ(Take(tw), std::vector<std::string>{"Fx PlayOneShot death"});
    EXPECT_EQ(ticks->_numberOfParticles, 0);
}

}  // namespace
