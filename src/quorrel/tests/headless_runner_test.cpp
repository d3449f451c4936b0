// The pieces of the headless runners that the program tests cannot reach through the command line.
#include "headless.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

TEST(HeadlessRunner, EscapingExceptionsBecomeStatusOne) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(runGuarded("quorrel", []() -> int { throw std::runtime_error("disk on fire"); }), 1);
    EXPECT_EQ(runGuarded("./q", []() -> int { throw std::bad_alloc(); }), 1);
    EXPECT_EQ(runGuarded("q", []() -> int { throw 42; }), 1);
    EXPECT_EQ(runGuarded("q", [] { return 3; }), 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "quorrel: disk on fire\n./q: std::bad_alloc\nq: unexpected error\n");
}

} // namespace
