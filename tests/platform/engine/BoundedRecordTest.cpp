/*
 * Checks a record that holds a fixed number of entries, counts the ones pushed out and can be
 * switched off, then a like switch on animators, which is read when the component is made.
 */
#include "platform/engine/BoundedRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Animator.h"
#include "platform/engine/World.h"

TEST(BoundedRecord, KeepsTheLatestEntriesAndCountsTheOnesThatFellOut) {
    BoundedRecord<int> r(3);
    for (int i = 1; i <= 5; ++i) r.Push(i);
    size_t dropped = 0;
    // Five pushes into three places lose 1 and 2, so two are reported dropped.
    EXPECT_EQ(r.Take(&dropped), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(dropped, 2u);
    // A read starts afresh.
    r.Push(6);
    EXPECT_EQ(r.Take(&dropped), std::vector<int>{6});
    EXPECT_EQ(dropped, 0u);
}

TEST(BoundedRecord, SwitchedOffKeepsNothing) {
    BoundedRecord<int> r(3);
    r.Push(1);
    r.SetOn(false);
    r.Push(2);
    EXPECT_TRUE(r.items().empty());
    EXPECT_EQ(r.dropped(), 0u);
    r.SetOn(true);
    r.Push(3);
    EXPECT_EQ(r.Take(), std::vector<int>{3});
}

TEST(BoundedRecord, AnimatorsMadeWhileTriggersAreNotRecordedKeepNone) {
    World w;
    GameObject* o = w.CreateObject("A");
    Animator::SetRecordTriggers(false);
    // Made while recording is off, this one stays silent even after the switch goes back on.
    auto* quiet = o->AddComponent<Animator>();
    Animator::SetRecordTriggers(true);
    auto* heard = o->AddComponent<Animator>();
    quiet->SetTrigger("Show");
    heard->SetTrigger("Show");
    EXPECT_TRUE(quiet->TakeReceivedTriggers().empty());
    EXPECT_EQ(heard->TakeReceivedTriggers(), std::vector<std::string>{"Show"});
}
