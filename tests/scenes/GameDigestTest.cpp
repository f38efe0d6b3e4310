// One seeded session of the whole game through vantaro-headless: a classic game that spends
// every lifeline and is lost, then a daily challenge left with the money. Its steps, its log,
// its sounds and its stored values are hashed and compared with the pinned digest in
// tests/fixtures/digest/whole-game.txt, so any change of behaviour shows here first.
//
// After an intended change, re-pin with
//   VANTARO_REPIN=1 build/release/tests/vantaro_tests --gtest_filter='GameDigest.*'
// Every run writes the digested text to <build>/digest/whole-game.txt; keep the one of the
// commit before and diff the two to see what changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Time.h"
#include "platform/prefs/DateTexts.h"
#include "support/ConsoleSession.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const char* kPinFile = VANTARO_SOURCE_DIR "/tests/fixtures/digest/whole-game.txt";
const char* kTextFile = VANTARO_BUILD_DIR "/digest/whole-game.txt";

// 64-bit FNV-1a: the same in every build and on every machine.
std::string Hash(const std::string& text) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

size_t Lines(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// Every key the game stores, read from both stores: a key that moves from one store to the
// other, or a new value, changes the digest. A key the list lacks is not seen; the console
// has no command that lists the stores.
const char* kStoredKeys[] = {
    // settings and prompts
    "language", "sound", "animation", "insurance", "progressAnimation", "timeMode", "skin", "tutorialShown",
    "launchDay", "usesTillShow", "significantEventsTillShow", "dontShowRate", "remindToShowRate", "remindInDays",
    "daysTillShow", "onesignalnew", "acceptedGDRP",
    // skins owned
    "showSkin", "blackSkin", "greenSkin", "pinkSkin", "blueSkin", "goldSkin",
    // statistics
    "firstQuest", "questAnswered", "rightQuestAnswered", "wrongQuestAnswered", "answeredAllFifteen", "playedGames",
    "numberOfLoosedGames", "numberOfLoosedFirstQuestGames", "numberOfDailyChallengesPlayed",
    "numberOfDailyChallengesCompleted", "numberOfTimeBasedPlayed", "numberOfTimeBasedWon", "numberOfOriginalPlayed",
    "numberOfOriginalWon", "numberOfClassicPlayed", "numberOfClassicWon",
    // sealed totals and the daily bookkeeping
    "xp", "newHighscore", "newHighscoretime", "newHighscoreoriginal", "dailyHighscore", "newPlayerMoney", "dayNo",
    "rewardTime"};

// The session's record, in four parts hashed apart so a failure names the part that moved.
struct Record {
    std::string steps, log, audio, stored;

    std::string Text() const {
        return "## steps\n" + steps + "## log\n" + log + "## audio\n" + audio + "## stored\n" + stored;
    }
    std::map<std::string, std::string> Digest() const {
        auto entry = [](const std::string& part) { return std::to_string(Lines(part)) + " " + Hash(part); };
        return {{"steps", entry(steps)}, {"log", entry(log)}, {"audio", entry(audio)}, {"stored", entry(stored)}};
    }
};

// The session's start: a fixed seed, instant and zone.
const char* kNow = "2026-12-23T12:00:00Z";
const int kZoneMinutes = 60;

class Session {
public:
    Session()
        : console_({"--fast-kdf", "--seed", "20261223", "--now", kNow, "--tz-offset", std::to_string(kZoneMinutes),
                    "--lang", "EN", "--scene", "Game"}) {}

    bool started() const { return console_.started(); }

    // Runs a command that must succeed and records it with its answer.
    json Do(const std::string& command) {
        json answer = Send(command);
        record.steps += command + " -> " + Normal(answer.dump()) + "\n";
        EXPECT_TRUE(answer.contains("ok") && answer["ok"] == true) << command << ": " << answer.dump();
        return Value(answer);
    }
    // The log since the last look, one entry a line.
    void TakeLog(const std::string& when) {
        record.log += "# " + when + "\n";
        for (auto& e : Value(Send("log"))) record.log += Field(e, "level") + " " + Normal(Field(e, "text")) + "\n";
    }
    // The sounds since the last look, one event a line.
    void TakeAudio(const std::string& when) {
        record.audio += "# " + when + "\n";
        for (auto& e : Value(Send("audio")))
            record.audio += Field(e, "source") + " " + Field(e, "operation") + " " + Field(e, "clip") +
                            (e.contains("loop") && e["loop"] == true ? " loop" : "") + "\n";
    }
    void TakeStored() {
        std::vector<std::string> keys(std::begin(kStoredKeys), std::end(kStoredKeys));
        // Keys named after the day: the daily attempts and the once-a-day reminders.
        std::optional<UtcTime> start = ParseIsoUtc(kNow);
        ASSERT_TRUE(start);
        keys.push_back(DateTexts::DayString(*start) + "attempts");
        std::string localDate = DateTexts::LocalDateText(*start + std::chrono::minutes(kZoneMinutes));
        for (const char* suffix : {"bonusPush", "dailyPush", "7dayPush"}) keys.push_back(localDate + suffix);
        // How often each question asked has been shown.
        for (int id : asked_) keys.push_back("quest" + std::to_string(id));
        for (auto& key : keys)
            record.stored += key + " plain=" + Value(Send("pref \"" + key + "\"")).dump() +
                             " sealed=" + Value(Send("epref \"" + key + "\"")).dump() + "\n";
    }

    // The button of the right answer of the question on screen, or one of the wrong ones.
    std::string Answer(bool right) {
        json v = Value(Send("get GameLogic.correctAnswer"));
        int n = v.is_number_integer() ? v.get<int>() : 0;
        EXPECT_TRUE(n >= 1 && n <= 4) << v.dump();
        json id = Value(Send("get GameLogic.curQuestId"));
        if (id.is_number_integer()) asked_.insert(id.get<int>());
        int pick = right ? n - 1 : n % 4;
        return "Canvas/Game/Quest/Answer" + std::string(1, char('A' + pick));
    }

    Record record;

private:
    static json Value(const json& answer) { return answer.contains("value") ? answer["value"] : json(); }
    // A text field of a log or audio entry; anything else is shown as JSON.
    static std::string Field(const json& entry, const char* name) {
        if (!entry.is_object() || !entry.contains(name)) return "?";
        const json& v = entry[name];
        return v.is_string() ? v.get<std::string>() : v.dump();
    }
    json Send(const std::string& command) {
        std::string line = console_.AskLine(command);
        json answer = json::parse(line, nullptr, false);
        if (answer.is_discarded() || !answer.is_object()) {
            ADD_FAILURE() << command << ": no answer from the console (" << line << ")";
            return json::object();
        }
        return answer;
    }
    // Paths of this machine never reach the digest.
    std::string Normal(std::string s) const {
        ReplaceAll(s, console_.DataDir(), "<data>");
        ReplaceAll(s, VANTARO_BUILD_DIR, "<build>");
        ReplaceAll(s, VANTARO_SOURCE_DIR, "<source>");
        return s;
    }

    ConsoleSession console_;
    std::set<int> asked_;  // ids of the questions shown
};

std::map<std::string, std::string> ReadPin() {
    std::map<std::string, std::string> pin;
    std::ifstream in(kPinFile);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t space = line.find(' ');
        if (space != std::string::npos) pin[line.substr(0, space)] = line.substr(space + 1);
    }
    return pin;
}

