// The imtest table of the `imgui` fixture.
#include "imgui_fixture.h"

#include "lua/core_bindings.h"
#include "lua/imgui_bindings.h"
#include "lua/imgui_headless.h"

#include "test_support/temp_dir.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace lua_test {

namespace {

// Lets a Lua script drive a headless ImGui context frame by frame and read back what ImGui did.
// Input functions write straight into ImGui's io and take effect when `frame` begins the next
// frame; queries read the context, some of them only while a frame is open. The functions share
// one Harness, reached through a closure upvalue, which carries a pending button release and the
// recovered lines from one call to the next. `prepareImGuiFixture` builds it and hands ownership
// to its caller.
struct Harness {
    lua::HeadlessImGui imgui;
    int releaseAfterFrame = -1; // the button a click releases after the next frame
    std::string recovered;
    std::unique_ptr<test_support::TempDir> tempDir;
};

// Works only in closures that `prepareImGuiFixture` pushed, since upvalue 1 is set there. The
// pointer is light userdata: Lua neither owns it nor keeps it alive.
Harness& harness(lua_State* L) {
    return *static_cast<Harness*>(lua_touserdata(L, lua_upvalueindex(1)));
}

int frame(lua_State* L) {
    Harness& h = harness(L);
    luaL_checktype(L, 1, LUA_TFUNCTION);
    // Drops extra arguments, so that after the call the stack holds nothing but fn's results and
    // `lua_gettop` is their count.
    lua_settop(L, 1);
    if (h.imgui.frameOpen()) return luaL_error(L, "imtest.frame: a frame is already open");
    h.imgui.beginFrame();
    int status = 0;
    {
        lua::ImGuiScriptScope scope;
        // A protected call, because an error jumping out of here would skip `endFrame` and leave
        // the frame open for the next test step.
        status = lua_pcall(L, 0, LUA_MULTRET, 0);
        // Closing comes before reading `recovered()`, as closing is what unwinds the levels fn
        // left open. This happens when fn failed too.
        scope.close();
        h.recovered.clear();
        for (const std::string& line : scope.recovered()) h.recovered += line + "\n";
    }
    h.imgui.endFrame();
    // Released after the frame has ended, so that frame sees the button down and the following one
    // sees it go up. A value of -1 means no release is pending.
    if (h.releaseAfterFrame >= 0) {
        h.imgui.io().MouseDown[h.releaseAfterFrame] = false;
        h.releaseAfterFrame = -1;
    }
    // The error value is still on top of the stack, where `lua_pcall` left it.
    if (status != 0) return lua_error(L);
    return lua_gettop(L);
}

int buttonArgument(lua_State* L, int index) {
    lua_Integer button = luaL_optinteger(L, index, 0);
    // The result indexes `MouseDown`, so the range is checked before the narrowing cast: -1 or
    // `ImGuiMouseButton_COUNT` raises an error naming this argument.
    luaL_argcheck(L, button >= 0 && button < ImGuiMouseButton_COUNT, index, "no such mouse button");
    return static_cast<int>(button);
}

int mouse(lua_State* L) {
    Harness& h = harness(L);
    h.imgui.io().MousePos =
        ImVec2(static_cast<float>(luaL_checknumber(L, 1)), static_cast<float>(luaL_checknumber(L, 2)));
    // Lasts until another call changes it, unlike `click`. A missing `down` counts as false and
    // releases the button.
    h.imgui.io().MouseDown[buttonArgument(L, 4)] = lua_toboolean(L, 3) != 0;
    return 0;
}

int click(lua_State* L) {
    Harness& h = harness(L);
    int button = buttonArgument(L, 3);
    h.imgui.io().MousePos =
        ImVec2(static_cast<float>(luaL_checknumber(L, 1)), static_cast<float>(luaL_checknumber(L, 2)));
    h.imgui.io().MouseDown[button] = true;
    // Holds one button, so run a frame between clicks of different buttons.
    h.releaseAfterFrame = button;
    return 0;
}

int chars(lua_State* L) {
    // Passed as a C string, so the text ends at its first zero byte.
    harness(L).imgui.io().AddInputCharactersUTF8(luaL_checkstring(L, 1));
    return 0;
}

int key(lua_State* L) {
    lua_Integer k = luaL_checkinteger(L, 1);
    ImGuiIO& io = harness(L).imgui.io();
    luaL_argcheck(L, k >= 0 && k < IM_ARRAYSIZE(io.KeysDown), 1, "no such key");
    io.KeysDown[k] = lua_toboolean(L, 2) != 0;
    return 0;
}

int ctrl(lua_State* L) {
    harness(L).imgui.io().KeyCtrl = lua_toboolean(L, 1) != 0;
    return 0;
}

int origin(lua_State* L) {
    // The origin is not part of the Harness, so it outlasts a script unless it is reset.
    lua::setLuaDrawOrigin(static_cast<float>(luaL_checknumber(L, 1)),
                          static_cast<float>(luaL_checknumber(L, 2)));
    return 0;
}

// `luaL_error` does not return, so callers may use the current window right after this check.
void requireFrame(lua_State* L, const char* fn) {
    if (!harness(L).imgui.frameOpen()) luaL_error(L, "imtest.%s: no frame is open", fn);
}

int captured(lua_State* L) {
    requireFrame(L, "captured");
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 1);
    ImGui::LogToBuffer();
    // Protected so that `LogFinish` runs even when fn fails; fn's results are discarded.
    int status = lua_pcall(L, 0, 0, 0);
    ImGuiContext& g = *GImGui;
    // Copied first, because `LogFinish` clears the buffer.
    std::string text = g.LogBuffer.c_str();
    ImGui::LogFinish();
    if (status != 0) return lua_error(L);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// Expects the target table on top of the stack and leaves it there: (10, 20) under "pos" becomes
// pos = {10, 20}.
void setPair(lua_State* L, const char* key, ImVec2 v) {
    lua_createtable(L, 2, 0);
    lua_pushnumber(L, v.x);
    lua_rawseti(L, -2, 1);
    lua_pushnumber(L, v.y);
    lua_rawseti(L, -2, 2);
    lua_setfield(L, -2, key);
}

void setNumber(lua_State* L, const char* key, lua_Number v) {
    lua_pushnumber(L, v);
    lua_setfield(L, -2, key);
}

int nextWindow(lua_State* L) {
    requireFrame(L, "nextWindow");
    const ImGuiNextWindowData& next = GImGui->NextWindowData;
    lua_newtable(L);
    // The flags decide what is reported, since ImGui clears them when a window consumes the data
    // but leaves the old values in place.
    if (next.Flags & ImGuiNextWindowDataFlags_HasPos) {
        setPair(L, "pos", next.PosVal);
        setPair(L, "pivot", next.PosPivotVal);
        setNumber(L, "posCond", next.PosCond);
    }
    if (next.Flags & ImGuiNextWindowDataFlags_HasSize) {
        setPair(L, "size", next.SizeVal);
        setNumber(L, "sizeCond", next.SizeCond);
    }
    if (next.Flags & ImGuiNextWindowDataFlags_HasCollapsed) {
        lua_pushboolean(L, next.CollapsedVal);
        lua_setfield(L, -2, "collapsed");
        setNumber(L, "collapsedCond", next.CollapsedCond);
    }
    if (next.Flags & ImGuiNextWindowDataFlags_HasBgAlpha) setNumber(L, "bgAlpha", next.BgAlphaVal);
    return 1;
}

// Comparing two calls shows what was left pushed. Some sizes belong to the context, others to the
// current window, so compare them within the same window. `ids` starts at 1, for the window's own
// ID.
int stacks(lua_State* L) {
    requireFrame(L, "stacks");
    ImGuiContext& g = *GImGui;
    ImGuiWindow* window = g.CurrentWindow;
    lua_newtable(L);
    lua_pushstring(L, window->Name);
    lua_setfield(L, -2, "window");
    setNumber(L, "depth", g.CurrentWindowStack.Size);
    setNumber(L, "ids", window->IDStack.Size);
    setNumber(L, "colors", g.ColorStack.Size);
    setNumber(L, "styleVars", g.StyleVarStack.Size);
    setNumber(L, "fonts", g.FontStack.Size);
    setNumber(L, "groups", g.GroupStack.Size);
    setNumber(L, "itemFlags", g.ItemFlagsStack.Size);
    setNumber(L, "itemWidths", window->DC.ItemWidthStack.Size);
    setNumber(L, "textWrapPositions", window->DC.TextWrapPosStack.Size);
    setNumber(L, "clipRects", window->DrawList->_ClipRectStack.Size);
    setNumber(L, "treeDepth", window->DC.TreeDepth);
    setNumber(L, "fontSize", g.FontSize);
    return 1;
}

int clipRect(lua_State* L) {
    requireFrame(L, "clipRect");
    ImVec2 min = ImGui::GetWindowDrawList()->GetClipRectMin();
    ImVec2 max = ImGui::GetWindowDrawList()->GetClipRectMax();
    lua_pushnumber(L, min.x);
    lua_pushnumber(L, min.y);
    lua_pushnumber(L, max.x);
    lua_pushnumber(L, max.y);
    return 4;
}

// Empty when nothing was recovered. Called inside `frame`, it still gives the previous frame's
// lines, as the text is replaced after fn returns.
int recovered(lua_State* L) {
    const std::string& text = harness(L).recovered;
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int io(lua_State* L) {
    const ImGuiIO& io = harness(L).imgui.io();
    lua_newtable(L);
    lua_pushboolean(L, io.WantCaptureMouse);
    lua_setfield(L, -2, "wantCaptureMouse");
    lua_pushboolean(L, io.WantCaptureKeyboard);
    lua_setfield(L, -2, "wantCaptureKeyboard");
    setNumber(L, "mouseCursor", harness(L).imgui.context()->MouseCursor);
    return 1;
}

int drawData(lua_State* L) {
    // `GetDrawData` reads the current context, and this function may run outside a frame.
    ImGui::SetCurrentContext(harness(L).imgui.context());
    const ImDrawData* data = ImGui::GetDrawData();
    // Null before the first render, and again while a new frame is open.
    if (data == nullptr) return luaL_error(L, "imtest.drawData: no frame was rendered");
    lua_newtable(L);
    setNumber(L, "lists", data->CmdListsCount);
    setNumber(L, "vertices", data->TotalVtxCount);
    setNumber(L, "indices", data->TotalIdxCount);
    return 1;
}

int tempDir(lua_State* L) {
    Harness& h = harness(L);
    // Made on first use and then reused, so repeated calls return the same path.
    if (!h.tempDir) h.tempDir = std::make_unique<test_support::TempDir>();
    lua_pushstring(L, h.tempDir->path().c_str());
    return 1;
}

int readFile(lua_State* L) {
    // Binary mode and the explicit length below keep line endings and zero bytes intact. An empty
    // file gives "", not nil.
    std::ifstream in(luaL_checkstring(L, 1), std::ios::binary);
    if (!in) {
        lua_pushnil(L);
        return 1;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    lua_pushlstring(L, bytes.data(), bytes.size());
    return 1;
}

} // namespace

// Returned as `shared_ptr<void>`, which hides Harness from callers yet still destroys it properly.
std::shared_ptr<void> prepareImGuiFixture(lua_State* L) {
    auto h = std::make_shared<Harness>();
    lua::registerCoreBindings(L);
    lua::registerImGuiBindings(L);
    // Clears an origin left by an earlier script.
    lua::setLuaDrawOrigin(0, 0);
    const luaL_Reg functions[] = {{"frame", frame},
                                  {"mouse", mouse},
                                  {"click", click},
                                  {"chars", chars},
                                  {"ctrl", ctrl},
                                  {"key", key},
                                  {"origin", origin},
                                  {"captured", captured},
                                  {"nextWindow", nextWindow},
                                  {"stacks", stacks},
                                  {"clipRect", clipRect},
                                  {"recovered", recovered},
                                  {"io", io},
                                  {"drawData", drawData},
                                  {"tempDir", tempDir},
                                  {"readFile", readFile}};
    lua_createtable(L, 0, static_cast<int>(std::size(functions)));
    for (const luaL_Reg& f : functions) {
        // Every closure gets the same Harness address, which is why the returned holder must
        // outlive the calls.
        lua_pushlightuserdata(L, h.get());
        lua_pushcclosure(L, f.func, 1);
        lua_setfield(L, -2, f.name);
    }
    lua_setglobal(L, "imtest");
    return h;
}

} // namespace lua_test
