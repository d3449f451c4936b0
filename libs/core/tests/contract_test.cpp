// Contract checks, the null log and the standard-error line writer.
#include "core/contract.h"
#include "core/log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text up to " at ": the file and line depend on where the check sits.
std::string beforeLocation(const std::string& text) {
    // Without " at " find gives npos, and substr then keeps the whole text.
    return text.substr(0, text.find(" at "));
}

TEST(Contract, TrueConditionDoesNothing) {
    EXPECT_NO_THROW(CORE_PRECONDITION(1 + 1 == 2));
    EXPECT_NO_THROW(CORE_ASSERTION(true));
    EXPECT_NO_THROW(CORE_POSTCONDITION(2 > 1));
}

// Calls checkContract directly with a made-up file and line, so the whole message can be compared;
// the macros would fill in their real place.
TEST(Contract, MessageNamesKindExpressionFileAndLine) {
    try {
        core::checkContract(false, "context", "postcondition", "some/file.cpp", 207);
        FAIL() << "no exception";
    } catch (const core::contract_violation& e) {
        EXPECT_STREQ(e.what(), "postcondition violated: context at some/file.cpp:207");
    }
    try {
        core::checkContract(false, "x", "assertion", "f", -3);
        FAIL() << "no exception";
    } catch (const core::contract_violation& e) {
        EXPECT_STREQ(e.what(), "assertion violated: x at f:-3");
    }
}

TEST(Contract, MacrosStringifyTheExpressionAndCatchAsLogicError) {
    // These values break all three conditions below: the first index equals 0xFFFFFFFF, it is not
    // below 2, and 2 is not 0.
    const unsigned v1_idx = 0xFFFFFFFFu, v2_idx = 2;
    struct Case {
        std::string expected;
        void (*check)(unsigned, unsigned);
    };
    // The lambdas capture nothing, so they convert to the plain function pointer in Case.
    const Case cases[] = {
        {"precondition violated: v1_idx != 0xFFFFFFFFu && v2_idx != 0xFFFFFFFFu",
         [](unsigned a, unsigned b) {
             // The macros put the source text of the condition into the message, so these locals
             // must keep the names used in the expected strings.
             const unsigned v1_idx = a, v2_idx = b;
             CORE_PRECONDITION(v1_idx != 0xFFFFFFFFu && v2_idx != 0xFFFFFFFFu);
         }},
        {"assertion violated: v1_idx < v2_idx",
         [](unsigned a, unsigned b) {
             const unsigned v1_idx = a, v2_idx = b;
             CORE_ASSERTION(v1_idx < v2_idx);
         }},
        {"postcondition violated: v2_idx == 0",
         [](unsigned, unsigned b) {
             const unsigned v2_idx = b;
             CORE_POSTCONDITION(v2_idx == 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        try {
            c.check(v1_idx, v2_idx);
            FAIL() << "no exception";
        } catch (const std::logic_error& e) {
            // The handler shows that callers can catch the base class; the cast shows that the
            // thrown object is still a contract_violation.
            EXPECT_NE(dynamic_cast<const core::contract_violation*>(&e), nullptr);
            const std::string text = e.what();
            EXPECT_EQ(beforeLocation(text), c.expected);
            EXPECT_NE(text.find("contract_test.cpp:"), std::string::npos) << text;
        }
    }
}

TEST(NullLog, AcceptsEverythingSilently) {
    // Held by reference so that the last check can compare addresses: shared() must hand out one
    // and the same object.
    core::Log& log = core::NullLog::shared();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    log.info("");
    log.info("status", true);
    log.error("an error");
    log.event("");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(&core::NullLog::shared(), &log);
}

TEST(StderrLine, WritesOneLine) {
    // StderrLine ends its line when it is destroyed, so both objects must die before the captured
    // text is fetched. The unused one still writes a newline, hence the second "\n".
    testing::internal::CaptureStderr();
    { core::StderrLine() << "editor: config.json: " << 42 << ' ' << 1.5; }
    { core::StderrLine empty; }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "editor: config.json: 42 1.5\n\n");
}

} // namespace
