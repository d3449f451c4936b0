// The owner of the document's Lua state: the standard libraries scripts get, where `require` finds
// modules, and the doors closed to scripts.
#pragma once

#include <lua.hpp>

#include <cstddef>
#include <memory>

namespace lua {

// Appended to package.path: modules are found, after the default places, under scripts/package/ in the
// working directory (the installation directory).
inline constexpr const char* scriptModulePath = ";scripts/package/?.lua";

// How much memory the scripts' state may hold; past it an allocation fails with "not enough memory".
inline constexpr std::size_t defaultMemoryBudget = std::size_t{1} << 30;

// One prepared Lua state. It opens exactly the base (with its coroutine functions), table, math, string
// and package libraries; scripts get no io, os or debug. It also closes the ways around that: no
// package.loadlib and no C module searchers (they reach any C function, the Lua library's own io and os
// included), and no binary chunks through load, loadstring, loadfile, dofile or require (they can break
// the virtual machine). Nor do scripts get newproxy, the only way to a finaliser of their own (Lua runs
// finalisers where no deadline reaches), and the pattern functions of the string library are bounded
// (installGuardedPatterns).
class LuaRuntime {
public:
    // The state's allocation count; the allocator reads it, so it outlives the state.
    struct Memory {
        std::size_t used = 0;
        std::size_t budget = defaultMemoryBudget;
    };

    // Throws std::bad_alloc when no state can be created, std::runtime_error when it cannot be prepared.
    LuaRuntime();
    // Closes the state, which collects every Lua object and runs its finaliser.
    ~LuaRuntime();
    LuaRuntime(const LuaRuntime&) = delete;
    LuaRuntime& operator=(const LuaRuntime&) = delete;

    // The raw state, for registering bindings and running scripts. Valid while the runtime lives.
    lua_State* state() const { return state_.get(); }

    // The bytes the state holds now, and the most it may hold (at least what it holds already counts as
    // used: a smaller budget only refuses further growth).
    std::size_t memoryUsed() const { return memory_->used; }
    void setMemoryBudget(std::size_t bytes) { memory_->budget = bytes; }

private:
    struct Closer {
        void operator()(lua_State* L) const { lua_close(L); }
    };
    std::unique_ptr<Memory> memory_; // declared first: destroyed after the state
    std::unique_ptr<lua_State, Closer> state_;
};

} // namespace lua
