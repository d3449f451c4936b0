// The script test runner reports where a script fails.
#include "script_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::HasSubstr;
using testing::StartsWith;

// Paths are relative to the tests folder, the working directory of lua_tests.
lua_test::ScriptResult runFixture(const char* name, double deadline = lua_test::scriptDeadlineSeconds) {
    // The path is passed on as given, so the reports expected below quote it in this relative
    // form.
    return lua_test::runScript(std::string("data/runner/") + name, "core", deadline);
}

TEST(ScriptRunner, PassingScriptCountsItsChecks) {
    lua_test::ScriptResult result = runFixture("passes.lua");
    EXPECT_TRUE(result.passed) << result.report;
    EXPECT_EQ(result.checks, 7) << "t.raises and each t.eq count once";
    EXPECT_EQ(result.report, "PASS data/runner/passes.lua (7 checks)");
}

// The checks raise through fail() at error level 3: level 1 is fail, level 2 the t function, level
// 3 the script line that called it, which is the line each report must name.
TEST(ScriptRunner, FailuresNameTheScriptLine) {
    struct Case {
        const char* file;
        const char* start;
    };
    // A report names a line only where one is at fault: no_checks.lua gets the bare path,
    // missing.lua the loader's own text. In case_error.lua the error comes from outside fail(), so
    // t.cases inserts "row 3: " after the position; failing_case.lua already carries its row.
    const Case cases[] = {
        {"failing_check.lua",
         "FAIL data/runner/failing_check.lua:3: value is even: check failed\nstack traceback:"},
        {"failing_eq.lua", "FAIL data/runner/failing_eq.lua:2: expected 4, got 5\n"},
        {"binding_error.lua",
         "FAIL data/runner/binding_error.lua:4: bad argument #2 to 'write1b' (integer expected, got 2.5)\n"},
        {"syntax_error.lua", "FAIL data/runner/syntax_error.lua:2: unexpected symbol near '='"},
        {"failing_case.lua", "FAIL data/runner/failing_case.lua:4: row 2: expected 9, got 4"},
        {"case_error.lua", "FAIL data/runner/case_error.lua:3: row 3: sol: no matching function call"},
        {"no_checks.lua", "FAIL data/runner/no_checks.lua: the script made no checks"},
        {"missing.lua", "FAIL cannot open data/runner/missing.lua: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        lua_test::ScriptResult result = runFixture(c.file);
        EXPECT_FALSE(result.passed);
        EXPECT_THAT(result.report, StartsWith(c.start));
    }
    EXPECT_THAT(runFixture("binding_error.lua").report,
                HasSubstr("\n\tdata/runner/binding_error.lua:4: in function 'write'"));
}

// The count still reads 1 because the runner asks its counter after the failed call, once the
// deadline's scope has ended.
TEST(ScriptRunner, EndlessLoopEndsAtTheDeadline) {
    lua_test::ScriptResult result = runFixture("endless.lua", 0.2);
    EXPECT_FALSE(result.passed);
    EXPECT_THAT(result.report,
                StartsWith("FAIL data/runner/endless.lua:2: script interrupted: ran longer than 0.2 s"));
    EXPECT_EQ(result.checks, 1);
}

// The fixture is looked up before anything is loaded, so even a script that passes fails here.
TEST(ScriptRunner, UnknownFixtureFails) {
    lua_test::ScriptResult result = lua_test::runScript("data/runner/passes.lua", "nothing");
    EXPECT_FALSE(result.passed);
    EXPECT_EQ(result.report, "FAIL data/runner/passes.lua: no fixture named 'nothing'");
}

} // namespace
