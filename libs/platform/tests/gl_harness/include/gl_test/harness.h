// The GL test harness: one hidden GLFW window with an OpenGL 3.3 core context per test binary, the
// GL 2D renderer and segment program set up on it, pixel checks and the frames kept as PNGs.
//
// A test binary made by quorrel_gl_tests() gets the context from its main before any case runs. Cases
// sit in suites named ...Gl, draw into a render::RenderTarget, read it back with readPixels, check
// chosen pixels and call saveScreen() so that a person can look at the frame.
#pragma once

#include "core/image.h"
#include "platform/gpu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace gltest {

// Opens the window and context and sets up the renderer; false with the reason in `error`.
bool openContext(std::string* error);
// Shuts the renderer down and closes the window; nothing when no context is open.
void closeContext();

// The global environment quorrel_gl_tests' main installs: openContext, then checks that the context is
// GL 3.3 and logs its renderer.
class Environment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};

// Puts the GL 2D renderer's drawing state back to its initial values (white, size and width 1, no
// smoothing, alpha blending, no texture, no clip) and discards or draws what is queued.
void resetRenderState();

// A fixture that resets the renderer's drawing state before and after each case.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override { resetRenderState(); }
    void TearDown() override { resetRenderState(); }
};

// The folder the frames go to (<build>/screens) and the file of the running case:
// <Suite>.<Case>.png, '/' of parameterised names turned into '_'.
std::string screensDir();
std::string screenPath();
// Writes the frame to screenPath(); a failure to write fails the case.
void saveScreen(const core::Image& frame);
// Ends the target when it is still drawing, reads it back (top row first) and keeps the frame with
// saveScreen().
core::Image finishFrame(render::RenderTarget& target);

// Packs r, g, b, a as the renderer's 32-bit colour.
constexpr std::uint32_t rgba(int r, int g, int b, int a = 255) {
    return std::uint32_t(r & 0xff) | std::uint32_t(g & 0xff) << 8 | std::uint32_t(b & 0xff) << 16 |
           std::uint32_t(a & 0xff) << 24;
}
// Each channel of the pixel at (x, y) within `tolerance` of the expected colour; the message names
// both colours.
::testing::AssertionResult pixelNear(const core::Image& image, int x, int y, std::uint32_t expected,
                                     int tolerance = 0);
// The pixel's channel: 0 red, 1 green, 2 blue, 3 alpha.
int channel(const core::Image& image, int x, int y, int which);
// "r,g,b,a" of a packed colour.
std::string describe(std::uint32_t color);

} // namespace gltest
