/*
 * Plays the quiz's sounds on four audio sources, each play call checking the sound switch first.
 * The game source carries the jingle and the stage loops, so starting one replaces the other. The
 * jingle also starts a routine that waits out its length and then begins the first stage's loop.
 * Short cues go through one helper that tolerates a missing source or clip.
 */
#include "quiz/SoundControl.h"

#include "platform/engine/Audio.h"
#include "platform/engine/Registry.h"
#include "platform/prefs/PlayerPrefs.h"

VANTARO_COMPONENT(SoundControl) {
    t.Field("clickSource", &SoundControl::clickSource);
    t.Field("gameSource", &SoundControl::gameSource);
    t.Field("checkAnswerSource", &SoundControl::checkAnswerSource);
    t.Field("hintSource", &SoundControl::hintSource);
    t.Field("clickClip", &SoundControl::clickClip);
    t.Field("clapSound", &SoundControl::clapSound);
    t.Field("hintSound", &SoundControl::hintSound);
    t.Field("gameStart", &SoundControl::gameStart);
    t.Field("question1_5", &SoundControl::question1_5);
    t.Field("question6_10", &SoundControl::question6_10);
    t.Field("question11_15", &SoundControl::question11_15);
    t.Field("question15", &SoundControl::question15);
    t.Field("rightSound", &SoundControl::rightSound);
    t.Field("wrongSound", &SoundControl::wrongSound);
    t.Field("hint50x50Sound", &SoundControl::hint50x50Sound);
    t.Field("hintCallSound", &SoundControl::hintCallSound);
    t.Field("hintZalSound", &SoundControl::hintZalSound);
    t.Field("secondChanceSound", &SoundControl::secondChanceSound);
    t.Field("chooseAnswerSound", &SoundControl::chooseAnswerSound);
    t.Field("chooseAnswerInitial", &SoundControl::chooseAnswerInitial);
    t.Field("outTimeSound", &SoundControl::outTimeSound);
    t.Field("winSound", &SoundControl::winSound);
    t.Field("soundTickCoroutine", &SoundControl::soundTickCoroutine);
    t.Field("soundOn", &SoundControl::soundOn);

    t.Op("SetSound", &SoundControl::SetSound);
    t.Op("PlayGameStart", &SoundControl::PlayGameStart);
    t.Op("StopSoundTick", &SoundControl::StopSoundTick);
    t.Op("PlayClick", &SoundControl::PlayClick);
    t.Op("PlayClap", &SoundControl::PlayClap);
    t.Op("PlayRight", &SoundControl::PlayRight);
    t.Op("PlayWrong", &SoundControl::PlayWrong);
    t.Op("PlayChooseQuest", &SoundControl::PlayChooseQuest);
    t.Op("PlayQuestionTick", &SoundControl::PlayQuestionTick);
    t.Op("PlayOutOfTime", &SoundControl::PlayOutOfTime);
    t.Op("PlayNewQuestSound", &SoundControl::PlayNewQuestSound);
    t.Op("PlayHint", &SoundControl::PlayHint);
    t.Op("PlayHint50x50", &SoundControl::PlayHint50x50);
    t.Op("PlayHintZal", &SoundControl::PlayHintZal);
    t.Op("StopHintZal", &SoundControl::StopHintZal);
    t.Op("PlayHintCall", &SoundControl::PlayHintCall);
    t.Op("StopHintCall", &SoundControl::StopHintCall);
    t.Op("PlayWin", &SoundControl::PlayWin);
    t.Op("StopGameSounds", &SoundControl::StopGameSounds);
}

void SoundControl::Start() {
    // A missing key counts as on; only an explicit "off" mutes.
    soundOn = PlayerPrefs::GetString("sound", "on") != "off";
}

// Changes the flag alone: a track already playing goes on, and the stored preference is not
// written here.
void SoundControl::SetSound(bool soundActivated) { soundOn = soundActivated; }

void SoundControl::Shot(AudioSource* source, const std::shared_ptr<AudioClip>& clip) {
    if (source && clip) source->PlayOneShot(clip);
}

// Restarts the channel even if the same clip is already looping there, so a repeated call begins
// the track again.
void SoundControl::Loop(const std::shared_ptr<AudioClip>& clip) {
    if (!gameSource) return;
    gameSource->loop = true;
    gameSource->clip = clip;
    gameSource->Play();
}

void SoundControl::PlayGameStart() {
    if (!soundOn) return;
    if (gameSource) {
        // A stage loop leaves loop set on this shared source, so it has to be cleared or the
        // jingle would repeat.
        gameSource->loop = false;
        gameSource->clip = gameStart;
        gameSource->Play();
    }
    // A fresh jingle replaces the handle; the old routine has either ended or been stopped.
    if (soundTickCoroutine) StopCoroutine(soundTickCoroutine);
    soundTickCoroutine = StartCoroutine(SoundTick());
}

