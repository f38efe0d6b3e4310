// The two-player match over the real Game scene, one device at a time against the scripted
// room: what it shows, which state it is in and which bytes it sends after each event.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "menu/MenuUI.h"
#include "online/LeaderboardsGP.h"
#include "online/MultiplayerListener.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Application.h"
#include "platform/engine/EnginePaths.h"
#include "platform/engine/UI.h"
#include "platform/engine/World.h"
#include "platform/gameservices/GameServicesFake.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/PlayerPrefs.h"
#include "quiz/GameLogic.h"
#include "quiz/QuestionsHolder.h"
#include "support/TestWorld.h"

namespace {
using States = LeaderboardsGP::States;

// Endings of the answer buttons' names in the scene path.
const char* kLetters[] = {"A", "B", "C", "D"};

// One question per rung, ids 100 + rung; the right answer's text starts with "right".
QuestJson OnePerRung() {
    // Fifteen questions, ids 101 to 115, one for each difficulty. With a single choice per rung
    // the master's pick is known beforehand, so tests can expect 101 first and 102 after it.
    QuestJson db;
    for (int d = 1; d <= 15; ++d) {
        Quest q;
        q.id = 100 + d;
        q.Question = "question " + std::to_string(q.id);
        q.Answer1 = "a" + std::to_string(q.id);
        q.Answer2 = "right " + std::to_string(q.id);
        q.Answer3 = "c" + std::to_string(q.id);
        q.Answer4 = "d" + std::to_string(q.id);
        q.difficulty = d;
        // Counted from 1, so 2 means Answer2, the one whose text starts with "right".
        q.correctAnswer = 2;
        q.percent = "40";
        db.questions.push_back(q);
    }
    return db;
}

// A 32-bit payload as it travels, least significant byte first.
std::string Le32(uint32_t v) {
    // For example 17000 is 0x4268 and travels as "68420000".
    return RoomTrace::Hex({static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                           static_cast<uint8_t>(v >> 24)});
}
// The second byte of a message is its type as an ASCII letter, here 0x52 for R, a drawn number.
// R(9000) is "015228230000".
std::string R(int n) { return "0152" + Le32(static_cast<uint32_t>(n)); }
// 0x51 is the letter Q, a question id: Q(101) is "015165000000".
std::string Q(int id) { return "0151" + Le32(static_cast<uint32_t>(id)); }

// Members are public because the step tables and RunSteps, which are not members, reach them
// through a reference to the fixture.
class MatchFlowTest : public ::testing::Test {
public:
    void SetUp() override {
        // Paths, preferences and the signed-in service all have to be in place before the scene
        // loads, since its components already run in the two frames after that.
        Application::Configure("", EnginePaths::DefaultStreamingAssets());
        PlayerPrefs::SetString("language", "EN");
        PlayerPrefs::SetInt("dontShowRate", 1);
        PlayerPrefs::SetInt("tutorialShown", 1);
        EncryptedPrefs::SetString("rewardTime", "2099-01-01T00:00:00");
        gs = &GameServicesFake::Install();
        gs->SetSignedIn(true);
        gs->SetLocalUserId("me");
        ASSERT_TRUE(tw->LoadScene("Game"));
        tw.Frames(2);
        lb = LeaderboardsGP::_instance;
        logic = tw->FindObjectOfType<GameLogic>(true);
        auto* bank = tw->FindObjectOfType<QuestionsHolder>(true);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // null pointer.
        ASSERT_TRUE(lb && logic && bank);
        bank->questions = OnePerRung();
        // The per-difficulty lists are emptied together with the swap, so no question of the
        // scene's own bank can still be picked from them.
        bank->questionsForDiff.clear();
        // Called for its side effect: lines written during start-up count as seen.
        Status();
    }
    void TearDown() override { GameServices::Install(nullptr); }

