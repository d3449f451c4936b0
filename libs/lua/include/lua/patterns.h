// Bounded versions of the string library's pattern functions.
#pragma once

#include <lua.hpp>

namespace lua {

// Replaces string.find, string.match, string.gmatch and string.gsub of the open string library with
// versions that give the same results and errors, but raise "pattern too complex" when a match nests
// deeper than 200 levels or runs past the script deadline in force (10 s when there is none), where the
// library's own would overflow the C stack or run unstopped.
void installGuardedPatterns(lua_State* L);

} // namespace lua
