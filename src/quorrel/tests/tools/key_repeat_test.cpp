// Auto-repeat of a held key: the first press, the delay, the rate and the bounded backlog; and the
// double click.
#include "tools.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// With a delay of 0.25 s and 20 repeats a second the interval is 0.05 s. The press at 10.0 puts
// the first repeat at 10.25 and the next at 10.30. At 10.5 those of 10.30, 10.35, 10.40, 10.45 and
// 10.50 are due; four are reported and the schedule restarts at 10.55, so 10.52 gives none.
TEST(KeyRepeat, ActsAtOnceThenAfterTheDelayAtTheRate) {
    editor::KeyRepeat r;
    struct Step {
        bool held;
        double now;
        int expected;
        const char* what;
    };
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
        // The flag follows the key even on frames that report no action.
        EXPECT_EQ(r.active, s.held);
    }
}

// In the first run the repeats of 0.3125, 0.375, 0.4375 and 0.5 are due at 0.5, which is just the
// cap, so the schedule goes on unshifted. In the second, 0.5625 is due as well; the fifth is lost
// and 0.625 is next, which is why 0.6 gives none.
TEST(KeyRepeat, ExactlyFourDueKeepTheScheduleMoreDropTheBacklog) {
    struct Step {
        double now;
        int expected;
    };
    struct Run {
        const char* what;
        std::vector<Step> steps;
    };
    // Delay 0.25 s, 16 a second: an interval of 0.0625 s, exact in binary.
    const Run runs[] = {
        {"four due at 0.5: the next falls at 0.5625",
         {{0.0, 1}, {0.125, 0}, {0.25, 1}, {0.5, 4}, {0.5625, 1}}},
        {"five due at 0.5625: the next falls one interval later",
         {{0.0, 1}, {0.25, 1}, {0.5625, 4}, {0.6, 0}, {0.625, 1}}},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        // The detector carries its schedule from call to call, so each run needs a fresh one.
        editor::KeyRepeat r;
        for (const Step& s : run.steps) {
            SCOPED_TRACE(s.now);
            EXPECT_EQ(r.update(true, s.now, 0.25, 16.0), s.expected);
        }
    }
}

TEST(KeyRepeat, ARateOfZeroOrLessActsOnlyOnThePress) {
    // The second update comes at 5.0, far past the delay, so a repeat would show if one were
    // scheduled.
    for (double rate : {0.0, -5.0}) {
        SCOPED_TRACE(rate);
        editor::KeyRepeat r;
        EXPECT_EQ(r.update(true, 0.0, 0.25, rate), 1);
        EXPECT_EQ(r.update(true, 5.0, 0.25, rate), 0);
        EXPECT_TRUE(r.active);
    }
}

TEST(DoubleClickDetector, PairsClicksCloseInTimeAndPlace) {
    struct Click {
        core::Vec2 at;
        double time;
        bool expected;
    };
    struct Case {
        const char* what;
        std::vector<Click> clicks;
    };
    // Pairs still form at 6 px and at 0.4 s, but not at 7 px or 0.5 s. A click that completes a
    // pair cannot begin another, so the third quick click counts as a first.
    const Case cases[] = {
        {"0.3 s and 5 px apart", {{{0, 0}, 1.0, false}, {{5, 0}, 1.3, true}}},
        {"0.5 s apart", {{{0, 0}, 1.0, false}, {{0, 0}, 1.5, false}}},
        {"7 px apart: the second is a new first",
         {{{0, 0}, 1.0, false}, {{7, 0}, 1.1, false}, {{7, 0}, 1.2, true}}},
        {"three quick clicks", {{{0, 0}, 1.0, false}, {{0, 0}, 1.1, true}, {{0, 0}, 1.2, false}}},
        {"exactly 6 px", {{{0, 0}, 1.0, false}, {{6, 0}, 1.1, true}}},
        {"exactly 0.4 s", {{{0, 0}, 1.0, false}, {{0, 0}, 1.4, true}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        editor::DoubleClickDetector d;
        for (const Click& c : k.clicks) EXPECT_EQ(d.click(c.at, c.time), c.expected);
    }
}

TEST(DoubleClickDetector, ACompletedPairKeepsItsFirstClick) {
    editor::DoubleClickDetector d;
    d.click({10, 20}, 2.0);
    EXPECT_TRUE(d.click({12, 20}, 2.2));
    // Completing the pair disarms the detector but leaves the position and time of the first
    // click, not 12, 20 and 2.2.
    EXPECT_FALSE(d.armed);
    EXPECT_EQ(d.lastPosition, core::Vec2(10, 20));
    EXPECT_EQ(d.lastTime, 2.0);
}

} // namespace