    // Into a room with these players (ids; "me" is this device), listed in this order.
    void Join(const std::vector<std::string>& ids) {
        // The order matters: the search starts first, the participants are set next, and the
        // connection is announced last, when the list can be read. The position of an id is its
        // slot, so {"opp", "me"} puts the opponent in slot 0.
        lb->CreateQuickGame();
        std::vector<RoomParticipant> people;
        people.reserve(ids.size());
        for (const auto& id : ids) people.push_back({id, "Name " + id});
        gs->SetParticipants(people);
        gs->RoomConnected(true);
    }
    void From(const std::string& sender, const std::string& hex) {
        std::vector<uint8_t> bytes;
        // A malformed string fails here and nothing is delivered.
        ASSERT_TRUE(RoomTrace::ParseHex(hex, bytes)) << hex;
        gs->MessageFrom(sender, bytes);
    }
    // The bytes sent since the last look, in hex.
    std::vector<std::string> Sent() {
        std::vector<std::string> out;
        // Taking empties the trace, so each call returns only what was sent since the previous
        // one.
        for (const auto& m : gs->roomTrace().TakeSent()) out.push_back(m["bytes"].get<std::string>());
        return out;
    }
    // The status lines added since the last look.
    std::vector<std::string> Status() {
        auto* menu = tw->FindObjectOfType<MenuUI>(true);
        std::string text = menu && menu->MenuDebugText ? menu->MenuDebugText->text : "";
        std::vector<std::string> lines;
        size_t at = 0;
        // Splits at line breaks and keeps empty pieces: "\nA\nB" gives an empty line, "A" and "B".
        // After the last piece, at is one past the length, which ends the loop.
        while (at <= text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        // A new search starts the text anew, so it can hold fewer lines than were seen before. The
        // min keeps the start iterator inside the vector; with 5 seen and 3 present the result is
        // empty.
        std::vector<std::string> fresh(lines.begin() + std::min(seenLines_, lines.size()), lines.end());
        // Follows the text down as well as up, so counting goes on correctly after it was
        // restarted.
        seenLines_ = lines.size();
        return fresh;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::string TextOf(const std::string& path) {
        auto* o = tw->Find(path);
        auto* t = o ? o->GetComponent<Text>() : nullptr;
        // The path goes into the result so that a failed comparison names the object that was not
        // found.
        return t ? t->text : "<no text " + path + ">";
    }
    bool Active(const std::string& path) {
        auto* o = tw->Find(path);
        // An object counts as active only if its parents are active too; a missing one counts as
        // inactive.
        return o && o->activeInHierarchy();
    }
    std::string Question() { return TextOf("Canvas/Game/Quest/Question/Text"); }
    // Taps an answer once the question has slid in.
    void Answer(bool right) {
        tw.Seconds(0.5);
        for (auto* l : kLetters) {
            std::string path = "Canvas/Game/Quest/Answer" + std::string(l);
            // The rfind from position 0 is a prefix test. Buttons are picked by their text, not by
            // a fixed letter: Answer(true) takes the one starting with "right", Answer(false) the
            // first that does not.
            if ((TextOf(path + "/Text").rfind("right", 0) == 0) == right) {
                std::string reason;
                // The click goes through the event system, which can refuse it and then gives the
                // reason.
                ASSERT_TRUE(tw->events().ClickObject(tw->Find(path), &reason)) << reason;
                return;
            }
        }
        FAIL() << "no answer button";
    }
    Image* StatusIcon(int slot) { return lb->statusImage[static_cast<size_t>(slot)]; }
    bool StatusShown(int slot) { return lb->statusImageObj[static_cast<size_t>(slot)]->activeInHierarchy(); }
    std::vector<std::string> WinnerTriggers() { return lb->winnerAnimator->TakeReceivedTriggers(); }

    // This device as the master of a two-player room at question 1 (drew 17000 against 9000).
    void StartAsMaster() {
        Join({"me", "opp"});
        // The number must be scripted before the opponent's ready message, because this device
        // draws as soon as everyone is ready.
        tw->random.Script(17000);
        From("opp", "0153");
        From("opp", R(9000));
        ASSERT_EQ(lb->state, States::Answering);
        // Emptying both records lets a test compare only what its own actions cause.
        Sent();
        Status();
    }
    // This device following the other's master at question 1.
    void StartAsFollower() {
        // Mirror image of StartAsMaster: the opponent has slot 0 and the higher number. A follower
        // picks no question itself, so it reaches Answering only once Q(101) has come in.
        Join({"opp", "me"});
        tw->random.Script(9000);
        From("opp", "0153");
        From("opp", R(17000));
        From("opp", Q(101));
        ASSERT_EQ(lb->state, States::Answering);
        Sent();
        Status();
    }

    TestWorld tw;
    GameServicesFake* gs = nullptr;
    LeaderboardsGP* lb = nullptr;
    GameLogic* logic = nullptr;
    // How many lines of the status text Status has already returned.
    size_t seenLines_ = 0;
};

// One line of the two-device table, as seen on one device.
struct Step {
    const char* what;
    std::function<void(MatchFlowTest&)> act;
    States state;
    // The exact messages in order; an empty list means that the step must send nothing.
    std::vector<std::string> sent;
    std::string statusLine;  // one of the lines the step adds; empty for none to check
};

// Does one action after another and compares state, bytes and status line. The checks are not
// fatal, so a wrong step is named and the rest of the table still runs.
void RunSteps(MatchFlowTest& t, const std::vector<Step>& steps, const std::function<std::vector<std::string>()>& sent,
              const std::function<std::vector<std::string>()>& status, const LeaderboardsGP& lb) {
    for (const Step& s : steps) {
        s.act(t);
        EXPECT_EQ(lb.state, s.state) << s.what;
        EXPECT_EQ(sent(), s.sent) << s.what;
        // Read even when there is no line to check, so that these lines do not turn up in the next
        // step.
        auto lines = status();
        if (!s.statusLine.empty()) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), s.statusLine), lines.end())
                << s.what << ": no line \"" << s.statusLine << "\"";
        }
    }
}

