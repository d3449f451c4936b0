// Locale-independent number helpers.
#include "core/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace {

// Checks narrowing a double to a float where the range ends, and that the C locale handle stays
// the same and reads a decimal point.
TEST(Numbers, RoundToFloatAtTheEdgesOfTheRange) {
    EXPECT_EQ(core::roundToFloat(1.5), 1.5f);
    EXPECT_EQ(core::roundToFloat(0.1), 0.1f);
    EXPECT_EQ(core::roundToFloat(static_cast<double>(FLT_MAX) * (1 + 1e-9)), FLT_MAX)
        << "rounds down to the top";
    // Halfway between FLT_MAX and 2^128, the tie goes to the even neighbour, which is infinity
    // here.
    EXPECT_EQ(core::roundToFloat(340282356779733661637539395458142568448.0), INFINITY) << "the halfway point";
    EXPECT_EQ(core::roundToFloat(-1e300), -INFINITY);
    EXPECT_TRUE(std::isnan(core::roundToFloat(NAN)));
}

TEST(Numbers, CLocaleReadsAPoint) {
    EXPECT_EQ(core::cLocale(), core::cLocale());
    char* end = nullptr;
    EXPECT_EQ(::strtod_l("2.5x", &end, core::cLocale()), 2.5);
    EXPECT_EQ(*end, 'x');
}

} // namespace
