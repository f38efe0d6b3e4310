// A seeded random tapper: a few hundred games through the console, the controls of the menu
// and the game tapped at random moments, at a person's pace and faster, some seeds with two
// taps in one frame. After every step the stores and the round must agree with the rules: no
// game booked twice or beyond its ladder, the totals changed only by a booked prize or the
// daily reward, a daily attempt spent at every daily start, no game running behind the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/ConsoleSession.h"

namespace {

using nlohmann::json;

#if defined(__SANITIZE_ADDRESS__)
#define VANTARO_TAPPER_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTARO_TAPPER_UNDER_ASAN 1
#endif
#endif
#ifdef VANTARO_TAPPER_UNDER_ASAN
// The sanitizers slow the console's start and each of its answers many times over.
constexpr int kSeeds = 4, kGamesPerSeed = 4;
#else
constexpr int kSeeds = 8, kGamesPerSeed = 32;
#endif

// VANTARO_TAPPER_GAMES (a seed) and VANTARO_TAPPER_SEED (the first) run the tapper longer or
// elsewhere when hunting.
int FromEnvironment(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v ? std::max(1, std::atoi(v)) : fallback;
}

const int kStandard[] = {0,     500,   1000,   2000,   3000,   5000,   10000,   15000,
                         25000, 50000, 100000, 200000, 400000, 800000, 1500000, 3000000};
const int kOriginal[] = {0, 500, 1000, 2000, 5000, 10000, 20000, 50000, 75000, 150000, 250000, 500000, 1000000};

int Top(const std::string& mode) { return mode == "original" ? 12 : 15; }
int Prize(const std::string& mode, int passed) {
    if (passed < 0 || passed > Top(mode)) return -1;
    return mode == "original" ? kOriginal[passed] : kStandard[passed];
}
int Safe(const std::string& mode, int passed) {
    if (mode == "original") return passed >= 12 ? 1000000 : passed >= 8 ? 75000 : passed >= 3 ? 2000 : 0;
    return passed >= 15 ? 3000000 : passed >= 10 ? 100000 : passed >= 5 ? 5000 : 0;
}

const char* kTotals[] = {"newHighscore", "newPlayerMoney", "newHighscoreoriginal", "newHighscoretime",
                         "dailyHighscore"};
constexpr int kBank = 0, kWallet = 1, kOriginalTotal = 2, kTimeTotal = 3, kDaily = 4;

// Controls the tapper may tap; the answers come on top, with a greater weight.
const char* kControls[] = {
    "Canvas/Menu/Play",
    "Canvas/Menu/Modes/Classic",
    "Canvas/Menu/Modes/Original",
    "Canvas/Menu/Modes/Time",
    "Canvas/Menu/Modes/Close",
    "Canvas/Menu/Daily",
    "Canvas/Menu/NoAttempts/Close",
    "Canvas/Menu/DailyReward/Take",
    "Canvas/Menu/RateUs/Later",
    "Canvas/Game/Tutorial/Close",
    "Canvas/Game/DailyNotice/Close",
    "Canvas/Game/Top/MenuButton",
    "Canvas/Game/Top/TutorialButton",
    "Canvas/Game/Top/LadderButton",
    "Canvas/Game/Top/MoneyButton",
    "Canvas/Game/Lifelines/Fifty",
    "Canvas/Game/Lifelines/Zal",
    "Canvas/Game/Lifelines/Call",
    "Canvas/Game/Lifelines/Chance",
    "Canvas/Zal/Ok",
    "Canvas/Call/Ok",
    "Canvas/Game/InsurancePopup/Box/Confirm",
    "Canvas/Game/InsurancePopup/Box/Cancel",
    "Canvas/Game/EndControls/EndGame",
    "Canvas/Game/EndControls/ContinueAd",
    "Canvas/Ladder/Continue",
    "Canvas/Ladder/TakeMoney",
    "Canvas/TakeMoney/Confirm",
    "Canvas/TakeMoney/Cancel",
    "Canvas/EndWindow/Replay",
    "Canvas/EndWindow/Menu",
    "Canvas/LevelUp/Close",
};

struct Snapshot {
    int64_t totals[5] = {};
    int attempts = 0, played = 0, questionNo = 0, passed = 0;
    bool answerNow = false, atMenu = false, tookMoney = false;
    std::string mode, panel;
    int shows = 0;  // "Show" triggers the game panel received: a game started from the menu
};

class Tapper {
public:
    Tapper(unsigned seed, bool twoTapsAFrame)
        : console_({"--fast-kdf", "--seed", std::to_string(seed), "--now", "2026-12-23T12:00:00Z", "--lang", "EN",
                    "--scene", "Game"}),
          rng_(seed), twoTaps_(twoTapsAFrame), seed_(seed) {}

