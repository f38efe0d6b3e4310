#include "quiz/GameLogic.h"

#include "platform/engine/Registry.h"

VANTARO_COMPONENT(GameLogic) {
    // uiScript and soundScript are registered once their types are complete here
    t.Field("gameMode", &GameLogic::gameMode);
    t.Field("questionNo", &GameLogic::questionNo);
    t.Field("curQuestId", &GameLogic::curQuestId);
    t.Field("passedQuestion", &GameLogic::passedQuestion);
    t.Field("choosenAnswer", &GameLogic::choosenAnswer);
    t.Field("correctAnswer", &GameLogic::correctAnswer);
    t.Field("secondChance", &GameLogic::secondChance);
    t.Field("secondChanceChoosenAnswer", &GameLogic::secondChanceChoosenAnswer);
    t.Field("questStr", &GameLogic::questStr);
    t.Field("curMoney", &GameLogic::curMoney);
    t.Field("savedMoney", &GameLogic::savedMoney);
    t.Field("wonMoney", &GameLogic::wonMoney);
    t.Field("answerTime", &GameLogic::answerTime);
    t.Field("timerCoroutine", &GameLogic::timerCoroutine);
    t.Field("checkAnswerCoroutine", &GameLogic::checkAnswerCoroutine);
    t.Field("questionShouldBeAnsweredTime", &GameLogic::questionShouldBeAnsweredTime);
    t.Field("timesTillShowInterstitial", &GameLogic::timesTillShowInterstitial);
    t.Field("timesTillShowVideo", &GameLogic::timesTillShowVideo);
    t.Field("tillNextInterstitial", &GameLogic::tillNextInterstitial);
    t.Field("tillNextVideo", &GameLogic::tillNextVideo);
    t.Field("usedVideoAdHint", &GameLogic::usedVideoAdHint);
    t.Field("answerNow", &GameLogic::answerNow);
    t.Field("tookMoney", &GameLogic::tookMoney);
    t.Field("multiplayer", &GameLogic::multiplayer);
    t.Field("tempChoosenAnswer", &GameLogic::tempChoosenAnswer);
    t.Field("shouldContinueGame", &GameLogic::shouldContinueGame);

    t.Op("SetGameMode", &GameLogic::SetGameMode);
    t.Op("NewGame", &GameLogic::NewGame);
    t.Op("NewGameNonDaily", &GameLogic::NewGameNonDaily);
    t.Op("ChooseQuestion", &GameLogic::ChooseQuestion);
    t.Op("GetQuestionById", &GameLogic::GetQuestionById);
    t.Op("ChooseAnswer", &GameLogic::ChooseAnswer);
    t.Op("AgreedAnswer", &GameLogic::AgreedAnswer);
    t.Op("StartTickToCheckAnswers", &GameLogic::StartTickToCheckAnswers);
    t.Op("StartTimer", &GameLogic::StartTimer);
    t.Op("StopTimer", &GameLogic::StopTimer);
    t.Op("StopCheckAnswer", &GameLogic::StopCheckAnswer);
    t.Op("ContinueGame", &GameLogic::ContinueGame);
    t.Op("ShowTakeMoneyAlert", &GameLogic::ShowTakeMoneyAlert);
    t.Op("TakeMoney", &GameLogic::TakeMoney);
    t.Op("ShowEndGame", &GameLogic::ShowEndGame);
    t.Op("GameOver", &GameLogic::GameOver);
    t.Op("GameOverShowWin", &GameLogic::GameOverShowWin);
    t.Op("UseRewardedVideoToContinue", &GameLogic::UseRewardedVideoToContinue);
    t.Op("ContinueGameAfterAd", &GameLogic::ContinueGameAfterAd);
    t.Op("GetMoneyForQuestion", &GameLogic::GetMoneyForQuestion);
    t.Op("GetSafeMoneyForQuestion", &GameLogic::GetSafeMoneyForQuestion);
    t.Op("SetMoney", &GameLogic::SetMoney);
    t.Op("SetChanceButtonMode", &GameLogic::SetChanceButtonMode);
    t.Op("UseHintFiftyFifty", &GameLogic::UseHintFiftyFifty);
    t.Op("UseHintZal", &GameLogic::UseHintZal);
    t.Op("UseHintCall", &GameLogic::UseHintCall);
    t.Op("UseHintSecondChance", &GameLogic::UseHintSecondChance);
    t.Op("UseHintReplaceQuestion", &GameLogic::UseHintReplaceQuestion);
    t.Op("UseHintFreezeTimer", &GameLogic::UseHintFreezeTimer);
    t.Op("SaveHighscore", &GameLogic::SaveHighscore);
    t.Op("CheckToShowVideo", &GameLogic::CheckToShowVideo);
    t.Op("ShowLeaderboard", &GameLogic::ShowLeaderboard);
    t.Op("SendBadQuestion", &GameLogic::SendBadQuestion);
    t.Op("LikeQuestion", &GameLogic::LikeQuestion);
    t.StaticOp("GetDayNo", &GameLogic::GetDayNo);
}

void GameLogic::Start() {}
void GameLogic::Update() {}
void GameLogic::OnApplicationPause(bool) {}
void GameLogic::SetGameMode(const std::string& gameModeStr) { gameMode = gameModeStr; }
void GameLogic::NewGame(bool) {}
void GameLogic::NewGameNonDaily() { NewGame(false); }
void GameLogic::ChooseQuestion() {}
void GameLogic::GetQuestionById(int) {}
void GameLogic::ChooseAnswer(int) {}
void GameLogic::AgreedAnswer(bool) {}
void GameLogic::StartTickToCheckAnswers() {}
void GameLogic::StartTimer() {}
void GameLogic::StopTimer() {}
void GameLogic::StopCheckAnswer() {}
void GameLogic::ContinueGame(bool) {}
void GameLogic::ShowTakeMoneyAlert() {}
void GameLogic::TakeMoney() {}
void GameLogic::ShowEndGame(bool) {}
void GameLogic::GameOver() {}
void GameLogic::GameOverShowWin() {}
void GameLogic::UseRewardedVideoToContinue() {}
void GameLogic::ContinueGameAfterAd() {}
int GameLogic::GetMoneyForQuestion(int) const { return 0; }
int GameLogic::GetSafeMoneyForQuestion(int) const { return 0; }
void GameLogic::SetMoney(int) {}
void GameLogic::SetChanceButtonMode() {}
void GameLogic::UseHintFiftyFifty() {}
void GameLogic::UseHintZal() {}
void GameLogic::UseHintCall() {}
void GameLogic::UseHintSecondChance() {}
void GameLogic::UseHintReplaceQuestion() {}
void GameLogic::UseHintFreezeTimer() {}
void GameLogic::SaveHighscore(int) {}
void GameLogic::CheckToShowVideo() {}
void GameLogic::ShowLeaderboard() {}
void GameLogic::SendBadQuestion() {}
void GameLogic::LikeQuestion(int) {}
int GameLogic::GetDayNo(UtcTime) { return 1; }
