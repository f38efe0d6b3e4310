/*
 * Checks coroutines and delayed calls by name against simulated time. The routines write into ints
 * or vectors owned by the test, and the Probe writes into its journal, while the TestWorld is
 * stepped by frames or seconds. Several tests look at the result just before and just after a wait
 * should end.
 */
#include <gtest/gtest.h>

#include "support/Probe.h"
#include "support/TestWorld.h"

namespace {
Routine CountEvery(int* n, float seconds, bool realtime) {
    while (true) {
        if (realtime) co_await WaitForSecondsRealtime{seconds};
        else co_await WaitForSeconds{seconds};
        ++*n;
    }
}

Routine Steps(std::vector<int>* seen) {
    seen->push_back(1);
    co_await NextFrame{};
    seen->push_back(2);
    co_await WaitForSeconds{0.5f};
    seen->push_back(3);
}
}  // namespace

TEST(Routine, RunsAtOnceUpToItsFirstWaitThenOnLaterFrames) {
    TestWorld w;
    auto* p = w.Make("A")->AddComponent<Probe>();
    std::vector<int> seen;
    Coroutine c = p->StartCoroutine(Steps(&seen));
    EXPECT_EQ(seen, (std::vector<int>{1}));
    w.Frames(1);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    // Just short of the half second, which the one frame after it then completes.
    w.Seconds(0.49);
    EXPECT_EQ(seen.size(), 2u);
    w.Frames(1);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(c.IsFinished());
}

TEST(Routine, TimeScaleZeroStopsScaledWaitsButNotRealtimeOnes) {
    TestWorld w;
    auto* p = w.Make("A")->AddComponent<Probe>();
    int scaled = 0, real = 0;
    p->StartCoroutine(CountEvery(&scaled, 1, false));
    p->StartCoroutine(CountEvery(&real, 1, true));
    w.Seconds(3);
    EXPECT_EQ(scaled, 3);
    EXPECT_EQ(real, 3);
    // Two seconds at scale zero add nothing to the scaled count and two to the other, from 3 to 5.
    Time::setTimeScale(0);
    w.Seconds(2);
    EXPECT_EQ(scaled, 3);
    EXPECT_EQ(real, 5);
    Time::setTimeScale(1);
    w.Seconds(1);
    EXPECT_EQ(scaled, 4);
}

TEST(Routine, AStoppedRoutineResumesWhereItWaitedWhenStartedAgain) {
    TestWorld w;
    auto* p = w.Make("A")->AddComponent<Probe>();
    std::vector<int> seen;
    p->kept = p->StartCoroutine(Steps(&seen));
    w.Frames(1);
    p->StopCoroutine(p->kept);
    // Longer than the half second left to wait. The wait goes on running out while the routine is
    // stopped, which is why one frame after the restart is enough.
    w.Seconds(2);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    p->StartCoroutine(p->kept);
    w.Frames(1);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST(Routine, DeactivatingTheObjectStopsItsRoutines) {
    TestWorld w;
    auto* a = w.Make("A");
    auto* p = a->AddComponent<Probe>();
    int n = 0;
    p->StartCoroutine(CountEvery(&n, 0.1f, false));
    w.Seconds(0.35);
    EXPECT_EQ(n, 3);
    a->SetActive(false);
    w.Seconds(1);
    EXPECT_EQ(n, 3);
    // Stopped rather than held: nothing is left among the running routines.
    EXPECT_EQ(w->routines().runningCount(), 0u);
}

TEST(Invoke, CallsARegisteredOperationByNameAfterItsDelay) {
    TestWorld w;
    auto* p = w.Make("A")->AddComponent<Probe>();
    w.Frames(1);
    Probe::Journal().clear();
    p->Invoke("Ping", 2);
    EXPECT_TRUE(p->IsInvoking("Ping"));
    w.Seconds(1.99);
    EXPECT_TRUE(Probe::Journal().empty());
    w.Frames(1);
    EXPECT_EQ(Probe::Journal(), (std::vector<std::string>{"A:Ping"}));
    EXPECT_FALSE(p->IsInvoking("Ping"));
}

TEST(Invoke, CancelledAndUnknownCallsNeverRun) {
    TestWorld w;
    auto* p = w.Make("A")->AddComponent<Probe>();
    w.Frames(1);
    Probe::Journal().clear();
    p->Invoke("Ping", 1);
    p->CancelInvoke("Ping");
    // An unknown name throws nothing and runs nothing; it is logged as an error.
    p->Invoke("NoSuchOperation", 0);
    w.Seconds(2);
    EXPECT_TRUE(Probe::Journal().empty());
    EXPECT_TRUE(w.Logged("NoSuchOperation", LogLevel::Error));
}

TEST(Invoke, ADestroyedTargetIsNotCalled) {
    TestWorld w;
    auto* a = w.Make("A");
    auto* p = a->AddComponent<Probe>();
    p->Invoke("Ping", 0.5f);
    Destroy(a);
    // Destroy outside a frame has made its calls by now, so an entry after this point would have
    // to come from the pending Ping.
    Probe::Journal().clear();
    w.Seconds(1);
    EXPECT_TRUE(Probe::Journal().empty());
}