    void Run(int games) {
        ASSERT_TRUE(console_.started());
        // Some seeds confirm answers, skip the ladder window or offer the continue video.
        Setup(Chance(2) ? "setpref int insurance 1" : "setpref int insurance 0");
        Setup(Chance(3) ? "setpref int progressAnimation 0" : "setpref int progressAnimation 1");
        Setup(Chance(2) ? "fake ads rewarded on" : "fake ads rewarded off");
        Setup("tick 0.5");
        attemptsKey_ = console_.Value("call MainMenu GetDayString").get<std::string>() + "attempts";
        Snapshot before = Read();
        const int maxSteps = games * 400;
        for (int step = 0; step < maxSteps && starts_ < games; ++step) {
            if (before.attempts <= 0 && Chance(4)) {
                Setup("setepref int " + attemptsKey_ + " 2");
                before.attempts = 2;
            }
            std::vector<std::string> accepted = Act();
            Snapshot after = Read();
            std::string h = after.mode + " q" + std::to_string(after.questionNo) + " " + after.panel +
                            (after.atMenu ? " menu" : "") + ":";
            for (auto& a : accepted) h += " " + a;
            // The last steps that took a tap, and how long the tapper has been idle since.
            if (accepted.empty()) {
                ++idle_;
            } else {
                if (idle_ > 0) history_.push_back("(" + std::to_string(idle_) + " steps that took no tap)");
                idle_ = 0;
                history_.push_back(h);
            }
            while (history_.size() > 30) history_.erase(history_.begin());
            Check(before, after, accepted);
            if (HasFailure()) return;
            before = after;
        }
        std::string recent;
        for (auto& h : history_) recent += "\n  " + h;
        if (idle_ > 0) recent += "\n  (" + std::to_string(idle_) + " steps that took no tap)";
        EXPECT_GE(starts_, games) << "seed " << seed_
                                  << ": the tapper started too few games; its last steps:" << recent;
    }

    int starts() const { return starts_; }
    int bookings() const { return bookings_; }

private:
    static bool HasFailure() { return ::testing::Test::HasFailure(); }
    bool Chance(int oneIn) { return std::uniform_int_distribution<int>(0, oneIn - 1)(rng_) == 0; }
    void Setup(const std::string& command) { console_.Value(command); }

    // One or two taps (two in one frame on some seeds), then some time; the taps taken. A tap
    // goes to a random control among those that take it: refused clicks change nothing, so
    // the candidates are tried in a random order until one is taken.
    std::vector<std::string> Act() {
        std::vector<std::string> accepted;
        if (Chance(30)) console_.Ask(Chance(2) ? "fake ads finish" : "fake ads skip");
        int taps = twoTaps_ && Chance(3) ? 2 : 1;
        for (int i = 0; i < taps; ++i) {
            for (const std::string& target : Candidates()) {
                if (console_.Ask("click " + target).value("ok", false)) {
                    accepted.push_back(target);
                    break;
                }
            }
        }
        static const double kTicks[] = {1.0 / 60, 0.1, 0.25, 0.5, 1, 2, 3};
        double tick = kTicks[std::uniform_int_distribution<int>(0, 6)(rng_)];
        console_.Value("tick " + std::to_string(tick));
        return accepted;
    }

