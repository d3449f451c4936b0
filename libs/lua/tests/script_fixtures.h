// The fixtures that test scripts run in beyond the core bindings: what each puts into the state, and
// the program objects it keeps alive until the state is closed.
#pragma once

#include <lua.hpp>

#include <memory>

namespace lua_test {

// Core bindings, and the global `proxy`: a plain simulator proxy over an inverter (node 2 the input,
// node 3 the pulled-up output, an n-channel transistor from 3 to ground gated by 2), stabilized with
// the input undriven, so the output reads true.
std::shared_ptr<void> simulatorFixture(lua_State* L);

// Core and editor bindings, and the global `ctx`: the root context of a workspace that reads the
// repository's component library.
std::shared_ptr<void> editorFixture(lua_State* L);

} // namespace lua_test
