// The window's pure parts: the full-screen monitor choice and restore size, the logical cursor position
// and the Dear ImGui cursor table.
#include "platform/imgui_backend.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(ChooseFullscreenMonitor, LargestOverlapFirstListedOnTiesPrimaryWithoutOverlap) {
    const MonitorArea left{{0, 0, 1920, 1080}};
    const MonitorArea right{{1920, 0, 1920, 1080}};
    const MonitorArea below{{0, 1080, 1920, 1080}};
    // Same place as the right monitor, but marked as having no mode, so it must never be chosen.
    const MonitorArea noMode{{1920, 0, 1920, 1080}, false};
    struct Case {
        std::string name;
        ScreenRect window;
        std::vector<MonitorArea> monitors;
        int primary;
        int expected;
    };
    // A window at x 1800, 800 wide, has 120 columns on the left monitor and 680 on the right. At
    // 1520 it has 400 on each, and the first listed wins even when the other is primary. The
    // vertical case has 80 rows above and 520 below.
    const std::vector<Case> cases = {
        {"mostly on the right", {1800, 100, 800, 600}, {left, right}, 0, 1},
        {"mostly on the left", {1500, 100, 800, 600}, {left, right}, 1, 0},
        {"equal halves keep the first listed", {1520, 100, 800, 600}, {left, right}, 1, 0},
        {"equal halves, listed the other way", {1520, 100, 800, 600}, {right, left}, 1, 0},
        {"vertical overlap decides too", {100, 1000, 800, 600}, {left, below}, 0, 1},
        {"no overlap goes to the primary", {5000, 5000, 800, 600}, {left, right}, 1, 1},
        {"touching edges do not overlap", {3840, 0, 800, 600}, {left, right}, 0, 0},
        {"a monitor without a mode is skipped", {1800, 100, 800, 600}, {left, noMode}, 1, 0},
        {"no monitors at all", {0, 0, 800, 600}, {}, -1, -1},
        {"a window of no size overlaps nothing", {100, 100, 0, 0}, {left, right}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseFullscreenMonitor(c.window, c.monitors, c.primary), c.expected);
    }
}

TEST(ChooseFullscreenMonitor, HugeOverlapsDoNotOverflow) {
    // 60000 × 60000 exceeds 32 bits; the larger area must still win.
    const std::vector<MonitorArea> monitors = {{{0, 0, 50000, 50000}}, {{0, 0, 60000, 60000}}};
    // The areas are 2,500,000,000 and 3,600,000,000, both past the signed limit of 2,147,483,647.
    // The primary is the smaller monitor, so falling back to it would not give 1 either.
    EXPECT_EQ(chooseFullscreenMonitor({0, 0, 70000, 70000}, monitors, 0), 1);
}

// Width and height are judged separately, and zero or less counts as missing: 640 × -5 becomes 640
// × 738. The position is kept as it is, even when negative.
TEST(WindowedPlacement, AMissingSizeBecomesTheFallback) {
    const ScreenRect zero = windowedPlacement({10, 20, 0, 0});
    EXPECT_EQ(zero.x, 10);
    EXPECT_EQ(zero.y, 20);
    EXPECT_EQ(zero.width, 1280);
    EXPECT_EQ(zero.height, 738);
    const ScreenRect half = windowedPlacement({0, 0, 640, -5});
    EXPECT_EQ(half.width, 640);
    EXPECT_EQ(half.height, 738);
    const ScreenRect kept = windowedPlacement({-3, 4, 800, 600});
    EXPECT_EQ(kept.x, -3);
    EXPECT_EQ(kept.width, 800);
    EXPECT_EQ(kept.height, 600);
}

// A scale of zero leaves the position unchanged, while a negative one still divides: -10 / -2
// gives 5. Exact comparison works because these quotients have exact float values.
TEST(ToLogical, DividesByTheScaleExceptZero) {
    struct Case {
        double x, y;
        float scale;
        float ex, ey;
    };
    const Case cases[] = {
        {300, 150, 2, 150, 75},
        {300, 150, 0, 300, 150},
        {300, 150, 1.5f, 200, 100},
        {-10, 5, -2, 5, -2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " / " << c.scale);
        const core::Vec2 p = toLogical(c.x, c.y, c.scale);
        EXPECT_EQ(p.x, c.ex);
        EXPECT_EQ(p.y, c.ey);
    }
}

// The two numberings differ: 3 and 4 swap, as do 5 and 6, and 2 maps to 7. Values outside 0 to 8
// give the arrow, shape 0.
TEST(CursorShapeFromImGui, Table) {
    const std::pair<int, int> cases[] = {{1, 1}, {2, 7}, {3, 4}, {4, 3},  {5, 6}, {6, 5},
                                         {7, 2}, {8, 8}, {0, 0}, {-1, 0}, {9, 0}, {-2, 0}};
    for (auto [imgui, shape] : cases) EXPECT_EQ(cursorShapeFromImGui(imgui), shape) << imgui;
}

} // namespace
} // namespace platform
