// The Lua API of the switch-level simulator: the circuit records Transistor, Node and Circuit, the
// "none" indices UndefNode and UndefComponent, and SimulatorProxy, through which scripts drive the
// program's simulator.
#pragma once

#include "morl/proxy.h"

#include <lua.hpp>

namespace lua {

inline constexpr const char* staleProxyText = "simulator proxy no longer exists; fetch it again with proxy()";

// Registers Transistor, Node, Circuit, UndefNode, UndefComponent and SimulatorProxy, in this order, with
// the list views they use. registerCoreBindings calls it last.
void registerSimulatorBindings(lua_State* L);

// Whether `proxy` is still one that `owner` hands out (its plain proxy or its current recording proxy).
// It compares addresses only: the proxy may already be destroyed when it is asked.
using ProxyCheck = bool (*)(const void* owner, const morl::SimulatorProxy* proxy);

// Pushes a SimulatorProxy for `proxy`, which the program owns. Every call through it first asks `check`
// with `owner`; when the proxy is no longer current the call raises staleProxyText and touches nothing.
// Without a check the proxy must outlive the Lua state.
void pushSimulatorProxy(lua_State* L, morl::SimulatorProxy& proxy, const void* owner = nullptr,
                        ProxyCheck check = nullptr);

} // namespace lua
