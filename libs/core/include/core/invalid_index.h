// The "no element" value of every 32-bit index into the model's and the simulator's vectors.
#pragma once

#include <cstdint>

// All bits set; scripts see it as UndefNode and UndefComponent.
inline constexpr std::uint32_t InvalidIndex = 0xFFFFFFFFu;
