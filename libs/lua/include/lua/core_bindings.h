// The Lua API of the core types: math globals, Size, Vec2 (also named Pos), byte streams with their
// read and write functions, 32-bit bit operations, and the simulator.
#pragma once

#include <lua.hpp>

namespace lua {

// Registers, in this order: sign, abs, lendirx, lendiry, pointDirection, pointDistance, crossProduct,
// dotProduct, pointDistanceToLine, lerp, clampi, clamp; Size; Vec2 and Pos; StreamData, StreamReader;
// write1b, write2b, write4b, write1f, write2f, read1b, read2b, read4b, read1f, read2f; bit32_bor,
// bit32_band, bit32_bxor, bit32_bnot, bit32_bsr, bit32_bsl; Transistor, Node, Circuit, UndefNode,
// UndefComponent, SimulatorProxy (lua/simulator_bindings.h). Call once per state. Throws
// std::runtime_error when Lua fails (out of memory).
void registerCoreBindings(lua_State* L);

} // namespace lua
