// The seeds and case counts property tests take from the environment.
#include "test_support/property_cases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

// Checks how a first seed and a count become a run of consecutive 32-bit seeds, and how text
// becomes such a number. listed() copies what iteration really yields into a vector, so the tests
// can hold it against the count that size() reports.
std::vector<std::uint32_t> listed(const test_support::Seeds& seeds) {
    return {seeds.begin(), seeds.end()};
}

TEST(PropertyCases, SeedsRunExactlyTheCasesAskedForUpToTheLastSeed) {
    // In the third row 4294962296 + 5000 - 1 is exactly 4294967295. One past that does not fit in
    // 32 bits, so an end kept in that width would wrap to 0.
    const struct {
        std::uint32_t first, count;
        std::uint32_t front, back;
    } cases[] = {
        {1, 40, 1, 40},
        {0, 1, 0, 0},
        {4294962296u, 5000, 4294962296u, 4294967295u}, // ends on the last seed
        {4294967295u, 1, 4294967295u, 4294967295u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " + " + std::to_string(c.count));
        const test_support::Seeds seeds(c.first, c.count);
        const std::vector<std::uint32_t> run = listed(seeds);
        ASSERT_EQ(run.size(), c.count);
        EXPECT_EQ(seeds.size(), c.count);
        EXPECT_EQ(run.front(), c.front);
        EXPECT_EQ(run.back(), c.back);
        for (std::size_t i = 1; i < run.size(); ++i) ASSERT_EQ(run[i], run[i - 1] + 1);
    }
    // No cases is a valid request, even at the last seed.
    EXPECT_TRUE(listed(test_support::Seeds(4294967295u, 0)).empty());
}

TEST(PropertyCases, ARunPastTheLastSeedIsRefusedNotWrapped) {
    // Near the top, a loop on `seed < first + cases` ran nothing and still reported its cases.
    for (const std::uint32_t first : {4294965000u, 4294967295u}) {
        SCOPED_TRACE(first);
        try {
            (void)test_support::Seeds(first, 5000);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("run past seed 4294967295"), std::string::npos) << e.what();
        }
    }
}

TEST(PropertyCases, ANumberThatDoesNotFitIsRefused) {
    EXPECT_EQ(test_support::wholeNumber("N", "4294967295"), 4294967295u);
    EXPECT_EQ(test_support::wholeNumber("N", "0"), 0u);
    // Only plain digits pass. strtoul would skip the blank, take the plus sign and wrap -1 to a
    // large number.
    for (const char* text : {"4294967296", "5000000000", "-1", "", "12x", " 3", "+3"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW((void)test_support::wholeNumber("N", text), std::invalid_argument);
    }
}

} // namespace
