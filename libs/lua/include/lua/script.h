// Running scripts: loading a file or a buffer as a chunk (source text only), calling it protected with a
// traceback in the failure text, a deadline that interrupts a script running too long, and a guard that
// puts the stack back.
#pragma once

#include <lua.hpp>

#include <optional>
#include <string>

namespace lua {

inline constexpr const char* binaryChunkText = "binary chunks are not accepted";
// Lua's message when an allocation fails (past the memory budget, for instance).
inline constexpr const char* outOfMemoryText = "not enough memory";

// Loads the source text in [data, data + size) as a chunk named `chunkName` and pushes it; refuses
// a precompiled (binary) chunk, which can break Lua 5.1's virtual machine. On failure pushes nothing
// and returns the message.
std::optional<std::string> loadChunk(lua_State* L, const char* data, std::size_t size, const char* chunkName);

// Loads the file at `path` as a chunk named "@" + path (so that messages name the file and line) and
// pushes it. A first line starting with '#' is skipped, as the Lua interpreter does. On failure pushes
// nothing and returns the message: "cannot open <path>: <reason>", "cannot read <path>: <reason>", a
// syntax error "<path>:<line>: ...", or binaryChunkText.
std::optional<std::string> loadScriptFile(lua_State* L, const std::string& path);

// Calls the function below its `nargs` arguments like lua_pcall. On success leaves `nresults` results
// and returns nothing; on failure leaves the stack as it was below the function and returns the error
// message, a newline, "stack traceback:" and one line per frame. After a failure for want of memory it
// collects all garbage and hands freed memory back to the system.
std::optional<std::string> protectedCall(lua_State* L, int nargs, int nresults);

// While in scope, a script on this state (or on a coroutine created meanwhile) that is still running
// after `seconds` raises "script interrupted: ran longer than <seconds> s", checked every 1,000
// instructions. Nothing stops a C function that never returns. Scopes nest: the outer deadline comes
// back when the inner one ends.
class ScriptDeadline {
public:
    ScriptDeadline(lua_State* L, double seconds);
    ~ScriptDeadline();
    ScriptDeadline(const ScriptDeadline&) = delete;
    ScriptDeadline& operator=(const ScriptDeadline&) = delete;

    // The seconds left before the innermost deadline in force on L (negative once passed), or infinity
    // when none is. For C functions that must stop by themselves: the hook does not run inside them.
    static double remainingSeconds(lua_State* L);

private:
    static void hook(lua_State* L, lua_Debug* ar);

    lua_State* L_;
    double deadline_; // on the steady clock, in seconds
    double seconds_;
    ScriptDeadline* previous_;
    lua_Hook previousHook_;
    int previousMask_;
    int previousCount_;
};

// Restores the stack to the height it had when the guard was made, whatever a run left on it.
class StackGuard {
public:
    explicit StackGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
    ~StackGuard() { lua_settop(L_, top_); }
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;

private:
    lua_State* L_;
    int top_;
};

} // namespace lua
