// The number conversions and display-format checks of the ImGui table.
#include "forms.h"
#include "tables.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

using namespace lua::imgui;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(ImGuiConvert, Numbers) {
    struct Case {
        double value;
        int integer;     // an integer argument: rounded, halves away from zero
        int truncated;   // an int element: truncated toward zero
        int flagsNumber; // flags taken as a number: a float first, then truncated
    };
    // NaN becomes 0, and values beyond the int range stop at its ends. A float has 24 significant
    // bits, so 16777217, which is 2^24 + 1, becomes 16777216 on the way through toFloat.
    const Case cases[] = {
        {17.9, 18, 17, 17},
        {-2.9, -3, -2, -2},
        {2.5, 3, 2, 2},
        {-2.5, -3, -2, -2},
        {nan, 0, 0, 0},
        {1e300, INT_MAX, INT_MAX, INT_MAX},
        {-1e300, INT_MIN, INT_MIN, INT_MIN},
        {inf, INT_MAX, INT_MAX, INT_MAX},
        {2147483647.4, INT_MAX, INT_MAX, INT_MAX},
        {16777217.0, 16777217, 16777217, 16777216},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(toInt(c.value), c.integer);
        EXPECT_EQ(truncateToInt(c.value), c.truncated);
        EXPECT_EQ(truncateToInt(toFloat(c.value)), c.flagsNumber);
    }
    // Ids wrap modulo 2^32 instead of stopping at the ends: -1 gives 4294967295 and 2^32 + 5 gives
    // 5. NaN and infinity have no remainder and give 0.
    EXPECT_EQ(toId(4294967295.0), 4294967295u);
    EXPECT_EQ(toId(-1), 4294967295u);
    EXPECT_EQ(toId(4294967296.0 + 5), 5u);
    EXPECT_EQ(toId(nan), 0u);
    EXPECT_EQ(toId(inf), 0u);
    EXPECT_EQ(toFloat(nan), 0.0f);
    EXPECT_EQ(toFloat(0.1), 0.1f);
    // Unlike the integer conversions, toFloat lets a value that is too large become infinite.
    EXPECT_TRUE(std::isinf(toFloat(1e300)));
}

TEST(ImGuiConvert, DisplayFormats) {
    struct Case {
        const char* format;
        bool floatFits;
        bool intFits;
    };
    // A format fits if it has at most one conversion and that one matches the value's type. `%%`
    // does not count as a conversion, so `%%%d` still fits an int. A `*` width, a length modifier
    // or a lone `%` is refused.
    const Case cases[] = {
        {"%.3f", true, false},        {"%d", false, true},   {"%5.1f%%", true, false},
        {"x = %+08.2e", true, false}, {"%x", false, true},   {"no value", true, true},
        {"%%", true, true},           {"%s", false, false},  {"%n", false, false},
        {"%f %f", false, false},      {"%*d", false, false}, {"%ld", false, false},
        {"%", false, false},          {"%.f", true, false},  {"%.0f deg", true, false},
        {"%%%d", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(formatFits(c.format, true), c.floatFits);
        EXPECT_EQ(formatFits(c.format, false), c.intFits);
    }
}

TEST(ImGuiConvert, ShownTexts) {
    // Only pairs of percent signs collapse. In `%%%` the first two become one and the third stays,
    // which leaves `%%`; `%s%n` has no pair and is shown as written.
    EXPECT_EQ(displayText("100%"), "100%");
    EXPECT_EQ(displayText("%%"), "%");
    EXPECT_EQ(displayText("%%%"), "%%");
    EXPECT_EQ(displayText("%s%n"), "%s%n");
    EXPECT_EQ(displayText("a%%b"), "a%b");
}

} // namespace
