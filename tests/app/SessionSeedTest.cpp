// Each start of the window plays a new game; --seed repeats one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Session.h"
#include "platform/engine/Application.h"

namespace {

// The first draws a game makes, from a session started with these options.
std::vector<int> FirstDraws(const SessionOptions& o, uint64_t* seed = nullptr) {
    std::string error;
    auto s = Session::Start(o, error);
    EXPECT_NE(s, nullptr) << error;
    std::vector<int> draws;
    if (!s) return draws;
    if (seed) *seed = s->seed();
    for (int i = 0; i < 8; ++i) draws.push_back(s->world().random.Range(0, 1000000));
    return draws;
}

TEST(SessionSeed, AStartWithoutASeedPlaysANewGameAndAGivenSeedRepeatsOne) {
    SessionOptions o;
    o.fastKeyDerivation = true;
    o.entropySeed = true;
    uint64_t first = 0, second = 0;
    auto a = FirstDraws(o, &first), b = FirstDraws(o, &second);
    EXPECT_NE(first, second);
    EXPECT_NE(a, b);

    o.entropySeed = false;
    o.seed = 7;
    uint64_t seed = 0;
    auto c = FirstDraws(o, &seed), d = FirstDraws(o);
    EXPECT_EQ(seed, 7u);
    EXPECT_EQ(c, d);
    EXPECT_NE(c, a);
    Application::Reset();
}

}  // namespace
