#pragma once
// The quiz's sound player: start jingle, a looping track per stage of the prize ladder,
// answer cues, lifeline cues, applause and the win fanfare, on four channels. Honours the
// player's sound switch.
#include <memory>

#include "platform/engine/Assets.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

class AudioSource;

class SoundControl : public Component {
public:
    // Scene-bound channels
    AudioSource* clickSource = nullptr;
    AudioSource* gameSource = nullptr;
    AudioSource* checkAnswerSource = nullptr;
    AudioSource* hintSource = nullptr;

    // Clips, filled from the "sounds" package at start-up
    std::shared_ptr<AudioClip> clickClip;
    std::shared_ptr<AudioClip> clapSound;
    std::shared_ptr<AudioClip> hintSound;
    std::shared_ptr<AudioClip> gameStart;
    std::shared_ptr<AudioClip> question1_5;
    std::shared_ptr<AudioClip> question6_10;
    std::shared_ptr<AudioClip> question11_15;
    std::shared_ptr<AudioClip> question15;
    std::shared_ptr<AudioClip> rightSound;
    std::shared_ptr<AudioClip> wrongSound;
    std::shared_ptr<AudioClip> hint50x50Sound;
    std::shared_ptr<AudioClip> hintCallSound;
    std::shared_ptr<AudioClip> hintZalSound;
    std::shared_ptr<AudioClip> secondChanceSound;
    std::shared_ptr<AudioClip> chooseAnswerSound;
    std::shared_ptr<AudioClip> chooseAnswerInitial;
    std::shared_ptr<AudioClip> outTimeSound;
    std::shared_ptr<AudioClip> winSound;

    Coroutine soundTickCoroutine;  // the start jingle's routine, empty until the first jingle
    bool soundOn = true;

    void Start() override;  // reads the sound switch: only an explicit "off" mutes

    void SetSound(bool soundActivated);  // the menu's sound switch
    void PlayGameStart();                // the start jingle, then the first stage's loop
    // Acts whatever the sound switch says: a loop must never start after question 1 is answered.
    void StopSoundTick();
    void PlayClick();                      // a button's click
    void PlayClap();                       // applause for a game lost
    void PlayRight();                      // the right-answer cue
    void PlayWrong();                      // the wrong-answer cue
    void PlayChooseQuest(int questionNo);  // the cue of a locked-in answer, another one from question 6
    void PlayQuestionTick(int questNo, bool secondChance = false, bool originalMode = false);  // the stage's loop
    void PlayOutOfTime();                 // the clock ran out: the loop stops for the time-up cue
    void PlayNewQuestSound(int questNo);  // a new question's sound: none, the loop carries on
    void PlayHint();                      // the cue of the fourth lifeline
    void PlayHint50x50();                 // the fifty-fifty cue
    void PlayHintZal();                   // the audience cue
    void StopHintZal();                   // cuts it short
    void PlayHintCall();                  // the call cue
    void StopHintCall();                  // cuts it short
    void PlayWin();                       // the win fanfare
    void StopGameSounds();                // stops the stage loop

private:
    Routine SoundTick();
    void Loop(const std::shared_ptr<AudioClip>& clip);
    static void Shot(AudioSource* source, const std::shared_ptr<AudioClip>& clip);
};