Routine SoundControl::SoundTick() {
    // Without a jingle clip the wait is zero and the loop follows directly.
    co_await WaitForSeconds{gameStart ? gameStart->length : 0.0f};
    // Question 2 stands for the first stage's loop: passing 1 would lead back to PlayGameStart()
    // and play the jingle again. The switch is checked anew there, so sound turned off during the
    // jingle starts no loop.
    PlayQuestionTick(2);
}

// Cancels the pending loop, not the jingle, which plays on until the game source is stopped.
void SoundControl::StopSoundTick() {
    if (soundTickCoroutine) StopCoroutine(soundTickCoroutine);
}

void SoundControl::PlayClick() {
    if (soundOn) Shot(clickSource, clickClip);
}

void SoundControl::PlayClap() {
    if (soundOn) Shot(gameSource, clapSound);
}

void SoundControl::PlayRight() {
    if (!soundOn) return;
    // The locked-in answer's cue plays on this same source, so it is cut off before the verdict
    // sounds. PlayWrong() does the same.
    if (checkAnswerSource) checkAnswerSource->Stop();
    Shot(checkAnswerSource, rightSound);
}

void SoundControl::PlayWrong() {
    if (!soundOn) return;
    if (checkAnswerSource) checkAnswerSource->Stop();
    Shot(checkAnswerSource, wrongSound);
}

void SoundControl::PlayChooseQuest(int questionNo) {
    if (soundOn) Shot(checkAnswerSource, questionNo < 6 ? chooseAnswerInitial : chooseAnswerSound);
}

void SoundControl::PlayQuestionTick(int questNo, bool secondChance, bool originalMode) {
    if (!soundOn) return;
    // Tested ahead of the number, so a second chance gets its own loop on any question, including
    // question 1.
    if (secondChance) {
        Loop(secondChanceSound);
        return;
    }
    if (questNo == 1) {
        PlayGameStart();
        return;
    }
    std::shared_ptr<AudioClip> clip;
    // Kept apart from the clip because a stage may have no clip loaded: that case still goes to
    // Loop(), while a number outside the ladder does not. Question 12 plays question15 in original
    // mode and question11_15 otherwise; question 13 changes the track only outside original mode.
    bool chosen = true;
    if (questNo >= 2 && questNo <= 5) clip = question1_5;
    else if (questNo >= 6 && questNo <= 10) clip = question6_10;
    else if (questNo == 11) clip = question11_15;  // NOLINT(bugprone-branch-clone): the chain follows the ladder
    else if (questNo == 12) clip = originalMode ? question15 : question11_15;
    else if (!originalMode && questNo >= 13 && questNo <= 14) clip = question11_15;
    else if (!originalMode && questNo == 15) clip = question15;
    else chosen = false;
    // Outside the ladder the current track goes on untouched.
    if (chosen) Loop(clip);
}

void SoundControl::PlayOutOfTime() {
    if (!soundOn) return;
    // The stage loop shares the source with the time-up cue, so the stop has to come first.
    if (gameSource) gameSource->Stop();
    Shot(gameSource, outTimeSound);
}

void SoundControl::PlayNewQuestSound(int /*questNo*/) {}

void SoundControl::PlayHint() {
    if (soundOn) Shot(hintSource, hintSound);
}

void SoundControl::PlayHint50x50() {
    if (soundOn) Shot(hintSource, hint50x50Sound);
}

void SoundControl::PlayHintZal() {
    if (soundOn) Shot(hintSource, hintZalSound);
}

// Stops the whole hint source, whichever lifeline cue is on it; StopHintCall() has the same
// effect.
void SoundControl::StopHintZal() {
    if (soundOn && hintSource) hintSource->Stop();
}

void SoundControl::PlayHintCall() {
    if (soundOn) Shot(hintSource, hintCallSound);
}

void SoundControl::StopHintCall() {
    if (soundOn && hintSource) hintSource->Stop();
}

// Leaves a running stage loop alone; silencing it takes a separate StopGameSounds().
void SoundControl::PlayWin() {
    if (soundOn) Shot(gameSource, winSound);
}

// Does not cancel the routine waiting behind the jingle, so ending a game during the jingle needs
// StopSoundTick() as well. It acts only while sound is on, so the loop has to be stopped before
// the switch is turned off.
void SoundControl::StopGameSounds() {
    if (soundOn && gameSource) gameSource->Stop();
}
