// Runs one test script in a fresh state with the test table `t` and reports PASS or FAIL.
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

// The fixtures a script can run in, by the name of its folder; false for an unknown name.
bool hasFixture(const std::string& name);

// Runs the script at `path` in a fresh LuaRuntime prepared by the fixture `fixture`, under a deadline.
ScriptResult runScript(const std::string& path, const std::string& fixture,
                       double deadlineSeconds = scriptDeadlineSeconds);

} // namespace lua_test