// Suspense of the first rungs, then the verdict's pause and the progress display's.
constexpr double kSuspense = 0.65;
// The waits follow one another: 0.65 until the verdict goes out, then 2.05 and 2.1, so the next
// question comes 4.8 seconds after the check starts.
constexpr double kVerdict = 2.05;
constexpr double kProgress = 2.1;

TEST_F(MatchFlowTest, TheMasterDevicePlaysTheTwoPlayerTableStepByStep) {
    // Type bytes in this table: 53 ready, 52 drawn number, 51 question, 41 answered, 54 check the
    // answers, 43 verdict. This device draws 17000 against 9000 and becomes master, so it is the
    // one that sends the question and, once both have answered, the check.
    const std::vector<Step> steps = {
        {"room connected",
         [](MatchFlowTest& t) {
             t.Join({"me", "opp"});
         },
         States::Ready,
         {"0153"},
         "We are connected to the room! I would probably start our game now."},
        {"the other is ready",
         [](MatchFlowTest& t) {
             // Scripted ahead of the message whose handling draws the number.
             t.tw->random.Script(17000);
             t.From("opp", "0153");
         },
         States::WaitingForMaster,
         {R(17000)},
         "Received ready message. Sender: opp"},
        {"the other's number",
         [](MatchFlowTest& t) { t.From("opp", R(9000)); },
         States::Answering,
         {Q(101)},
         "You are the master!"},
        {"the player locks in", [](MatchFlowTest& t) { t.Answer(true); }, States::WaitingForAllToAnswer, {"0141"}, ""},
        {"the other answered",
         [](MatchFlowTest& t) { t.From("opp", "0141"); },
         States::CheckingAnswer,
         {"0154"},
         "StartTickToCheckAnswers"},
        {"own verdict",
         [](MatchFlowTest& t) { t.tw.Seconds(kSuspense); },
         States::WaitingForNewQuestion,
         {"014301"},
         ""},
        {"the other's verdict",
         [](MatchFlowTest& t) { t.From("opp", "014301"); },
         States::WaitingForNewQuestion,
         {},
         "Received answer check: True Sender: opp"},
        {"after the progress display",
         [](MatchFlowTest& t) { t.tw.Seconds(kVerdict + kProgress); },
         States::Answering,
         {Q(102)},
         "Choose question? You are master: True"},
    };
    RunSteps(
        *this, steps, [this] { return Sent(); }, [this] { return Status(); }, *lb);
    // The last step sent Q(102); the master's own screen has to show the same question.
    EXPECT_EQ(Question(), "question 102");
    // The other's right icon went with the new question.
    EXPECT_FALSE(StatusShown(1));
}

