// The owner of the document's Lua state: the standard libraries scripts get, where `require` finds
// modules, and the doors closed to scripts.
#pragma once

#include <lua.hpp>

#include <memory>

namespace lua {

// Appended to package.path: modules are found, after the default places, under scripts/package/ in the
// working directory (the installation directory).
inline constexpr const char* scriptModulePath = ";scripts/package/?.lua";

// One prepared Lua state. It opens exactly the base (with its coroutine functions), table, math, string
// and package libraries; scripts get no io, os or debug. It also closes the ways around that: no
// package.loadlib and no C module searchers (they reach any C function, the Lua library's own io and os
// included), and no binary chunks through load, loadstring, loadfile, dofile or require (they can break
// the virtual machine).
class LuaRuntime {
public:
    // Throws std::bad_alloc when no state can be created, std::runtime_error when it cannot be prepared.
    LuaRuntime();
    // Closes the state, which collects every Lua object and runs its finaliser.
    ~LuaRuntime();
    LuaRuntime(const LuaRuntime&) = delete;
    LuaRuntime& operator=(const LuaRuntime&) = delete;

    // The raw state, for registering bindings and running scripts. Valid while the runtime lives.
    lua_State* state() const { return state_.get(); }

private:
    struct Closer {
        void operator()(lua_State* L) const { lua_close(L); }
    };
    std::unique_ptr<lua_State, Closer> state_;
};

} // namespace lua
