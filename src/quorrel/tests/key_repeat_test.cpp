// Auto-repeat of a held key: the first press, the delay, the rate and the bounded backlog.
#include "tools.h"

#include <gtest/gtest.h>

namespace {

// Feeds a key repeater hand-written clock times and checks how many actions it reports per frame,
// so no real time passes.
TEST(KeyRepeat, ActsAtOnceThenAfterTheDelayAtTheRate) {
    editor::KeyRepeat r;
    struct Step {
        bool held;
        double now;
        int expected;
        const char* what;
    };
    // The rows share one repeater, so their order matters. At rate 20 the interval is 0.05 s.
    // After the action at 10.25, five fall due by 10.5 (10.30 to 10.50). The next is then counted
    // from 10.5, so 10.551 lies just past it.
    const Step steps[] = {
        {true, 10.0, 1, "the first held frame acts at once"},
        {true, 10.1, 0, "before the delay"},
        {true, 10.25, 1, "the delay has passed"},
        {true, 10.27, 0, "within one interval"},
        {true, 10.5, 4, "late by 0.2 s: five due, four reported"},
        {true, 10.52, 0, "the backlog was dropped"},
        {true, 10.551, 1, "one interval after the late frame"},
        {false, 10.6, 0, "released"},
        {true, 10.61, 1, "held again: at once"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(r.update(s.held, s.now, 0.25, 20.0), s.expected);
        EXPECT_EQ(r.active, s.held);
    }
}

TEST(KeyRepeat, ARateOfZeroOrLessActsOnlyOnThePress) {
    for (double rate : {0.0, -5.0}) {
        SCOPED_TRACE(rate);
        editor::KeyRepeat r;
        EXPECT_EQ(r.update(true, 0.0, 0.25, rate), 1);
        // Five seconds is far beyond the 0.25 s delay.
        EXPECT_EQ(r.update(true, 5.0, 0.25, rate), 0);
        EXPECT_TRUE(r.active);
    }
}

} // namespace