TEST_F(MatchFlowTest, TheOtherDeviceFollowsTheTwoPlayerTableStepByStep) {
    // The same round from the other side. This device never sends 51 or 54: it answers the
    // master's question with 5a, and although both players have answered it stays in
    // WaitingForAllToAnswer until 54 arrives.
    const std::vector<Step> steps = {
        {"room connected",
         [](MatchFlowTest& t) {
             // The opponent is listed first, so its icons are in slot 0.
             t.Join({"opp", "me"});
         },
         States::Ready,
         {"0153"},
         ""},
        {"the master is ready",
         [](MatchFlowTest& t) {
             t.tw->random.Script(9000);
             t.From("opp", "0153");
         },
         States::WaitingForMaster,
         {R(9000)},
         ""},
        {"the master's number",
         [](MatchFlowTest& t) { t.From("opp", R(17000)); },
         States::WaitingForNewQuestion,
         {},
         "Checking random numbers..."},
        {"the master's question",
         [](MatchFlowTest& t) { t.From("opp", Q(101)); },
         States::Answering,
         {"015a"},
         "Received questNo: 101 Sender: opp"},
        {"the player locks in", [](MatchFlowTest& t) { t.Answer(true); }, States::WaitingForAllToAnswer, {"0141"}, ""},
        {"the master answered",
         [](MatchFlowTest& t) { t.From("opp", "0141"); },
         States::WaitingForAllToAnswer,
         {},
         "Received answered Sender: opp"},
        {"check answers",
         [](MatchFlowTest& t) { t.From("opp", "0154"); },
         States::CheckingAnswer,
         {},
         "StartTickToCheckAnswers"},
        {"own verdict",
         [](MatchFlowTest& t) { t.tw.Seconds(kSuspense); },
         States::WaitingForNewQuestion,
         {"014301"},
         ""},
        {"the master's verdict",
         [](MatchFlowTest& t) { t.From("opp", "014301"); },
         States::WaitingForNewQuestion,
         {},
         ""},
        {"after the progress display",
         [](MatchFlowTest& t) { t.tw.Seconds(kVerdict + kProgress); },
         States::WaitingForNewQuestion,
         {},
         "Choose question? You are master: False"},
    };
    RunSteps(
        *this, steps, [this] { return Sent(); }, [this] { return Status(); }, *lb);
    // After the progress display the round is cleared: no master is remembered and the answer
    // count is back at 0 while the next question is awaited.
    EXPECT_FALSE(lb->masterOfTheGame);
    EXPECT_TRUE(lb->masterId.empty());
    EXPECT_EQ(lb->answeredPlayers, 0);
    // The master's slot shows its right answer until the next question.
    EXPECT_TRUE(StatusShown(0));
    EXPECT_EQ(StatusIcon(0)->sprite, lb->rightSprite);
}

TEST_F(MatchFlowTest, TheMatchScreenFillsFourSlotsAndCountsEveryPlayer) {
    // Five players for four slots: this device is second, so Player2 carries the outline, and "e"
    // gets no slot.
    Join({"a", "me", "c", "d", "e"});
    for (int i = 0; i < 4; ++i) {
        const std::string slot = "Canvas/PlayersZone/Player" + std::to_string(i + 1);
        EXPECT_TRUE(Active(slot)) << slot;
        EXPECT_EQ(Active(slot + "/Outline"), i == 1) << slot;
        EXPECT_FALSE(Active(slot + "/Status")) << slot;
    }
    EXPECT_EQ(TextOf("Canvas/PlayersZone/Player4/Nick"), "Name d");
    EXPECT_TRUE(Active("Canvas/PlayersZone"));
    Sent();
    // The fifth player has no slot but is waited for.
    for (const char* id : {"a", "c", "d"}) From(id, "0153");
    // Three of the four others are ready, so no number has been drawn yet; the message from "e" is
    // what completes the set.
    EXPECT_EQ(lb->state, States::Ready);
    tw->random.Script(100);
    From("e", "0153");
    EXPECT_EQ(lb->state, States::WaitingForMaster);
    EXPECT_EQ(Sent(), std::vector<std::string>{R(100)});
    // Messages of the slotless player change no slot.
    From("e", "0141");
    // Looking for a slot for "e" finds none, and its answer must not land on someone else's.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(StatusShown(i));
}

