// LuaRuntime: the libraries it opens, the module path, and the doors it closes.
#include "lua/runtime.h"

#include "lua/core_bindings.h"
#include "lua/script.h"
#include "lua_test_helpers.h"

#include <test_support/temp_dir.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

namespace {

using lua_test::run;

// A dumped chunk holds zero bytes, so the length from lua_tolstring is needed to copy it whole.
// The copy is made before the pop, after which Lua may collect the string. The check is an EXPECT
// because ASSERT cannot be used in a function that returns a value.
std::string dumpedChunk(lua_State* L) {
    EXPECT_EQ(run(L, "return string.dump(function() return 1 end)", 1), std::nullopt);
    std::size_t n = 0;
    const char* bytes = lua_tolstring(L, -1, &n);
    std::string chunk(bytes, n);
    lua_pop(L, 1);
    return chunk;
}

// The temporary stream closes at the end of the statement, so the content is on disk before the
// caller loads it.
void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

TEST(LuaRuntime, OpensTheChosenLibrariesOnly) {
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
    ASSERT_NE(L, nullptr);
    // The expected ending ";scripts/package/?.lua" is 22 characters long, hence the -22; what
    // precedes it in package.path is left open.
    EXPECT_EQ(run(L, R"(
        assert(io == nil and os == nil and debug == nil, "io, os and debug are closed")
        assert(type(string) == "table" and type(table) == "table" and type(math) == "table")
        assert(type(coroutine) == "table" and type(require) == "function")
        assert(string.sub(package.path, -22) == ";scripts/package/?.lua", package.path)
        assert(Vec2 == nil, "nothing registered yet")
    )"),
              std::nullopt);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST(LuaRuntime, RequireFindsModulesUnderTheScriptFolderOfTheWorkingDirectory) {
    // The module path is relative, so foo is looked for in scripts/package below this folder. The
    // second require must give the very same table, which shows that the module was cached and not
    // run again.
    lua_test::CurrentDirectory here(std::filesystem::path(LUA_TESTS_ROOT) / "data" / "runtime");
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
    EXPECT_EQ(run(L, "local foo = require 'foo' assert(foo.name == 'foo') assert(require 'foo' == foo)"),
              std::nullopt);
}

TEST(LuaRuntime, GlobalsAreSharedAndStatesAreIndependent) {
    lua::LuaRuntime first;
    lua::LuaRuntime second;
    ASSERT_EQ(run(first.state(), "console_value = 7"), std::nullopt);
    EXPECT_EQ(run(first.state(), "assert(console_value == 7)"), std::nullopt);
    EXPECT_EQ(run(second.state(), "assert(console_value == nil)"), std::nullopt);
}

// Precompiled chunks reach the virtual machine unchecked; every way of loading code refuses them.
TEST(LuaRuntime, RefusesBinaryChunksFromFiles) {
    test_support::TempDir dir;
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
    std::string chunk = dumpedChunk(L);
    ASSERT_FALSE(chunk.empty());
    // Lua marks a precompiled chunk by this first byte; without it the refusals below would prove
    // nothing about binary chunks.
    ASSERT_EQ(chunk[0], '\x1b');
    writeFile(dir.file("binary.lua"), chunk);
    // A loader skips a first line starting with "#", so here the binary mark comes only after that
    // line. A check of the file's first byte alone would miss it.
    writeFile(dir.file("shebang.lua"), "#!/usr/bin/lua\n" + chunk);
    // require passes the module name to the chunk, so returning "..." makes the module's value its
    // own name, "source".
    writeFile(dir.file("source.lua"), "#!/usr/bin/lua\nreturn ...");

    for (const char* name : {"binary.lua", "shebang.lua"}) {
        SCOPED_TRACE(name);
        std::string path = dir.file(name);
        EXPECT_EQ(lua::loadScriptFile(L, path), std::string(lua::binaryChunkText));
        EXPECT_EQ(lua_gettop(L), 0);
        // The path travels as a global and not as text inside the script, so it needs no quoting.
        lua_pushstring(L, path.c_str());
        lua_setglobal(L, "path");
        // loadfile returns nil and the message while dofile raises it; in both the text must match
        // exactly, with no position in front.
        EXPECT_EQ(run(L, R"(
            local f, err = loadfile(path)
            assert(f == nil and err == "binary chunks are not accepted", err)
            local ok, err = pcall(dofile, path)
            assert(not ok and err == "binary chunks are not accepted", err)
        )"),
                  std::nullopt);
    }

    lua_pushstring(L, (dir.path().string() + "/?.lua").c_str());
    lua_setglobal(L, "path");
    // require wraps the loader's message in its own, so both parts are searched for; the final
    // true makes each search plain text, not a pattern.
    EXPECT_EQ(run(L, R"(
        package.path = path
        local ok, err = pcall(require, "binary")
        assert(not ok and string.find(err, "error loading module 'binary' from file", 1, true), err)
        assert(string.find(err, "binary chunks are not accepted", 1, true), err)
        assert(require("source") == "source", "a source module still loads, after a first #! line")
    )"),
              std::nullopt);
}

TEST(LuaRuntime, RegistersTheCoreBindingsOnce) {
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
    lua::registerCoreBindings(L);
    EXPECT_EQ(lua_gettop(L), 0);
    // Each name doubles as the assertion message, so a failure says which binding is absent or of
    // the wrong type.
    EXPECT_EQ(run(L, R"(
        for _, name in ipairs{"sign", "abs", "lendirx", "lendiry", "pointDirection", "pointDistance",
            "crossProduct", "dotProduct", "pointDistanceToLine", "lerp", "clampi", "clamp", "write1b", "write2b",
            "write4b", "write1f", "write2f", "read1b", "read2b", "read4b", "read1f", "read2f", "bit32_bor",
            "bit32_band", "bit32_bxor", "bit32_bnot", "bit32_bsr", "bit32_bsl"} do
          assert(type(_G[name]) == "function", name)
        end
        for _, name in ipairs{"Size", "Vec2", "Pos", "StreamData", "StreamReader"} do
          assert(type(_G[name]) == "table", name)
        end
    )"),
              std::nullopt);
}

TEST(LuaRuntime, AScriptPastTheMemoryBudgetFailsAndItsMemoryIsCollected) {
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
    // This is 64 MiB, so the limit of budget / 4 used below allows 16 MiB above the starting
    // level.
    constexpr std::size_t budget = std::size_t{64} << 20;
    runtime.setMemoryBudget(budget);
    const std::size_t before = runtime.memoryUsed();
    // (Lua halves its concatenation buffer at each collection, so some of it stays.)
    // Each round doubles the string: without a budget this grows until the system refuses.
    ASSERT_EQ(luaL_loadstring(L, "local s = 'x' while true do s = s .. s end"), 0);
    std::optional<std::string> failure = lua::protectedCall(L, 0, 0);
    ASSERT_TRUE(failure);
    // The exact match also shows that an out-of-memory failure carries no traceback, unlike
    // ordinary script errors.
    EXPECT_EQ(*failure, "not enough memory");
    // No collection is requested here: the memory must already be released when protectedCall
    // returns.
    EXPECT_LT(runtime.memoryUsed(), before + budget / 4);

    // Caught inside the script and raised again as text: collected all the same, and the state goes on.
    ASSERT_EQ(
        luaL_loadstring(L, "big = {} local ok, e = pcall(function() local s = 'x' while true do s = s .. s "
                           "big[#big + 1] = s end end) big = nil error(e)"),
        0);
    // The global table keeps every doubled string reachable until it is set to nil just before the
    // raise. The error is by then an ordinary one raised by the script, which may gain a position
    // and a traceback, so the text is searched and not compared whole.
    failure = lua::protectedCall(L, 0, 0);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("not enough memory"), std::string::npos);
    EXPECT_LT(runtime.memoryUsed(), before + budget / 4);
    EXPECT_EQ(run(L, "return #string.rep('y', 1000)", 1), std::nullopt);
    EXPECT_EQ(lua_tointeger(L, -1), 1000);
}

TEST(LuaRuntime, PrintReachesAPipeAtOnce) {
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
    // Output still buffered from before must leave now, or it would land in the pipe ahead of the
    // printed line.
    std::fflush(stdout);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const int saved = dup(STDOUT_FILENO);
    dup2(ends[1], STDOUT_FILENO);
    // The result is kept and checked only after stdout is restored, since a test failure reported
    // now would itself go into the pipe.
    std::optional<std::string> failure = run(L, "print('to the pipe', 42)");
    // Nothing here flushes: what the pipe holds now is what print itself delivered.
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    char text[64] = {};
    const ssize_t n = read(ends[0], text, sizeof text - 1);
    // Putting the saved descriptor back also drops stdout's hold on the pipe's write end.
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(ends[0]);
    close(ends[1]);
    EXPECT_EQ(failure, std::nullopt);
    EXPECT_EQ(std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0), "to the pipe\t42\n");
}

} // namespace
