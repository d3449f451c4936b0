// The test-script runner and its test table `t`.
#include "script_runner.h"

#include "imgui_fixture.h"
#include "script_fixtures.h"

#include "lua/core_bindings.h"
#include "lua/runtime.h"
#include "lua/script.h"

#include <cstring>
#include <map>
#include <memory>

namespace lua_test {

namespace {

// Prepares the state; returns what the script's program objects live in, kept until the state closes.
using Fixture = std::shared_ptr<void> (*)(lua_State*);

const std::map<std::string, Fixture>& fixtures() {
    static const std::map<std::string, Fixture> all{
        {"core",
         [](lua_State* L) {
             lua::registerCoreBindings(L);
             return std::shared_ptr<void>();
         }},
        {"imgui", &prepareImGuiFixture},
        {"simulator", &simulatorFixture},
        {"editor", &editorFixture},
    };
    return all;
}

// Returns the table `t` and a function giving the number of checks made. A failure is raised at the
// calling line of the script; inside t.cases it also names the row.
constexpr const char* testTableSource = R"lua(
local count, row = 0, nil
local t = {}

local function show(v)
  if type(v) == "number" then return string.format("%.17g", v) end
  if type(v) == "string" then return string.format("%q", v) end
  return tostring(v)
end

local function fail(message, label)
  if label then message = label .. ": " .. message end
  if row then message = "row " .. row .. ": " .. message end
  error(message, 3)
end

function t.check(cond, label)
  count = count + 1
  if not cond then fail("check failed", label) end
end

function t.eq(a, b, label)
  count = count + 1
  if not (a == b or (a ~= a and b ~= b)) then fail("expected " .. show(b) .. ", got " .. show(a), label) end
end

function t.near(a, b, eps, label)
  count = count + 1
  if type(a) ~= "number" or not (math.abs(a - b) <= eps) then
    fail("expected " .. show(b) .. " within " .. show(eps) .. ", got " .. show(a), label)
  end
end

function t.raises(fn, text)
  count = count + 1
  local ok, err = pcall(fn)
  if ok then fail("expected an error" .. (text and " containing " .. show(text) or "")) end
  err = tostring(err)
  if text and not string.find(err, text, 1, true) then
    fail("expected an error containing " .. show(text) .. ", got " .. show(err))
  end
  return err
end

function t.cases(rows, fn)
  for i, r in ipairs(rows) do
    local outer = row
    row = i
    local ok, err = pcall(fn, unpack(r, 1, table.maxn(r)))
    row = outer
    if not ok then
      err = tostring(err)
      local mark = "row " .. i .. ": "
      if not string.find(err, mark, 1, true) then
        local position, rest = string.match(err, "^(.-:%d+: )(.*)$")
        err = position and (position .. mark .. rest) or (mark .. err)
      end
      error(err, 0)
    end
  end
end

return t, function() return count end
)lua";

// t.userdata([withMetatable]): an empty userdata of no registered type, with a metatable of its own when
// asked for; scripts have no newproxy.
int makeUserdata(lua_State* L) {
    bool withMetatable = lua_toboolean(L, 1) != 0;
    lua_newuserdata(L, 0);
    if (withMetatable) {
        lua_newtable(L);
        lua_setmetatable(L, -2);
    }
    return 1;
}

} // namespace

bool hasFixture(const std::string& name) {
    return fixtures().count(name) != 0;
}

ScriptResult runScript(const std::string& path, const std::string& fixture, double deadlineSeconds) {
    ScriptResult result;
    auto failWith = [&](const std::string& message) {
        result.report = "FAIL " + message;
        return result;
    };
    auto found = fixtures().find(fixture);
    if (found == fixtures().end()) return failWith(path + ": no fixture named '" + fixture + "'");

    std::shared_ptr<void> programObjects; // outlives the state: references in it point there
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
    programObjects = found->second(L);
    if (auto failure = lua::loadChunk(L, testTableSource, std::strlen(testTableSource), "=test table"))
        return failWith(*failure);
    if (auto failure = lua::protectedCall(L, 0, 2)) return failWith(*failure);
    int counter = lua_gettop(L);
    lua_pushcfunction(L, &makeUserdata);
    lua_setfield(L, counter - 1, "userdata");
    lua_pushvalue(L, counter - 1);
    lua_setglobal(L, "t");

    std::optional<std::string> failure = lua::loadScriptFile(L, path);
    if (!failure) {
        lua::ScriptDeadline deadline(L, deadlineSeconds);
        failure = lua::protectedCall(L, 0, 0);
    }
    lua_pushvalue(L, counter);
    lua_call(L, 0, 1);
    result.checks = static_cast<int>(lua_tonumber(L, -1));
    lua_pop(L, 1);

    if (failure) return failWith(*failure);
    if (result.checks == 0) return failWith(path + ": the script made no checks");
    result.passed = true;
    result.report = "PASS " + path + " (" + std::to_string(result.checks) + " checks)";
    return result;
}

} // namespace lua_test
