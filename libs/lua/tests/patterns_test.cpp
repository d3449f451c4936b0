// The bounded pattern functions: the library's results on a table of patterns and subjects, and a
// refusal where the library's own would crash or run past the deadline.
#include "lua/patterns.h"

#include "lua/runtime.h"
#include "lua/script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using testing::HasSubstr;

struct Closer {
    void operator()(lua_State* L) const { lua_close(L); }
};

// A bare state with the library's string functions kept as `library.*` and the bounded ones installed
// in `string`.
std::unique_ptr<lua_State, Closer> stateWithBoth() {
    std::unique_ptr<lua_State, Closer> state(luaL_newstate());
    lua_State* L = state.get();
    const luaL_Reg libraries[] = {
        {"", luaopen_base}, {LUA_STRLIBNAME, luaopen_string}, {LUA_TABLIBNAME, luaopen_table}};
    for (const luaL_Reg& library : libraries) {
        lua_pushcfunction(L, library.func);
        lua_pushstring(L, library.name);
        lua_call(L, 1, 0);
    }
    EXPECT_EQ(luaL_dostring(L, "library = { find = string.find, match = string.match, "
                               "gmatch = string.gmatch, gsub = string.gsub }"),
              0);
    lua::installGuardedPatterns(L);
    return state;
}

std::string runChunk(lua_State* L, const std::string& chunk) {
    if (luaL_dostring(L, chunk.c_str()) != 0) {
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        return "error: " + message;
    }
    std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_settop(L, 0);
    return result;
}

// Every case runs through both sets of functions: all results (or the error text) must be equal.
constexpr const char* comparison = R"lua(
local subjects = {
  "", "a", "aaa", "hello world", "  trim me  ", "key = value; other=2", "(a(b)c)(d)", "x=1, y=22, z=333",
  "THE (quick) fox", "a.b.c", "[x]", "a\0b\0c", "%d%%", "abc123def456", "one two  three", "^caret$",
  "aXbXXc", "\255\128\1", "f(g(h(i)))", "aaab", "ababab", "  ", "\n\tline\r\n",
}
local patterns = {
  "", "a", "a*", "a+", "a-", "a?", ".", ".-", ".*", "^a", "a$", "^$", "^", "$", "%a+", "%d+", "%s*",
  "%w+", "%p", "%l%u", "%A+", "%S+", "%x+", "%c", "%z", "[abc]", "[^abc]+", "[a-c]+", "[%a_][%w_]*",
  "[]]", "[^]]", "[a-]", "[-a]", "[%]]", "(a)", "(a*)", "()a()", "(%w+)%s*=%s*(%w+)", "((a)(b))",
  "(h)(.)%2", "(.)%1", "%b()", "%bxX", "%b((", "%f[%w]%w+", "%f[%W]", "%f[%z]", "%f[^%z]", "^(.-)%s*$",
  "%s*(.-)%s*$", "x=(%d+)", "(%d+)", ".-b", "a-b", "[%d%.]+", "%.", "%%", "a%", "[a", "%b", "%bx",
  "%f", "%fx", "(()", "a)", "%1", "(a)%2", "(()%1)", "(a%1)", "\0", "a\0b", "[\0-\1]", "^^", "$$",
  "a$b", "%^", "[%^c]", "((((((((((((((((((((((((((((((((a))))))))))))))))))))))))))))))))",
  "(((((((((((((((((((((((((((((((((a)))))))))))))))))))))))))))))))))",
}
local replacements = { "<%0>", "%1-%1", "%%", "x%", "%2", "%a", 7, { a = "A", hello = false, x = 1 },
  function(a, b) return b end, function() return {} end, function() end }