TEST_F(MatchFlowTest, TheSameHighestNumberIsDrawnAgainUntilOneDeviceIsMaster) {
    Join({"me", "opp"});
    Sent();
    // Two draws are queued. The first, 500, ties with the opponent's 500, so 800 is drawn and sent
    // without any further prompt. It beats 300, and this device becomes master and sends the
    // question.
    tw->random.Script(500);
    tw->random.Script(800);
    From("opp", "0153");
    EXPECT_EQ(Sent(), std::vector<std::string>{R(500)});
    From("opp", R(500));
    EXPECT_FALSE(lb->masterOfTheGame);
    EXPECT_EQ(lb->state, States::WaitingForMaster);
    EXPECT_EQ(Sent(), std::vector<std::string>{R(800)});
    From("opp", R(300));
    EXPECT_TRUE(lb->masterOfTheGame);
    EXPECT_EQ(Sent(), std::vector<std::string>{Q(101)});

    // The other side of a tie: a lower second draw follows.
    Join({"opp", "me"});
    // Now the redraw is the lower one: 500 ties with 500, then 300 loses to 800, and this device
    // waits for a question instead of sending one.
    tw->random.Script(500);
    tw->random.Script(300);
    From("opp", "0153");
    From("opp", R(500));
    From("opp", R(800));
    EXPECT_FALSE(lb->masterOfTheGame);
    EXPECT_EQ(lb->state, States::WaitingForNewQuestion);
    // Starts with the ready message, because nothing was taken from the trace since this Join.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0153", R(500), R(300)}));
}

TEST_F(MatchFlowTest, WhenTheMasterLeavesTheOtherBecomesMasterAndChecksOnItsOwnAnswer) {
    StartAsFollower();
    // Scripted before the departure, which makes the remaining device draw again at once.
    tw->random.Script(42);
    gs->PeersLeft({"opp"});
    auto lines = Status();
    EXPECT_TRUE(Has(lines, "Player opp has left.")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "NO master!!!"));
    // Nobody is left to send a number, so the own 42 decides immediately. The question on screen
    // goes on, which is why the state stays Answering and no new question is sent.
    EXPECT_EQ(Sent(), std::vector<std::string>{R(42)});
    EXPECT_TRUE(lb->masterOfTheGame);
    EXPECT_EQ(lb->state, States::Answering);
    // The opponent was listed first and keeps slot 0, now with the exit icon and a grey avatar.
    EXPECT_EQ(StatusIcon(0)->sprite, lb->exitSprite);
    EXPECT_EQ(lb->playerAvatar[0]->color, (Color{0.5f, 0.5f, 0.5f, 1}));

    Answer(true);
    // The only player left is also the master, so its own answer completes the round and the check
    // follows at once.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0141", "0154"}));
    EXPECT_EQ(lb->state, States::CheckingAnswer);
}

TEST_F(MatchFlowTest, AnOpponentWhoAnsweredAndLeftDoesNotStartTheMastersCheck) {
    StartAsMaster();
    // The opponent's answer is counted before it leaves. Set against the one player still there,
    // that count would look complete, yet the check must wait for this device's own answer.
    From("opp", "0141");
    gs->PeersLeft({"opp"});
    EXPECT_EQ(lb->state, States::Answering);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Question(), "question 101");

    Answer(true);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0141", "0154"}));
    EXPECT_EQ(lb->state, States::CheckingAnswer);

    // Right, alone: the next rung opens the last player's window instead of a question.
    tw.Seconds(kSuspense + kVerdict + kProgress);
    // Only the verdict has gone out. The question for the next rung is held back until the winner
    // window is dismissed.
    EXPECT_EQ(Sent(), std::vector<std::string>{"014301"});
    EXPECT_TRUE(Has(Status(), "Only one player left!"));
    EXPECT_EQ(WinnerTriggers(), std::vector<std::string>{"Show"});
    // Continuing alone picks the next question, and it is sent even though no opponent remains.
    lb->ContinueAfterWin();
    EXPECT_EQ(Sent(), std::vector<std::string>{Q(102)});
    EXPECT_EQ(Question(), "question 102");
}

TEST_F(MatchFlowTest, AQuestionThatComesBeforeThisDeviceIsDoneWaitsItsTurn) {
    StartAsFollower();
    Answer(true);
    From("opp", "0141");
    From("opp", "0154");
    // Stops right after the own verdict, with the pause and the progress display still to come.
    tw.Seconds(kSuspense);
    // The master went on faster: its next question arrives during this device's verdict.
    From("opp", Q(102));
    EXPECT_EQ(Question(), "question 101");
    // There is no 5a yet: the early question is acknowledged when it is shown, not when it
    // arrives.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0141", "014301"}));
    tw.Seconds(kVerdict);
    EXPECT_EQ(Question(), "question 101");
    EXPECT_TRUE(Sent().empty());
    // The kept question appears only after the second wait, and the acknowledgement goes out with
    // it.
    tw.Seconds(kProgress);
    EXPECT_EQ(Question(), "question 102");
    EXPECT_EQ(lb->state, States::Answering);
    EXPECT_EQ(Sent(), std::vector<std::string>{"015a"});
}

