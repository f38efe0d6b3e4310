// Taps at the moments a random tapper once found faults at, each a row played through the
// console on a fresh data folder: the tap is refused, or takes no effect, and the game books
// only what its rules allow.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/ConsoleSession.h"

namespace {

using nlohmann::json;

// A step is a console command that must succeed, with these forms on top:
//   "right" / "wrong"     clicks the right answer / a wrong one of the open question
//   "refused <command>"   the command must be refused
//   "<command> => <json>" its value must be that
struct Row {
    // Also becomes the end of the test's name, so it may hold only letters and digits and must be
    // unique.
    const char* name;
    const char* mode;  // "classic", "original" or "daily"; "" starts no game
    // Each one plays a full round before the steps begin, so a row with 4 starts its steps at
    // question 5.
    int rightFirst;    // questions answered right (and continued from the ladder) first
    std::vector<std::string> steps;
};

// GoogleTest finds this by the type of its argument and prints the row's name in place of its raw
// bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Lets plain literals and joined std::string values stand in one list.
std::vector<std::string> Steps(std::initializer_list<std::string> s) { return s; }

// Rows that expect a refusal put "refused " in front as a std::string, because two character
// pointers cannot be added.
const char* kEndGame = "click Canvas/Game/EndControls/EndGame";
const char* kLadderButton = "click Canvas/Game/Top/LadderButton";

// Most rows end by looking at what was booked under newHighscore. The stored values are texts, and
// a null type with a null value means that nothing was booked. In classic mode one right answer is
// worth 500, two 1000 and three 2000. The row with two right answers first and one more in its
// steps therefore books "2000" when the money is taken, while a wrong answer after four right ones
// books "0". The ticks are part of each case, since they place the tap inside or after a verdict,
// a fade or a video.
const Row kRows[] = {
    {"TheLadderControlIsLockedDuringTheSuspenseAfterAWrongAnswer", "classic", 4,
     Steps({"wrong", "tick 0.3", std::string("refused ") + kLadderButton, "refused click Canvas/Ladder/TakeMoney",
            "tick 3", kEndGame, "tick 1", "epref newHighscore => {\"type\":\"string\",\"value\":\"0\"}"})},
    {"TheLadderControlIsLockedDuringARightAnswersVerdict", "classic", 2,
     Steps({"right", "tick 1", std::string("refused ") + kLadderButton, "tick 3", "click Canvas/Ladder/TakeMoney",
            "tick 0.5", "click Canvas/TakeMoney/Confirm", "tick 1",
            "epref newHighscore => {\"type\":\"string\",\"value\":\"2000\"}"})},
    {"ALadderOpenedInTheFrameOfTheLastAnswerNeitherContinuesNorTakes", "original", 11,
     Steps({kLadderButton, "right", "tick 4", "click Canvas/Ladder/Continue", "tick 2",
            "text Canvas/Game/Status/Counter => \"12 / 12\"",
            // twelve right answers bring a level-up first
            "click Canvas/LevelUp/Close", "tick 1",
            "epref newHighscoreoriginal => {\"type\":\"string\",\"value\":\"1000000\"}",
            "epref newHighscore => {\"type\":\"string\",\"value\":\"1000000\"}"})},
    {"TheTakeMoneyAlertCoversEveryAnswer", "classic", 1,
     Steps({"click Canvas/Game/Top/MoneyButton", "tick 0.5", "refused click Canvas/Game/Quest/AnswerA",
            "refused click Canvas/Game/Quest/AnswerB", "refused click Canvas/Game/Quest/AnswerC",
            "refused click Canvas/Game/Quest/AnswerD", "click Canvas/TakeMoney/Confirm", "tick 3",
            "epref newHighscore => {\"type\":\"string\",\"value\":\"500\"}"})},
    {"AConfirmationDuringTheCheckDoesNotBookThePrizeFromBeforeTheAnswer", "classic", 1,
     Steps({"click Canvas/Game/Top/MoneyButton", "right", "tick 0.4", "click Canvas/TakeMoney/Confirm", "tick 3",
            "get GameLogic.tookMoney => false", "get GameLogic.curMoney => 1000",
            "epref newHighscore => {\"type\":null,\"value\":null}"})},
    {"CancellingTheMoneyOnTheLadderGivesTheTopControlsBack", "classic", 0,
     Steps({"right", "tick 3", "click Canvas/Ladder/TakeMoney", "tick 0.5", "click Canvas/TakeMoney/Cancel", "tick 0.5",
            kLadderButton, "tick 0.5", "click Canvas/Ladder/Continue", "tick 0.5",
            "text Canvas/Game/Status/Counter => \"2 / 15\""})},
    {"AFadingEndWindowTakesNoReplay", "daily", 0,
     Steps({"wrong", "tick 3", kEndGame, "tick 1", "click Canvas/EndWindow/Menu", "tick 0.1",
            "refused click Canvas/EndWindow/Replay", "tick 1", "get MainMenu.canPress => true",
            "get GameLogic.answerNow => false", "state Canvas/Game => \"Hidden\""})},
    {"AReplayInTheFrameOfMenuIsRefused", "classic", 0,
     Steps({"wrong", "tick 3", kEndGame, "tick 1", "click Canvas/EndWindow/Menu",
            "refused click Canvas/EndWindow/Replay", "tick 1", "get GameLogic.answerNow => false"})},
    {"AFadingEndControlAfterAContinueVideoDoesNotEndTheGame", "classic", 1,
     Steps({"fake ads rewarded on", "wrong", "tick 6", "click Canvas/Game/EndControls/ContinueAd", "fake ads finish",
            "tick 0.1", std::string("refused ") + kEndGame, "tick 1", "get GameLogic.answerNow => true",
            "epref newHighscore => {\"type\":null,\"value\":null}"})},
    {"ASecondModeInTheFrameOfTheFirstIsRefused", "", 0,
     Steps({"click Canvas/Menu/Play", "tick 0.5", "click Canvas/Menu/Modes/Original",
            "refused click Canvas/Menu/Modes/Classic", "call MainMenu ChooseGameMode classic", "tick 0.5",
            "get GameLogic.gameMode => \"original\"", "text Canvas/Game/Status/Counter => \"1 / 12\""})},
    {"TheMenuControlIsLockedWhileTheLevelUpWindowIsUp", "classic", 0,
     Steps({"setepref string xp 150", "wrong", "tick 3", kEndGame, "tick 1", "state Canvas/LevelUp => \"Stay\"",
            "refused click Canvas/Game/Top/MenuButton", "click Canvas/LevelUp/Close", "tick 1",
            "state Canvas/EndWindow => \"Stay\"", "click Canvas/EndWindow/Menu", "tick 1",
            "get MainMenu.canPress => true"})},
    {"AGameLeftDuringTheLevelUpWindowIsNotBookedWhenItCloses", "classic", 5,
     Steps({"setepref string xp 1000", "wrong", "tick 5", kEndGame, "tick 1", "call GameUI GoMenu", "tick 1",
            "click Canvas/LevelUp/Close", "tick 1", "state Canvas/EndWindow => \"Hidden\"",
            "epref newHighscore => {\"type\":null,\"value\":null}"})},
};

class BadlyTimedTap : public testing::TestWithParam<Row> {
protected:
    // Each test gets its own session. The fixed seed, clock and language make the questions, the
    // day and the texts the same on every run.
    ConsoleSession console{
        {"--fast-kdf", "--seed", "12", "--now", "2026-12-23T12:00:00Z", "--lang", "EN", "--scene", "Game"}};

