// The `imgui` fixture of the script runner: the ImGui table on a headless context, and the table
// `imtest` that drives it.
#pragma once

#include <lua.hpp>

#include <memory>

namespace lua_test {

// Registers the core bindings, the ImGui table and `imtest` into L; the returned holder keeps the
// headless context alive and must outlive every call into L. What a script gets in `imtest`:
//   frame(fn)          one frame: NewFrame, fn() inside an ImGuiScriptScope, Render; returns fn's
//                      results, or raises fn's error after the frame is rendered
//   mouse(x, y, down, button)  the mouse for the next frames (ImGui's coordinates; down is the state of
//                      `button`, the left button 0 when left out)
//   click(x, y, button) the button (the left one when left out) down at (x, y) for the next frame, up
//                      after it
//   chars(s)           UTF-8 text typed before the next frame
//   key(k, down)       io.KeysDown[k] (k is ImGui's own key number, 0 to 511)
//   ctrl(down)         io.KeyCtrl
//   origin(x, y)       setLuaDrawOrigin(x, y)
//   captured(fn)       inside a frame: the text that fn's calls log through LogToBuffer
//   nextWindow()       what is pending for the next window: {pos = {x, y}, pivot = {x, y}, posCond,
//                      size = {w, h}, sizeCond, collapsed, collapsedCond, bgAlpha} (absent when unset)
//   stacks()           the current window and the sizes of ImGui's stacks: {window, depth, ids, colors,
//                      styleVars, fonts, groups, itemFlags, itemWidths, textWrapPositions, clipRects,
//                      treeDepth, fontSize}
//   clipRect()         the current clip rectangle: x1, y1, x2, y2
//   recovered()        the lines the last frame's scope recovered, as one string
//   io()               what ImGui decided in the current or last frame: {wantCaptureMouse,
//                      wantCaptureKeyboard, mouseCursor}
//   drawData()         the last rendered frame's draw data: {lists, vertices, indices}
//   tempDir()          a folder of the fixture's own, removed with it
//   readFile(path)     the bytes of a file, or nil when it cannot be read
std::shared_ptr<void> prepareImGuiFixture(lua_State* L);

} // namespace lua_test