TEST_F(MatchFlowTest, AQuestionMissingFromThisBankIsReplacedByOneOfTheSameRung) {
    Join({"opp", "me"});
    tw->random.Script(9000);
    From("opp", "0153");
    From("opp", R(17000));
    // The bank holds ids 101 to 115, so 9999 is unknown. The match is on rung 1, whose only
    // question is 101. The device still acknowledges with 5a, so the master sees no difference.
    From("opp", Q(9999));
    EXPECT_EQ(Question(), "question 101");
    EXPECT_EQ(lb->state, States::Answering);
    EXPECT_TRUE(Has(Status(), "Question 9999 is not in this bank: showing one of rung 1"));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0153", R(9000), "015a"}));
}

TEST_F(MatchFlowTest, DeparturesInTheReadyPhaseAndRepeatedOnesChangeNothing) {
    Join({"me", "opp"});
    Sent();
    // The draw has not begun, so the departure is only reported as trouble: no exit icon, no new
    // state and no message.
    gs->PeersLeft({"opp"});
    auto lines = Status();
    EXPECT_TRUE(Has(lines, "Some troubles happened!"));
    EXPECT_FALSE(Has(lines, "Player opp has left."));
    EXPECT_EQ(lb->state, States::Ready);
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(StatusShown(1));

    // Joins a second room in the same scene, this time past the ready phase, where a departure
    // does count.
    StartAsFollower();
    tw->random.Script(7);
    gs->PeersLeft({"opp"});
    EXPECT_EQ(Sent(), std::vector<std::string>{R(7)});
    Status();
    // The same departure again. The player is already marked as gone, so there is no second search
    // for a master and no new draw.
    gs->PeersLeft({"opp"});
    lines = Status();
    EXPECT_TRUE(Has(lines, "Player opp ALREADY left."));
    EXPECT_FALSE(Has(lines, "NO master!!!"));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(MatchFlowTest, ComingBackFromBeingPutAwayLeavesTheMatchAndEndsTheGame) {
    StartAsMaster();
    // A window restored from maximised was never put away.
    tw->SetPaused(false);
    EXPECT_FALSE(Has(Status(), "Here we are leaving after app pause status == false."));
    // Leaving takes both steps, being paused and then resumed; the lone resume above did nothing.
    tw->SetPaused(true);
    tw->SetPaused(false);
    EXPECT_TRUE(Has(Status(), "Here we are leaving after app pause status == false."));
    auto calls = gs->TakeCalls();
    // The record also holds the calls made when the match started, so the whole list is searched.
    // The nested braces build an object with the single key "op".
    EXPECT_NE(std::find(calls.begin(), calls.end(), nlohmann::json{{"op", "LeaveRoom"}}), calls.end());
    EXPECT_EQ(lb->state, States::NotConnected);
    // The end window is not up at once, so a second passes before it is checked.
    tw.Seconds(1);
    EXPECT_TRUE(Active("Canvas/EndWindow"));
}

TEST_F(MatchFlowTest, AFailedConnectionShowsTheErrorAndRetrySearchesAgain) {
    lb->CreateQuickGame();
    EXPECT_EQ(lb->connectingAnimator->TakeReceivedTriggers(), std::vector<std::string>{"Show"});
    EXPECT_TRUE(Active("Canvas/Connecting/searchingOpponentsLabel"));
    EXPECT_FALSE(Active("Canvas/Connecting/Retry"));
    // Drops the call that created the game, so that LeaveRoom stands alone in the comparison
    // below.
    gs->TakeCalls();
    gs->RoomConnected(false);
    EXPECT_TRUE(Has(Status(), "Uh-oh. Encountered some error connecting to the room."));
    EXPECT_FALSE(Active("Canvas/Connecting/searchingOpponentsLabel"));
    EXPECT_TRUE(Active("Canvas/Connecting/connectionErrorLabel"));
    EXPECT_FALSE(Active("Canvas/Connecting/Cancel"));
    EXPECT_TRUE(Active("Canvas/Connecting/Retry"));
    // The failed room is left at once, before the player chooses to retry.
    EXPECT_EQ(gs->TakeCalls(), nlohmann::json::parse(R"([{"op":"LeaveRoom"}])"));

    tw.Seconds(0.5);
    std::string reason;
    // Clicks the scene's own button, so its link to a new search is tested as well.
    ASSERT_TRUE(tw->events().ClickObject(tw->Find("Canvas/Connecting/Retry"), &reason)) << reason;
    EXPECT_EQ(gs->TakeCalls().back()["op"], "CreateQuickGame");
    EXPECT_TRUE(Active("Canvas/Connecting/searchingOpponentsLabel"));
    EXPECT_FALSE(Active("Canvas/Connecting/Retry"));
}

// Received bytes, in hex, with the lines they add and what they leave on the sender's slot.
TEST_F(MatchFlowTest, ReceivedBytesAreCheckedThenDispatched) {
    struct Case {
        std::string hex;
        // Compared as a whole list, so an extra line fails as much as a missing one.
        std::vector<std::string> lines;  // after "We have received …"
        // Null when the message leaves nothing to look at.
        std::function<void(MatchFlowTest&)> check;
    };
    // The cases share one match, so a later one meets what the earlier ones left. Verdict byte 05
    // counts as right just as 01 does, and 00 as wrong. A question with three of its four payload
    // bytes gets no further than its type line. The first byte is not compared: 09 is handled like
    // 01. An unknown type is only logged, and a single byte has no type to log.
    const std::vector<Case> cases = {
        {"014305",
         {"Message type = C", "Received answer check: True Sender: opp"},
         [](MatchFlowTest& t) { EXPECT_EQ(t.StatusIcon(0)->sprite, t.lb->rightSprite); }},
        {"014300",
         {"Message type = C", "Received answer check: False Sender: opp"},
         [](MatchFlowTest& t) { EXPECT_EQ(t.StatusIcon(0)->sprite, t.lb->wrongSprite); }},
        {"0151" + Le32(42).substr(0, 6),
         {"Message type = Q"},
         [](MatchFlowTest& t) { EXPECT_EQ(t.Question(), "question 101"); }},
        {"0941",
         {"Message type = A", "Received answered Sender: opp"},
         [](MatchFlowTest& t) { EXPECT_EQ(t.StatusIcon(0)->sprite, t.lb->answeredSprite); }},
        {"0158", {"Message type = X"}, nullptr},
        {"01", {}, nullptr},
        {"014c02000000",
         {"Message type = L", "Received lifelineNo: 2 Sender: opp"},
         [](MatchFlowTest& t) {
             // Lifeline 2 has its own picture, and the sender's slot plays its animation.
             EXPECT_EQ(t.lb->lifelineImage[0]->sprite, t.lb->zalSprite);
             EXPECT_EQ(t.lb->playerAnimator[0]->TakeReceivedTriggers(), std::vector<std::string>{"Jack"});
         }},
        {"014c05000000",
         {"Message type = L", "Received lifelineNo: 5 Sender: opp"},
         [](MatchFlowTest& t) {
             // No picture belongs to 5, so the one left by the previous case is removed, while the
             // animation still plays.
             EXPECT_EQ(t.lb->lifelineImage[0]->sprite, nullptr);
             EXPECT_EQ(t.lb->playerAnimator[0]->TakeReceivedTriggers(), std::vector<std::string>{"Jack"});
         }},
        {"014d",
         {"Message type = M", "Received master: opp Sender: opp"},
         [](MatchFlowTest& t) { EXPECT_EQ(t.lb->masterId, "opp"); }},
    };
    // As a follower this device has the opponent in slot 0, the slot the checks look at, and
    // starts with both records empty.
    StartAsFollower();
    for (const Case& c : cases) {
        From("opp", c.hex);
        // This line comes first for every message, even one too short to have a type.
        std::vector<std::string> expected = {"We have received some gameplay messages from participant ID:opp"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(Status(), expected) << c.hex;
        // None of these messages calls for a reply.
        EXPECT_TRUE(Sent().empty()) << c.hex;
        if (c.check) c.check(*this);
    }
}

}  // namespace