    // Every control once, in a random order in which the answers and the ladder's continue
    // tend to come first, so that games climb; half the time the right answer leads.
    std::vector<std::string> Candidates() {
        std::vector<std::pair<double, std::string>> keyed;
        std::uniform_real_distribution<double> u(0, 1);
        for (const char* c : kControls) keyed.emplace_back(u(rng_), c);
        for (char letter : {'A', 'B', 'C', 'D'})
            keyed.emplace_back(u(rng_) * 0.3, std::string("Canvas/Game/Quest/Answer") + letter);
        keyed.emplace_back(u(rng_) * 0.3, "Canvas/Ladder/Continue");
        if (Chance(2)) {
            int right = console_.Value("get GameLogic.correctAnswer").get<int>();
            if (right >= 1 && right <= 4)
                keyed.emplace_back(-1, std::string("Canvas/Game/Quest/Answer") + char('A' + right - 1));
        }
        std::sort(keyed.begin(), keyed.end());
        std::vector<std::string> out;
        out.reserve(keyed.size());
        for (auto& k : keyed) out.push_back(k.second);
        return out;
    }

    int64_t Total(const std::string& command) {
        json v = console_.Value(command)["value"];
        if (v.is_number_integer()) return v.get<int64_t>();
        if (v.is_string()) return std::strtoll(v.get<std::string>().c_str(), nullptr, 10);
        return 0;
    }

    Snapshot Read() {
        Snapshot s;
        for (int i = 0; i < 5; ++i) s.totals[i] = Total(std::string("epref ") + kTotals[i]);
        json attempts = console_.Value("epref " + attemptsKey_)["value"];
        s.attempts = attempts.is_number_integer() ? attempts.get<int>() : 2;
        s.played = int(Total("pref playedGames"));
        s.questionNo = console_.Value("get GameLogic.questionNo").get<int>();
        s.passed = console_.Value("get GameLogic.passedQuestion").get<int>();
        s.answerNow = console_.Value("get GameLogic.answerNow").get<bool>();
        s.tookMoney = console_.Value("get GameLogic.tookMoney").get<bool>();
        s.mode = console_.Value("get GameLogic.gameMode").get<std::string>();
        s.atMenu = console_.Value("get MainMenu.canPress").get<bool>();
        s.panel = console_.Value("state Canvas/Game").get<std::string>();
        for (auto& t : console_.Value("triggers Canvas/Game")) s.shows += t == "Show";
        return s;
    }

