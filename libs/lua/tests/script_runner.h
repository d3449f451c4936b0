// Runs one test script in a fresh state with the test table `t` and reports PASS or FAIL.
//
// What a script gets in `t` (each call counts as one check; a failure names the calling line):
//   t.check(cond, label)      fails when cond is false or nil
//   t.eq(a, b, label)         a == b (two NaNs count as equal)
//   t.near(a, b, eps, label)  |a - b| <= eps
//   t.raises(fn, text)        fn() must raise an error containing the plain text; returns the message
//   t.cases(rows, fn)         calls fn(unpack(row)) for each row; a failure also names the row number
#pragma once

#include <string>

namespace lua_test {

inline constexpr double scriptDeadlineSeconds = 10.0;

struct ScriptResult {
    bool passed = false;
    int checks = 0;
    // "PASS <file> (<n> checks)", or "FAIL <file>:<line>: <message>" followed by the traceback.
    std::string report;
};

// The fixtures a script can run in, by the name of its folder: "core" (the core bindings), "imgui"
// (the core bindings, the ImGui table on a headless context, and `imtest`, see imgui_fixture.h),
// "simulator" and "editor" (see script_fixtures.h). False for an unknown name.
bool hasFixture(const std::string& name);

// Runs the script at `path` in a fresh LuaRuntime prepared by the fixture `fixture`, under a deadline.
ScriptResult runScript(const std::string& path, const std::string& fixture,
                       double deadlineSeconds = scriptDeadlineSeconds);

} // namespace lua_test
