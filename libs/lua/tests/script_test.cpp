// Loading and running scripts: chunk names, failure texts with tracebacks, and the deadline.
#include "lua/script.h"

#include "lua/core_bindings.h"
#include "lua/runtime.h"
#include "lua_test_helpers.h"

#include <test_support/temp_dir.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>

namespace {

using lua_test::run;
using testing::HasSubstr;
using testing::StartsWith;

// The stream is a temporary and closes with the statement, so a load right after it sees the full
// content.
void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

TEST(LoadScriptFile, NamesTheFileAndLineInMessages) {
    test_support::TempDir dir;
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
    std::string path = dir.file("syntax.lua");
    writeFile(path, "local a = 1\nlocal b = = 2\n");
    std::optional<std::string> failure = lua::loadScriptFile(L, path);
    ASSERT_TRUE(failure);
    // The match is exact: a syntax error stops the load before anything runs, so there is no
    // traceback to append.
    EXPECT_EQ(*failure, path + ":2: unexpected symbol near '='");
    EXPECT_EQ(lua_gettop(L), 0);

    // A short relative path shows whole; a "#!" first line is skipped and the line numbers hold.
    lua_test::CurrentDirectory here(dir.path());
    writeFile(dir.file("runtime.lua"), "#!/usr/bin/env lua\nlocal x = 1\nerror('at three')\n");
    // A successful load leaves the chunk on the stack, and the protectedCall that follows consumes
    // it.
    ASSERT_EQ(lua::loadScriptFile(L, "runtime.lua"), std::nullopt);
    failure = lua::protectedCall(L, 0, 0);
    ASSERT_TRUE(failure);
    EXPECT_THAT(*failure, StartsWith("runtime.lua:3: at three\nstack traceback:"));
    EXPECT_EQ(lua::loadScriptFile(L, "syntax.lua").value_or(""), "syntax.lua:2: unexpected symbol near '='");
}

TEST(LoadScriptFile, ReportsFilesThatCannotBeRead) {
    test_support::TempDir dir;
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
    std::string missing = dir.file("missing.lua");
    EXPECT_EQ(lua::loadScriptFile(L, missing), "cannot open " + missing + ": No such file or directory");
    // A directory can be opened but not read, so it fails one step later than a missing file and
    // with a different verb.
    EXPECT_EQ(lua::loadScriptFile(L, dir.path().string()),
              "cannot read " + dir.path().string() + ": Is a directory");
    writeFile(dir.file("empty.lua"), "");
    EXPECT_EQ(lua::loadScriptFile(L, dir.file("empty.lua")), std::nullopt)
        << "an empty file is an empty chunk";
    // The empty chunk is still a function on the stack; one pop must bring the stack back to zero.
    lua_pop(L, 1);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST(ProtectedCall, FailureTextHasTheMessageAndEveryFrame) {
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
    lua_pushinteger(L, 99); // below the call: must stay
    // None of these calls is a tail call. Written as "return inner(x)", the call would replace
    // outer's frame and its line would vanish from the traceback.
    const std::string code = "local function inner(x)\n"
                             "  error('broken ' .. x)\n"
                             "end\n"
                             "function outer(x) inner(x) end\n"
                             "outer(5)\n";
    std::optional<std::string> failure = run(L, code);
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, "test:2: broken 5\n"
                        "stack traceback:\n"
                        "\t[C]: in function 'error'\n"
                        "\ttest:2: in function 'inner'\n"
                        "\ttest:4: in function 'outer'\n"
                        "\ttest:5: in main chunk");
    // Only the 99 may remain: the chunk, the error value and whatever the call added for itself
    // must be gone.
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(lua_tointeger(L, 1), 99);
}

TEST(ProtectedCall, ResultsArgumentsAndOddErrorValues) {
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
    // The 36 is the exact length of the source text and must change with it. The "=" in the chunk
    // name tells Lua to show the rest of the name as it is.
    ASSERT_EQ(lua::loadChunk(L, "local a, b = ... return a + b, a * b", 36, "=sum"), std::nullopt);
    lua_pushnumber(L, 3);
    lua_pushnumber(L, 4);
    // The two results replace the function and its arguments: 3 and 4 give the sum 7 at index 1
    // and the product 12 at index 2.
    ASSERT_EQ(lua::protectedCall(L, 2, 2), std::nullopt);
    ASSERT_EQ(lua_gettop(L), 2);
    EXPECT_EQ(lua_tonumber(L, 1), 7);
    EXPECT_EQ(lua_tonumber(L, 2), 12);
    lua_settop(L, 0);

    // A table has no text of its own to show, so the message names its type instead.
    EXPECT_THAT(run(L, "error({})").value_or(""),
                StartsWith("(error object is a table value)\nstack traceback:"));
    // Level 0 tells error to add no position, so the text starts with the bare message.
    EXPECT_THAT(run(L, "error('plain', 0)").value_or(""), StartsWith("plain\nstack traceback:"));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST(ProtectedCall, DeepStacksShowTheirEnds) {
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
    // The call down(40) stacks 41 frames of down, for n from 40 to 0, plus error and the main
    // chunk. Shown in full that would be 44 line breaks, so a count below 30 proves that the
    // middle was cut.
    std::optional<std::string> failure = run(L, "local function down(n)\n"
                                                "  if n == 0 then error('bottom') end\n"
                                                "  down(n - 1)\n"
                                                "end\n"
                                                "down(40)\n");
    ASSERT_TRUE(failure);
    EXPECT_THAT(*failure, HasSubstr("\n\t...\n"));
    EXPECT_THAT(*failure, HasSubstr("test:5: in main chunk"));
    EXPECT_LT(std::count(failure->begin(), failure->end(), '\n'), 30);
}

TEST(ScriptDeadline, InterruptsALoopOnceItHasPassed) {
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
    auto start = std::chrono::steady_clock::now();
    std::optional<std::string> failure;
    {
        lua::ScriptDeadline deadline(L, 0.2);
        failure = run(L, "local n = 0\nwhile true do n = n + 1 end\n");
        // The interrupt does not remove the hook; that happens when the deadline leaves its scope.
        EXPECT_NE(lua_gethook(L), nullptr);
    }
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(failure);
    EXPECT_THAT(*failure, StartsWith("test:2: script interrupted: ran longer than 0.2 s\nstack traceback:"));
    // The lower bound catches an interrupt that comes too early; the upper one is wide so that a
    // loaded machine does not fail the test.
    EXPECT_GE(elapsed, 0.2);
    EXPECT_LT(elapsed, 5.0);
    EXPECT_EQ(lua_gethook(L), nullptr) << "the hook goes with the scope";
    // The 0.2 s are long over by now, so a hook left behind would interrupt this loop.
    EXPECT_EQ(run(L, "for i = 1, 100000 do end"), std::nullopt);
}

TEST(ScriptDeadline, ReachesCoroutinesAndNests) {
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
    // The inner deadline must end first, which its own block ensures; its 60 seconds replace the
    // 0.2 only while that block lasts.
    lua::ScriptDeadline outer(L, 0.2);
    {
        lua::ScriptDeadline inner(L, 60);
        EXPECT_EQ(run(L, "for i = 1, 100000 do end"), std::nullopt);
    }
    // The outer deadline is back in force, inside a coroutine made under it too.
    std::optional<std::string> failure =
        run(L, "local co = coroutine.create(function() while true do end end)\n"
               "local ok, err = coroutine.resume(co)\n"
               "error(err, 0)\n");
    ASSERT_TRUE(failure);
    EXPECT_THAT(*failure, StartsWith("test:1: script interrupted: ran longer than 0.2 s"));
}

} // namespace
