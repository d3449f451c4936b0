/*
 * Checks a signal whose records live in a shared core, both through connect, emit and disconnect
 * and by looking into the core's slots, dirty flag and emission depth. A connection holds the core
 * weakly together with a record's id, so it can outlive the signal. While an emission runs, a
 * disconnect just empties the record and sets dirty; the records are compacted when the outermost
 * emission ends. Idle signals drop a record at once. Most of the trouble comes from callables that
 * change the signal, or destroy it, while it is calling them.
 */
#include "wyui/signal.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace wy {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Every connect takes the next id, whether or not it was given a function, so the empty one in the
// middle uses up 2 and the next free id is 4.
TEST(Signal, IdsRunFromOneAlsoForEmptyFunctions) {
    Signal<> signal;
    EXPECT_EQ(signal.connect([] {}).id, 1u);
    EXPECT_EQ(signal.connect(nullptr).id, 2u);
    EXPECT_EQ(signal.connect([] {}).id, 3u);
    EXPECT_EQ(signal.core->nextId, 4u);
    signal.emit(); // the empty record is skipped, then compacted away
    // All three records still count here: one that was empty from the start is not removed by an
    // emission.
    EXPECT_EQ(signal.core->slots.size(), 3u);
}

TEST(Signal, EmitCallsInConnectionOrderWithTheArguments) {
    Signal<int, int, int> signal;
    std::vector<std::string> calls;
    signal.connect([&](int a, int b, int c) { calls.push_back("first " + std::to_string(a + b + c)); });
    signal.connect([&](int a, int, int) { calls.push_back("second " + std::to_string(a)); });
    signal.emit(1, 2, 3);
    EXPECT_THAT(calls, ElementsAre("first 6", "second 1"));
}

// The first callable overwrites its parameter and the second moves from it. If emit passed its own
// string on instead of a copy, the third would see a changed or emptied text.
TEST(Signal, EachCallableGetsItsOwnCopyOfAString) {
    Signal<std::string> signal;
    std::vector<std::string> seen;
    signal.connect([&](std::string s) {
        seen.push_back(s);
        s = "changed";
    });
    signal.connect([&](std::string s) { seen.push_back(std::move(s)); });
    signal.connect([&](std::string s) { seen.push_back(s); });
    signal.emit("text");
    EXPECT_THAT(seen, ElementsAre("text", "text", "text"));
}

// Disconnecting empties the record that is being called, so emit has to run a copy of the
// callable. The record is erased after the loop, which leaves the other one.
TEST(Signal, ACallableThatDisconnectsItselfIsNotCalledAgain) {
    Signal<> signal;
    std::vector<std::string> calls;
    Connection self;
    // The string capture puts the callable on the heap, so running on a destroyed one shows under ASan.
    self = signal.connect([&, tag = std::string("self-disconnecting callable")] {
        self.disconnect();
        calls.push_back(tag); // still running on its own copy after its record went empty
    });
    signal.connect([] {});
    signal.emit();
    EXPECT_EQ(signal.core->slots.size(), 1u); // its record is gone once the emission ends
    EXPECT_FALSE(signal.core->dirty);
    signal.emit();
    EXPECT_THAT(calls, ElementsAre("self-disconnecting callable"));
}

// The loop tests a record when it reaches it, not when the emission starts, so one emptied a
// moment earlier is skipped.
TEST(Signal, DisconnectingALaterRecordKeepsItFromThisEmission) {
    Signal<> signal;
    int laterCalls = 0;
    Connection later;
    signal.connect([&] { later.disconnect(); });
    later = signal.connect([&] { ++laterCalls; });
    signal.emit();
    EXPECT_EQ(laterCalls, 0);
    EXPECT_EQ(signal.core->slots.size(), 1u);
}

// The loop stops at the number of records present when it began, so the 64 new ones wait. The
// second emission calls 1 + 64 = 65. Growth may move the records, so the loop must not keep a
// reference into the vector across a call.
TEST(Signal, ARecordConnectedDuringAnEmissionRunsFromTheNextOne) {
    Signal<> signal;
    std::vector<std::string> calls;
    bool connected = false;
    signal.connect([&] {
        calls.push_back("connector");
        if (connected) return;
        connected = true;
        // Enough records to move the vector's storage while the loop runs.
        for (int i = 0; i < 64; ++i) signal.connect([&calls] { calls.push_back("new"); });
    });
    signal.emit();
    EXPECT_THAT(calls, ElementsAre("connector"));
    calls.clear();
    signal.emit();
    EXPECT_EQ(calls.size(), 65u);
    EXPECT_EQ(calls.front(), "connector");
}

// The outer loop covers the four records present at its start. The first callable adds a fifth,
// which the inner emission reaches because it starts later. Compacting at the inner end would
// shift the records under the outer loop, so it waits until the depth is back to 0, where "c" goes
// and four remain.
TEST(Signal, ANestedEmissionCallsEveryLiveRecordAndCompactsOnlyAtTheOuterEnd) {
    Signal<int> signal;
    std::vector<std::string> calls;
    Connection second;
    Connection lateConnection;
    signal.connect([&](int depth) {
        calls.push_back("a" + std::to_string(depth));
        if (depth == 0)
            lateConnection = signal.connect([&](int d) { calls.push_back("late" + std::to_string(d)); });
    });
    second = signal.connect([&](int depth) {
        calls.push_back("b" + std::to_string(depth));
        if (depth != 0) return;
        signal.emit(1);
        // The inner emission disconnected "c"; it is still waiting as an empty record.
        EXPECT_EQ(signal.core->slots.size(), 5u);
        EXPECT_TRUE(signal.core->dirty);
        EXPECT_EQ(signal.core->emitDepth, 1);
    });
    Connection third = signal.connect([&](int depth) { calls.push_back("c" + std::to_string(depth)); });
    signal.connect([&](int depth) {
        if (depth == 1) third.disconnect();
    });
    signal.emit(0);
    // The inner emission reaches the record connected by the outer one; "c", disconnected inside it, is
    // skipped by the outer one.
    EXPECT_THAT(calls, ElementsAre("a0", "b0", "a1", "b1", "c1", "late1"));
    EXPECT_EQ(signal.core->emitDepth, 0);
    EXPECT_FALSE(signal.core->dirty);
    EXPECT_EQ(signal.core->slots.size(), 4u);
}

