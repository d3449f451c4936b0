// What the GPU resources share with the GL 2D renderer's state.
#pragma once

#include "platform/render.h"

#include <cstdint>

namespace render::detail {

const Matrix& projection();
// Adds one draw call of `vertices` vertices to the counters.
void countDraw(std::uint32_t vertices);
// After a draw call of this many vertices: submits the queued work when the call was large. A software
// rasteriser (llvmpipe) bins triangles on the calling thread but rasterises them on its own threads
// only once work is submitted; without this, a frame's whole rasterisation would wait for its end.
void handOver(std::uint64_t vertices);
// Sets GL's blending for the mode; other values leave it alone.
void applyBlend(BlendMode mode);
// Compiles one shader stage; on failure writes `failurePrefix` + the info log + "\n" to standard
// error and returns 0.
std::uint32_t compileShader(std::uint32_t stage, const char* source, const char* failurePrefix);
// Links the program; on failure writes `failurePrefix` + the info log + "\n" to standard error.
void linkProgram(std::uint32_t program, const char* failurePrefix);

} // namespace render::detail
