// The GL 2D renderer: one process-wide immediate-mode state that expands points, lines and quads into
// triangles on the CPU and draws each run of one drawing state in a single call.
//
// Index
//   - types: PrimitiveMode, BlendMode, Vertex
//   - set-up: initGl, glReady, initRenderer, shutdownRenderer
//   - drawing state: colour, point size, line width, smoothing, blend mode, texture; scope guards
//   - primitives: begin/vertex/end, drawPoint, drawLine, drawRect, drawTexturedRect, dashed lines
//   - batch and frame: flush, clear, clearWithColor, stats
//   - projection, viewport and clip
//   - probe: the open batch, for tests
//
// Coordinates are floats in projection units (after setOrtho(0, w, h, 0), pixels with the origin at
// the top-left). Colours are packed 32-bit RGBA, red in the lowest byte (wy::packColor's form).
// Everything runs on the thread whose GL context is current.
#pragma once

#include "platform/render_stats.h"

#include <array>
#include <cstdint>
#include <vector>

namespace render {

class Texture;

// 0 points, 1 lines, 2 line loop, 3 triangles, 4 quads.
using PrimitiveMode = int;
inline constexpr PrimitiveMode kPoints = 0;
inline constexpr PrimitiveMode kLines = 1;
inline constexpr PrimitiveMode kLineLoop = 2;
inline constexpr PrimitiveMode kTriangles = 3;
inline constexpr PrimitiveMode kQuads = 4;

// 0 none (blending off), 1 alpha, 2 additive, 3 premultiplied; any other value leaves GL's blend
// state as it is.
using BlendMode = int;
inline constexpr BlendMode kBlendNone = 0;
inline constexpr BlendMode kBlendAlpha = 1;
inline constexpr BlendMode kBlendAdditive = 2;
inline constexpr BlendMode kBlendPremultiplied = 3;

// The stream buffer's vertex: 28 bytes, tightly packed.
struct Vertex {
    float x = 0, y = 0;           // position in projection units
    float u = 0, v = 0;           // texture coordinates
    float localX = 0, localY = 0; // position inside the point or line shape, -1..1
    std::uint32_t color = 0;      // bytes r, g, b, a in memory order
};
static_assert(sizeof(Vertex) == 28);

using Matrix = std::array<float, 16>; // column-major

// ---- set-up ---------------------------------------------------------------------------------------
using ProcAddress = void (*(*)(const char*))();
// Loads the OpenGL 3.3 core entry points through the window system's lookup (glfwGetProcAddress);
// true when a 3.3 core context answered.
bool initGl(ProcAddress procAddress);
bool glReady();
// Builds the quad program and its buffers and sets the default projection (the unit square, origin
// top-left). Nothing when already ready; a message on standard error before initGl.
void initRenderer();
// Deletes the program and buffers and clears the clip; the transform stack and queued vertices stay.
void shutdownRenderer();

// ---- drawing state (no setter flushes) ----------------------------------------------------------
void setColor(std::uint32_t color);
std::uint32_t color();
void setPointSize(float diameter);
float pointSize();
void setLineWidth(float width);
float lineWidth();
void setSmooth(bool smooth);
bool smooth();
void setBlendMode(BlendMode mode);
BlendMode blendMode();
// Null draws untextured. The texture must outlive the batch that uses it (the next flush).
void setTexture(const Texture* texture);

class BlendModeScope {
public:
    explicit BlendModeScope(BlendMode mode);
    ~BlendModeScope();
    BlendModeScope(const BlendModeScope&) = delete;
    BlendModeScope& operator=(const BlendModeScope&) = delete;

private:
    BlendMode saved_;
};

class SmoothScope {
public:
    explicit SmoothScope(bool smooth);
    ~SmoothScope();
    SmoothScope(const SmoothScope&) = delete;
    SmoothScope& operator=(const SmoothScope&) = delete;

private:
    bool saved_;
};

// ---- primitives -------------------------------------------------------------------------------------
// Texture, blend mode and smoothing are fixed for the batch at begin: changes made between begin and
// end apply from the next begin. Colour applies from the next vertex, width and size from the next
// point or line.
void begin(PrimitiveMode mode);
void vertex(float x, float y);
void vertex(float x, float y, float u, float v);
void end();

void drawPoint(float x, float y);
void drawLine(float x0, float y0, float x1, float y1);
// Corners (x0, y0), (x1, y0), (x1, y1), (x0, y1): a closed outline or a filled quad.
void drawRect(bool outline, float x0, float y0, float x1, float y1);
// A quad over the current texture, (0, 0) at (x0, y0) and (1, 1) at (x1, y1).
void drawTexturedRect(float x0, float y0, float x1, float y1);
// Emit vertex pairs only, inside the caller's begin(kLines) ... end(): dashes 6 long every 11.
void dashedLine(float x0, float y0, float x1, float y1);
// The rectangle's edges through pixel centres (each coordinate floored plus 0.5), dashed.
void drawDashedRect(float x0, float y0, float x1, float y1);

// Fills the rectangle with the colour by a clear of the viewport, when that writes exactly what
// drawRect(false, ...) would: the colour is opaque, blending is off or alpha, no texture or clip is
// set, and the rectangle covers the whole viewport under the current projection. A clear spares a
// software rasteriser shading and blending every pixel. The open batch is flushed before the clear;
// false, with nothing flushed or drawn, when a condition does not hold.
bool fillViewportRect(float x0, float y0, float x1, float y1);

// ---- batch and frame -------------------------------------------------------------------------------
// Draws the open batch; before initRenderer it discards it.
void flush();
// Flushes, then hands everything drawn so far to the driver (glFlush): a software rasteriser then
// rasterises it on its own threads while the caller goes on preparing what follows.
void submit();
// Flushes, then clears the colour buffer with GL's current clear colour.
void clear();
// Flushes, then clears to the colour; GL's clear colour is left as it was.
void clearWithColor(std::uint32_t color);
Stats stats();
void resetStats();

// ---- projection, viewport, clip ---------------------------------------------------------------------
// Flushes and sets an orthographic projection. Callers pass bottom = height and top = 0 for a top-left
// origin. With left == right or bottom == top (no matrix exists) the projection is kept.
void setOrtho(float left, float right, float bottom, float top);
void pushTransform();
// Nothing (no flush) on an empty stack.
void popTransform();
// Flushes, sets GL's viewport, remembers it and re-applies the clip against it.
void setViewport(int x, int y, int width, int height);
// A clip in viewport pixels, top-left origin, intersected with the active one; negative sizes are 0.
void pushClip(int x, int y, int width, int height);
// Nothing (no flush) on an empty stack.
void popClip();
bool hasClip();

// ---- probe --------------------------------------------------------------------------------------------
// What the next flush would draw; for tests that check expansion and geometry, with or without GL.
namespace probe {
struct Batch {
    std::vector<Vertex> vertices;
    const Texture* texture = nullptr;
    int coverage = 0; // 0 filled, 1 point, 2 line
    BlendMode blend = kBlendAlpha;
    bool smooth = false;
    bool open = false; // a key was fixed by begin since the last flush
};
Batch openBatch();
Matrix projection();
// Bytes allocated in the stream buffer; it only grows, when it is full.
std::uint64_t streamBufferBytes();
// How many times the stream buffer got fresh storage since the start: once per buffer's worth of
// batches, not once per flush.
std::uint64_t streamBufferAllocations();
} // namespace probe

} // namespace render