local function pack(ok, ...) return { ok = ok, n = select("#", ...), ... } end
local function show(r)
  local parts = { tostring(r.ok) }
  for i = 1, r.n do
    parts[#parts + 1] = type(r[i]) .. (type(r[i]) == "function" and "" or ":" .. tostring(r[i]))
  end
  return table.concat(parts, "|")
end
local function collect(gmatch, s, p)
  local out = {}
  local ok, err = pcall(function()
    local count = 0
    for a, b, c in gmatch(s, p) do
      out[#out + 1] = tostring(a) .. "," .. tostring(b) .. "," .. tostring(c)
      count = count + 1
      if count > 100 then break end
    end
  end)
  return tostring(ok) .. "|" .. tostring(err) .. "|" .. table.concat(out, ";")
end

local mismatches, count = {}, 0
local function compare(what, a, b)
  count = count + 1
  if a ~= b then mismatches[#mismatches + 1] = what .. "\n  library: " .. a .. "\n  bounded: " .. b end
end
for _, s in ipairs(subjects) do
  for _, p in ipairs(patterns) do
    local label = string.format("%q %q", s, p)
    for _, init in ipairs({ "none", 1, 2, -2, 0, 100 }) do
      if init == "none" then init = nil end
      compare("find " .. label .. " " .. tostring(init),
        show(pack(pcall(library.find, s, p, init))), show(pack(pcall(string.find, s, p, init))))
      compare("match " .. label .. " " .. tostring(init),
        show(pack(pcall(library.match, s, p, init))), show(pack(pcall(string.match, s, p, init))))
    end
    compare("plain find " .. label, show(pack(pcall(library.find, s, p, 1, true))),
      show(pack(pcall(string.find, s, p, 1, true))))
    compare("gmatch " .. label, collect(library.gmatch, s, p), collect(string.gmatch, s, p))
    for i, r in ipairs(replacements) do
      for _, limit in ipairs({ "none", 1, 0 }) do
        if limit == "none" then limit = nil end
        compare("gsub " .. label .. " #" .. i .. " " .. tostring(limit),
          show(pack(pcall(library.gsub, s, p, r, limit))), show(pack(pcall(string.gsub, s, p, r, limit))))
      end
    end
  end
end
-- Argument errors name the same argument.
for _, args in ipairs({ { nil, "a" }, { "a" }, { "a", "b", "x" }, { {}, "a" } }) do
  for _, f in ipairs({ "find", "match", "gmatch", "gsub" }) do
    compare(f .. " bad arguments", show(pack(pcall(library[f], args[1], args[2], args[3]))),
      show(pack(pcall(string[f], args[1], args[2], args[3]))))
  end
end
compare("gsub bad replacement", show(pack(pcall(library.gsub, "a", "a", true))),
  show(pack(pcall(string.gsub, "a", "a", true))))
assert(count > 10000, "too few cases ran: " .. count)
return table.concat(mismatches, "\n")
)lua";

TEST(GuardedPatterns, GiveTheLibrarysResultsAndErrors) {
    auto state = stateWithBoth();
    EXPECT_EQ(runChunk(state.get(), comparison), "");
}

TEST(GuardedPatterns, MethodCallsAndTheRuntimeUseTheBoundedFunctions) {
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
    // A pattern nesting past the bound is refused instead of overflowing the stack, as a method too (whose
    // message names the calling line).
    EXPECT_EQ(
        runChunk(L, "local ok, e = pcall(string.find, string.rep('a', 1000000), string.rep('a?', 1000000))\n"
                    "local ok2, e2 = pcall(function() return ('a'):rep(500):match(('a?'):rep(500)) end)\n"
                    "return tostring(ok) .. e .. tostring(ok2) .. e2:match(': (.*)$')"),
        "falsepattern too complexfalsepattern too complex");
    // Within the bound the results are the library's.
    EXPECT_EQ(
        runChunk(L, "return select(2, string.find(string.rep('a', 150), string.rep('a?', 150) .. '$'))"),
        "150");
}

TEST(GuardedPatterns, StopAtTheScriptDeadline) {
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
    // Backtracking of this pattern takes minutes with the library; the deadline ends it.
    ASSERT_EQ(luaL_loadstring(L, "return string.find(string.rep('a', 3000), string.rep('.-', 6) .. 'b')"), 0);
    auto start = std::chrono::steady_clock::now();
    std::optional<std::string> failure;
    {
        lua::ScriptDeadline deadline(L, 0.3);
        failure = lua::protectedCall(L, 0, 1);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(failure);
    EXPECT_THAT(*failure, HasSubstr("pattern too complex"));
    EXPECT_LT(seconds, 2.0);

    // A replacement function is script code: the ordinary deadline check reaches it.
    ASSERT_EQ(luaL_loadstring(L, "return string.gsub('abc', '%w', function() while true do end end)"), 0);
    {
        lua::ScriptDeadline deadline(L, 0.2);
        failure = lua::protectedCall(L, 0, 1);
    }
    ASSERT_TRUE(failure);
    EXPECT_THAT(*failure, HasSubstr("script interrupted"));
}

// Seconds taken by `calls` calls of string.find(subject, pattern), each made from C (no script instruction
// runs between them, as none may run for hundreds of calls before the interpreter's deadline check),
// and the last call's error.
double secondsOfCalls(lua_State* L, int calls, const std::string& subject, const std::string& pattern,
                      std::string& error) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) {
        lua_getglobal(L, "string");
        lua_getfield(L, -1, "find");
        lua_remove(L, -2);
        lua_pushlstring(L, subject.data(), subject.size());
        lua_pushlstring(L, pattern.data(), pattern.size());
        error = lua_pcall(L, 2, 0, 0) == 0 ? "" : lua_tostring(L, -1);
        lua_settop(L, 0);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(GuardedPatterns, CallsMadePastTheDeadlineEndAtOnce) {
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
    lua::ScriptDeadline deadline(L, 0);
    constexpr int calls = 2000;
    std::string error;
    // A call of a few hundred steps, which still completes.
    const double shortCalls = secondsOfCalls(L, calls, std::string(20, 'a'), "a-b", error);
    EXPECT_EQ(error, "");
    // One that would backtrack for seconds: it must cost about as much, not tens of thousands of steps.
    const double longCalls = secondsOfCalls(L, calls, std::string(40, 'a'), ".-.-.-.-b", error);
    EXPECT_THAT(error, HasSubstr("pattern too complex"));
    EXPECT_LT(longCalls, 10 * shortCalls + 0.05) << "short calls " << shortCalls << " s";
}

} // namespace