// The emission holds its own strong reference to the core, so destroying the owner halfway neither
// stops the loop nor frees the records under it.
TEST(Signal, ACallableThatDestroysTheOwnerLetsTheLoopFinish) {
    struct Owner {
        Signal<> changed;
    };
    auto owner = std::make_unique<Owner>();
    std::weak_ptr<Signal<>::Core> core = owner->changed.core;
    std::vector<std::string> calls;
    owner->changed.connect([&] {
        calls.push_back("destroyer");
        owner.reset();
    });
    owner->changed.connect([&] {
        calls.push_back("after");
        EXPECT_FALSE(core.expired()); // the emission still holds the core
    });
    owner->changed.emit();
    EXPECT_THAT(calls, ElementsAre("destroyer", "after"));
    EXPECT_TRUE(core.expired()); // released with the emission
}

// Setting the depth by hand gives a dirty core without a running emission. An unknown id removes
// nothing itself, but the call still compacts once the depth is 0, and the surviving records 2 and
// 3 keep their order.
TEST(Signal, DisconnectOfAnAbsentIdCompactsOnlyWhenDirtyAndIdle) {
    Signal<> signal;
    Connection a = signal.connect([] {});
    signal.connect([] {});
    signal.connect([] {});
    // As if an emission were running: the disconnected record stays, empty.
    signal.core->emitDepth = 1;
    a.disconnect();
    signal.core->disconnect(999);
    EXPECT_EQ(signal.core->slots.size(), 3u);
    signal.core->emitDepth = 0;
    EXPECT_TRUE(signal.core->dirty);
    signal.core->disconnect(999);
    EXPECT_EQ(signal.core->slots.size(), 2u);
    EXPECT_FALSE(signal.core->dirty);
    EXPECT_EQ(signal.core->slots[0].id, 2u);
    EXPECT_EQ(signal.core->slots[1].id, 3u);
    // Harmless twice.
    a.disconnect();
    EXPECT_EQ(signal.core->slots.size(), 2u);
}

TEST(Signal, DisconnectOutsideAnEmissionRemovesTheRecordAtOnce) {
    Signal<> signal;
    int calls = 0;
    Connection a = signal.connect([&] { ++calls; });
    a.disconnect();
    EXPECT_THAT(signal.core->slots, IsEmpty());
    signal.emit();
    EXPECT_EQ(calls, 0);
}

// The record watches its owner without keeping it alive. Expiry is noticed by the next emission,
// which skips the callable and drops the record.
TEST(Signal, ATrackedRecordWhoseOwnerExpiredIsDroppedNotCalled) {
    Signal<int> signal;
    std::vector<int> calls;
    auto owner = std::make_shared<int>(0);
    const Connection c = signal.connect([&](int v) { calls.push_back(v); }, owner);
    EXPECT_EQ(c.id, 1u);
    EXPECT_TRUE(signal.core->slots[0].tracked);
    signal.emit(1);
    owner.reset();
    signal.emit(2);
    EXPECT_THAT(calls, ElementsAre(1));
    EXPECT_THAT(signal.core->slots, IsEmpty());
}

// The callable gives up the test's last strong reference, yet the owner lives on until it returns:
// the emission locks the owner for the length of the call.
TEST(Signal, ATrackedOwnerStaysAliveWhileItsCallableRuns) {
    Signal<> signal;
    auto owner = std::make_shared<std::string>("owner");
    std::weak_ptr<std::string> watch = owner;
    bool aliveDuringCall = false;
    signal.connect(
        [&] {
            owner.reset();
            aliveDuringCall = !watch.expired();
        },
        owner);
    signal.emit();
    EXPECT_TRUE(aliveDuringCall);
    EXPECT_TRUE(watch.expired());
}

TEST(Signal, DisconnectThroughAConnectionWhoseSignalIsGoneDoesNothing) {
    Connection c;
    {
        Signal<> signal;
        c = signal.connect([] {});
    }
    EXPECT_TRUE(c.core.expired());
    c.disconnect();
    Connection never;
    never.disconnect();
}

TEST(Signal, CopiesShareTheCore) {
    Signal<bool> signal;
    int calls = 0;
    signal.connect([&](bool) { ++calls; });
    Signal<bool> copy = signal;
    copy.emit(true);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(copy.core, signal.core);
}

// The depth must be restored while the exception unwinds, or later disconnects would wait forever
// for an emission to end. The throw also ends the loop, so the second callable never ran and the
// explicit disconnect does the removing.
TEST(Signal, AThrowingCallableLeavesTheSignalUsable) {
    Signal<> signal;
    Connection a = signal.connect([] { throw std::runtime_error("boom"); });
    signal.connect([&] { a.disconnect(); });
    EXPECT_THROW(signal.emit(), std::runtime_error);
    EXPECT_EQ(signal.core->emitDepth, 0);
    a.disconnect();
    EXPECT_EQ(signal.core->slots.size(), 1u);
}

} // namespace
} // namespace wy
