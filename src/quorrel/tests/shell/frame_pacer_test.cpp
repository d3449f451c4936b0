// The main loop's pacing on a fake clock: frames for events, for what moves and at a due time, none
// otherwise, and the waits in between.
#include "frame_pacer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr double kFrame = FramePacer::kFrameSeconds;

// The loop as the program runs it: each look either draws (a frame takes no time here) or waits as the
// pacer says, an event cutting the wait short.
struct PacedLoop {
    FramePacer pacer;
    double now = 0.0;
    std::vector<double> events; // rising times
    std::function<bool(double)> animating = [](double) { return false; };
    double wakeAt = kNever;
    std::vector<double> frames;
    double lastWait = 0.0;

    void runUntil(double end) {
        std::size_t next = 0;
        while (next < events.size() && events[next] < now) ++next;
        bool arrived = false;
        while (now < end) {
            FrameDemand demand;
            demand.activity = arrived;
            demand.animating = animating(now);
            demand.wakeAt = wakeAt;
            arrived = false;
            if (pacer.shouldDraw(demand, now)) {
                frames.push_back(now);
                pacer.frameDrawn(now);
                continue;
            }
            lastWait = pacer.waitSeconds(demand, now);
            const double event = next < events.size() ? events[next] : kNever;
            now = std::min({now + lastWait, event, end});
            if (next < events.size() && events[next] <= now) {
                arrived = true;
                ++next;
            }
        }
    }
    std::vector<double> framesIn(double from, double to) const {
        std::vector<double> out;
        for (double f : frames)
            if (f >= from && f < to) out.push_back(f);
        return out;
    }
};

TEST(FramePacer, StartsWithAFewFramesThenWaitsForEver) {
    PacedLoop loop;
    loop.runUntil(10.0);
    ASSERT_EQ(loop.frames.size(), 1u + FramePacer::kSettleFrames);
    EXPECT_DOUBLE_EQ(loop.frames[0], 0.0);
    EXPECT_NEAR(loop.frames.back(), kFrame * FramePacer::kSettleFrames, 1e-9);
    EXPECT_EQ(loop.lastWait, kNever);
}

TEST(FramePacer, AnEventIsAnsweredWithinOneFrameAndSettles) {
    struct Case {
        const char* what;
        std::vector<double> events;
        std::size_t frames; // after the start-up frames
    };
    const Case cases[] = {
        {"one event", {2.0}, 1 + FramePacer::kSettleFrames},
        // The first event is answered at once; the later ones are settled after it.
        {"a burst within one frame", {2.0, 2.001, 2.002}, 2 + FramePacer::kSettleFrames},
        {"an event during the settling starts it again", {2.0, 2.02}, 3 + FramePacer::kSettleFrames},
        {"two events far apart", {2.0, 5.0}, 2 * (1 + FramePacer::kSettleFrames)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PacedLoop loop;
        loop.events = c.events;
        loop.runUntil(10.0);
        const std::vector<double> after = loop.framesIn(1.0, 10.0);
        EXPECT_EQ(after.size(), c.frames);
        for (double e : c.events) {
            const std::vector<double> answer = loop.framesIn(e, 10.0);
            ASSERT_FALSE(answer.empty());
            EXPECT_LE(answer.front(), e + kFrame + 1e-9);
        }
        for (std::size_t i = 1; i < loop.frames.size(); ++i)
            EXPECT_GE(loop.frames[i] - loop.frames[i - 1], kFrame - 1e-9)
                << "never faster than the frame rate";
        EXPECT_EQ(loop.lastWait, kNever);
    }
}

TEST(FramePacer, WhatMovesKeepsTheFrameRateAndStops) {
    // An event starts the animation (a click on play): until then the loop sleeps.
    PacedLoop loop;
    loop.events = {1.0};
    loop.animating = [](double t) { return t >= 1.0 && t < 3.0; };
    loop.runUntil(10.0);
    const std::vector<double> moving = loop.framesIn(1.0, 3.0);
    EXPECT_NEAR(double(moving.size()), 2.0 / kFrame, 1.0);
    for (std::size_t i = 1; i < moving.size(); ++i) EXPECT_NEAR(moving[i] - moving[i - 1], kFrame, 1e-9);
    EXPECT_TRUE(loop.framesIn(3.0 + kFrame, 10.0).empty()) << "no frame once it stands still";
    EXPECT_EQ(loop.lastWait, kNever);
}

TEST(FramePacer, AWakeTimeDrawsOneFrameThere) {
    PacedLoop loop;
    loop.wakeAt = 4.0;
    loop.runUntil(1.0);
    EXPECT_NEAR(loop.lastWait, 4.0 - loop.frames.back(), 1e-9) << "sleeps until the wake time";
    loop.runUntil(10.0);
    EXPECT_EQ(loop.framesIn(1.0, 10.0), std::vector<double>{4.0});
    // Whoever asked no longer does once it has passed; a wake time kept by mistake would draw again.
    loop.wakeAt = kNever;
    loop.runUntil(20.0);
    EXPECT_EQ(loop.framesIn(1.0, 20.0).size(), 1u);
}

} // namespace