    // Answers are numbered 1 to 4 and clicked as A to D, so 3 gives AnswerC. For a wrong one the
    // next number is taken and 4 wraps round to 1, which can never hit the right answer.
    std::string Letter(bool right) {
        // Asked at the moment of the step, because each question has its own right answer.
        int answer = console.Value("get GameLogic.correctAnswer").get<int>();
        if (!right) answer = answer % 4 + 1;
        return std::string("click Canvas/Game/Quest/Answer") + char('A' + answer - 1);
    }

    // The forms are tried in order. The words right and wrong become a click command and pass
    // through here once more, a refusal is checked next, then an expected value, and what is left
    // is a plain command.
    void Step(const std::string& step) {
        if (step == "right" || step == "wrong") return Step(Letter(step == "right"));
        if (step.rfind("refused ", 0) == 0) {
            // Ask hands back the whole reply, refusal included, where Value would insist on
            // success. The 8 is the length of "refused " with its space.
            auto answer = console.Ask(step.substr(8));
            EXPECT_FALSE(answer["ok"].get<bool>()) << step << " was taken: " << answer.dump();
            return;
        }
        if (auto at = step.find(" => "); at != std::string::npos) {
            // The expected part, after the four characters of " => ", is parsed as JSON. Texts
            // therefore need their quotes in the row, while 1000 and false are compared as a
            // number and a boolean.
            EXPECT_EQ(console.Value(step.substr(0, at)), json::parse(step.substr(at + 4))) << step;
            return;
        }
        console.Value(step);
    }

    // Brings a fresh session to the first open question. A daily game begins with a notice and the
    // other modes with the tutorial, and either must be closed before an answer can be clicked. An
    // unknown mode name would start a classic game.
    void Start(const std::string& mode) {
        // No offer of a continue video unless a row asks for one.
        std::vector<std::string> steps = {"fake ads rewarded off", "tick 0.5"};
        if (mode == "daily") {
            steps.insert(steps.end(), {"click Canvas/Menu/Daily", "tick 0.5", "click Canvas/Game/DailyNotice/Close"});
        } else {
            steps.insert(steps.end(),
                         {"click Canvas/Menu/Play", "tick 0.5",
                          mode == "original" ? "click Canvas/Menu/Modes/Original" : "click Canvas/Menu/Modes/Classic",
                          "tick 0.5", "click Canvas/Game/Tutorial/Close"});
        }
        steps.push_back("tick 0.5");
        for (auto& s : steps) Step(s);
    }
};

TEST_P(BadlyTimedTap, BooksOnlyWhatTheRulesAllow) {
    const Row& row = GetParam();
    ASSERT_TRUE(console.started());
    // An empty mode text leaves the session in the menu, for the row that tests the menu's own
    // controls.
    if (*row.mode) Start(row.mode);
    for (int i = 0; i < row.rightFirst; ++i) {
        Step("right");
        // Long enough for the verdict to pass and the ladder to come up, where Continue leads to
        // the next question.
        Step("tick 6");
        Step("click Canvas/Ladder/Continue");
        Step("tick 0.5");
    }
    for (auto& step : row.steps) {
        Step(step);
        // A fatal failure inside Step leaves only that function. Without this check the remaining
        // steps would run on a game in the wrong state and bury the first error.
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, BadlyTimedTap, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