    void Check(const Snapshot& was, const Snapshot& now, const std::vector<std::string>& accepted) {
        std::string where = "seed " + std::to_string(seed_) + ", step after";
        for (auto& a : accepted) where += " " + a;
        int replays = 0;
        bool rewardTaken = false;
        for (auto& a : accepted) {
            replays += a == "Canvas/EndWindow/Replay";
            rewardTaken |= a == "Canvas/Menu/DailyReward/Take";
        }

        // Starts: from the menu (the panel opens) or by replay; one at a time.
        int started = now.shows + replays;
        ASSERT_LE(started, 1) << where << ": two games started in one step";
        if (started == 1) {
            ++starts_;
            booked_ = false;
            mode_ = now.mode;
            EXPECT_EQ(console_.Value("text Canvas/Game/Status/Counter"), "1 / " + std::to_string(Top(mode_)))
                << where << ": a " << mode_ << " game shows another ladder";
            if (now.mode == "daily") {
                EXPECT_GT(was.attempts, 0) << where << ": a daily challenge started with no attempt left";
                EXPECT_EQ(now.attempts, was.attempts - 1) << where << ": a daily challenge started unpaid";
                EXPECT_EQ(replays, 0) << where << ": a daily challenge replayed";
            }
        }
        if (started == 0 || now.mode != "daily") {
            EXPECT_EQ(now.attempts, was.attempts) << where << ": attempts changed without a daily start";
        }

        // Bookings: the statistics count each one; the totals move only with one.
        int64_t delta[5];
        for (int i = 0; i < 5; ++i) delta[i] = now.totals[i] - was.totals[i];
        int booked = now.played - was.played;
        ASSERT_GE(booked, 0) << where;
        ASSERT_LE(booked, 1) << where << ": two bookings in one step";
        if (booked == 1) {
            ++bookings_;
            EXPECT_EQ(started, 0) << where << ": a game booked in the step of a start";
            EXPECT_FALSE(booked_) << where << ": a game booked twice";
            EXPECT_GT(starts_, 0) << where << ": a booking before any game";
            booked_ = true;
            CheckBooking(now, delta, where);
        } else if (rewardTaken) {
            EXPECT_EQ(delta[kBank], delta[kWallet]) << where << ": the daily reward went to one total only";
            for (int i : {kOriginalTotal, kTimeTotal, kDaily}) EXPECT_EQ(delta[i], 0) << where << " " << kTotals[i];
        } else {
            for (int i = 0; i < 5; ++i) EXPECT_EQ(delta[i], 0) << where << ": " << kTotals[i] << " moved unbooked";
        }

        // A running game keeps its mode; it never runs past its ladder, nor behind the menu.
        if (!now.atMenu && starts_ > 0) {
            EXPECT_EQ(now.mode, mode_) << where << ": the mode changed in a game";
        }
        EXPECT_LE(now.questionNo, Top(now.mode)) << where << ": past the last question of " << now.mode;
        EXPECT_LE(now.passed, Top(now.mode)) << where;
        if (now.atMenu) {
            EXPECT_FALSE(now.answerNow) << where << ": a question open behind the menu";
            EXPECT_TRUE(now.panel == "Hidden" || now.panel == "Hide")
                << where << ": the game panel is " << now.panel << " while the menu takes taps";
        }
    }

    void CheckBooking(const Snapshot& now, const int64_t* delta, const std::string& where) {
        const std::string& mode = now.mode;
        int64_t amount = mode == "daily" ? delta[kDaily] : delta[kBank];
        // Taken money keeps the prize reached, the last rung the top prize, a loss the safe amount.
        int64_t expected = now.tookMoney             ? Prize(mode, now.passed)
                           : now.passed == Top(mode) ? Prize(mode, now.passed)
                                                     : Safe(mode, now.passed);
        EXPECT_EQ(amount, expected) << where << ": " << mode << " game with " << now.passed << " right"
                                    << (now.tookMoney ? ", money taken" : "");
        if (mode == "daily") {
            for (int i : {kBank, kWallet, kOriginalTotal, kTimeTotal}) EXPECT_EQ(delta[i], 0) << where << kTotals[i];
            return;
        }
        EXPECT_EQ(delta[kWallet], amount) << where;
        EXPECT_EQ(delta[kDaily], 0) << where;
        EXPECT_EQ(delta[kOriginalTotal], mode == "original" ? amount : 0) << where;
        EXPECT_EQ(delta[kTimeTotal], mode == "time" ? amount : 0) << where;
    }

    ConsoleSession console_;
    std::mt19937 rng_;
    bool twoTaps_;
    unsigned seed_;
    std::string attemptsKey_;
    int starts_ = 0, bookings_ = 0;
    bool booked_ = false;  // the game started last is booked
    std::string mode_;     // and its mode
    std::vector<std::string> history_;
    int idle_ = 0;
};

TEST(RandomTapper, EveryStepKeepsTheStoresAndTheRoundWithinTheRules) {
    const int games = FromEnvironment("VANTARO_TAPPER_GAMES", kGamesPerSeed);
    const auto first = unsigned(FromEnvironment("VANTARO_TAPPER_SEED", 1));
    int starts = 0, bookings = 0;
    for (unsigned seed = first; seed < first + kSeeds; ++seed) {
        Tapper tapper(seed, seed % 2 == 0);
        tapper.Run(games);
        if (HasFailure()) return;
        starts += tapper.starts();
        bookings += tapper.bookings();
    }
    // The run reached the ends of games, not only their starts.
    EXPECT_GE(bookings, starts / 2);
}

}  // namespace
