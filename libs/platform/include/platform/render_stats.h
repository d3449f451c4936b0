// The GL 2D renderer's draw counters. Kept apart from the renderer so that code which only reports
// them (the toolkit's drawing interface) includes and links no GL.
#pragma once

#include <cstdint>

namespace render {

struct Stats {
    std::uint32_t drawCalls = 0; // GL draw calls issued
    std::uint32_t vertices = 0;  // vertices those calls drew
    std::uint32_t flushes = 0;   // batches flushed with at least one vertex
};

} // namespace render