bool WritePin(const std::map<std::string, std::string>& digest) {
    std::error_code error;
    fs::create_directories(fs::path(kPinFile).parent_path(), error);
    std::ofstream out(kPinFile);
    out << "# The whole-game digest of tests/scenes/GameDigestTest.cpp: part, lines, hash. Re-pin with\n"
        << "#   VANTARO_REPIN=1 build/release/tests/vantaro_tests --gtest_filter='GameDigest.*'\n";
    for (auto& [part, value] : digest) out << part << " " << value << "\n";
    out.close();
    return bool(out);
}

void PlaySession(Session& s) {
    // Low questions: 0.6 s of suspense, then the verdict.
    auto answer = [&](bool right) {
        s.Do("click " + s.Answer(right));
        s.Do("tick 2.7");
    };
    // The prize's count-up is waited for and read once; after that the ladder is left at once,
    // which keeps the session short under the sanitizers.
    bool countUpSeen = false;
    auto continueFromLadder = [&] {
        if (!countUpSeen) {
            s.Do("tick 1.7");
            s.Do("text Canvas/Ladder/MoneyRect/Prize");
            countUpSeen = true;
        }
        s.Do("click Canvas/Ladder/Continue");
        s.Do("tick 0.5");
    };

    s.Do("tick 0.5");
    s.TakeLog("start");
    s.TakeAudio("start");

    // A classic game: the three lifelines on the first question, the second chance on the
    // second, then a wrong answer on the fourth.
    s.Do("click Canvas/Menu/Play");
    s.Do("tick 0.5");
    s.Do("click Canvas/Menu/Modes/Classic");
    s.Do("tick 0.5");
    s.Do("active Canvas/Game/Tutorial");
    s.Do("click Canvas/Game/Tutorial/Close");
    s.Do("tick 0.5");
    s.Do("text Canvas/Game/Status/Counter");
    s.Do("click Canvas/Game/Lifelines/Fifty");
    s.Do("tick 0.5");
    for (const char* l : {"A", "B", "C", "D"}) s.Do(std::string("interactable Canvas/Game/Quest/Answer") + l);
    s.Do("click Canvas/Game/Lifelines/Zal");
    s.Do("tick 3");
    for (const char* l : {"A", "B", "C", "D"}) s.Do(std::string("text Canvas/Game/Quest/Answer") + l + "/Percent/Text");
    s.Do("click Canvas/Zal/Ok");
    s.Do("tick 0.5");
    s.Do("click Canvas/Game/Lifelines/Call");
    s.Do("tick 0.6");
    s.Do("text Canvas/Call/Answer");
    s.Do("click Canvas/Call/Ok");
    s.Do("tick 0.5");
    answer(true);
    continueFromLadder();
    s.Do("click Canvas/Game/Lifelines/Chance");
    s.Do("click " + s.Answer(false));
    s.Do("tick 0.7");
    answer(true);
    continueFromLadder();
    answer(true);
    continueFromLadder();
    s.Do("text Canvas/Game/Status/Counter");
    answer(false);
    s.Do("click Canvas/Game/EndControls/EndGame");
    s.Do("tick 1");
    s.Do("text Canvas/EndWindow/WinText");
    s.TakeLog("classic game lost");
    s.TakeAudio("classic game lost");

    // The daily challenge: two right answers, then the money is taken during the third question.
    s.Do("click Canvas/EndWindow/Menu");
    s.Do("tick 1");
    s.Do("click Canvas/Menu/Daily");
    s.Do("tick 0.5");
    s.Do("click Canvas/Game/DailyNotice/Close");
    s.Do("tick 0.5");
    answer(true);
    continueFromLadder();
    answer(true);
    continueFromLadder();
    s.Do("text Canvas/Game/Status/Timer/Text");
    s.Do("click Canvas/Game/Top/MoneyButton");
    s.Do("tick 0.5");
    s.Do("text Canvas/TakeMoney/Text");
    s.Do("click Canvas/TakeMoney/Confirm");
    s.Do("tick 2.5");
    s.Do("text Canvas/EndWindow/WinText");
    s.Do("click Canvas/EndWindow/Menu");
    s.Do("tick 1");
    s.TakeLog("daily challenge taken");
    s.TakeAudio("daily challenge taken");
    s.TakeStored();
}

TEST(GameDigest, ASeededWholeGameHashesToThePinnedDigest) {
    Record record;
    {
        Session s;
        ASSERT_TRUE(s.started()) << VANTARO_HEADLESS_EXE;
        PlaySession(s);
        record = s.record;
    }

    fs::create_directories(fs::path(kTextFile).parent_path());
    std::ofstream(kTextFile) << record.Text();
    auto digest = record.Digest();
    if (std::getenv("VANTARO_REPIN")) {
        ASSERT_TRUE(WritePin(digest)) << kPinFile;
        std::printf("re-pinned %s\n", kPinFile);
        return;
    }
    auto pin = ReadPin();
    ASSERT_FALSE(pin.empty()) << "no pinned digest in " << kPinFile << "; pin it with VANTARO_REPIN=1";
    for (auto& [part, value] : digest)
        EXPECT_EQ(value, pin[part]) << "the " << part << " of the session changed; its text is in " << kTextFile
                                    << "; if the change is intended, re-pin with VANTARO_REPIN=1";
}

}  // namespace
