// The fixtures that test scripts run in beyond the core bindings: what each puts into the state, and
// the program objects it keeps alive until the state is closed.
#pragma once

#include "morl/mos.h"

#include <lua.hpp>

#include <memory>

namespace lua_test {

// An inverter: node 2 the input, node 3 the pulled-up output, an n-channel transistor from 3 to
// ground gated by 2; cross-referenced, with its dependents set up.
void buildInverter(morl::mos::Circuit& circuit);

// Core bindings, and the global `proxy`: a plain simulator proxy over the inverter, stabilized with
// the input undriven, so the output reads true.
std::shared_ptr<void> simulatorFixture(lua_State* L);

// Core and editor bindings over a headless document read from the repository (its component library,
// icons and configuration), with no stop-simulation handler:
//   editor             the document's Editor object
//   the circuit        the inverter, stabilized with the input undriven, behind editor:proxy()
//   trace layers       0 "open" and 1 "locked" (visible, locked)
//   fixture.setLayer(kind, index, layer)   puts component or segment `index` (0-based, kind
//                      "component" or "segment") of the current context on a trace layer, which
//                      scripts cannot do through the API
std::shared_ptr<void> editorFixture(lua_State* L);

} // namespace lua_test
