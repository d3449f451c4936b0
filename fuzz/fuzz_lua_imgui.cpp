// Fuzz target: scripts calling the functions of the ImGui table with hostile arguments, across frames,
// each frame's calls inside an ImGuiScriptScope as the program runs them. The input is a sequence of
// calls: a byte naming the function (255 ends the frame and begins the next; the first byte of a frame
// also places the mouse and presses its buttons), a byte with the number of arguments, and a byte per
// argument choosing it from a fixed pool. Every call runs under pcall; ImGui's own checks at the end of
// each window and frame must never fire, and after each scope the window stack must be back where the
// frame began. The log files scripts name are written into a scratch folder of the process, emptied
// after each input.
#include "fuzz_support.h"

#include "lua/core_bindings.h"
#include "lua/imgui_bindings.h"
#include "lua/imgui_headless.h"
#include "lua/runtime.h"
#include "lua/script.h"

#include <imgui.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t kNextFrame = 255;
constexpr int kMaxArguments = 6;
constexpr std::size_t kMaxCalls = 200;
constexpr std::size_t kLongText = 10 * 1024;

void pushArgument(lua_State* L, std::uint8_t choice) {
    static const std::string longText(kLongText, 'x');
    switch (choice % 16) {
    case 0:
        lua_pushnumber(L, -1);
        break;
    case 1:
        lua_pushnumber(L, 0);
        break;
    case 2:
        lua_pushnumber(L, 0.5);
        break;
    case 3:
        lua_pushnumber(L, 2147483648.0);
        break;
    case 4:
        lua_pushnumber(L, -1e30);
        break;
    case 5:
        lua_pushnumber(L, std::numeric_limits<double>::quiet_NaN());
        break;
    case 6:
        lua_pushnumber(L, std::numeric_limits<double>::infinity());
        break;
    case 7:
        lua_pushstring(L, "");
        break;
    case 8:
        lua_pushstring(L, "%s%n");
        break;
    case 9:
        lua_pushstring(L, "##x");
        break;
    case 10:
        lua_pushlstring(L, longText.data(), longText.size());
        break;
    case 11:
        lua_pushboolean(L, 1);
        break;
    case 12:
        lua_pushnil(L);
        break;
    case 14:
        lua_pushnumber(L, 2); // two columns, the middle button, a condition
        break;
    case 15:
        lua_pushstring(L, "a");
        break;
    default:
        lua_createtable(L, 2, 0);
        lua_pushnumber(L, 1);
        lua_rawseti(L, -2, 1);
        lua_pushnumber(L, 2);
        lua_rawseti(L, -2, 2);
        break;
    }
}

void traceCall(lua_State* L, const std::string& name, int count) {
    std::string line = "ImGui." + name + "(";
    for (int k = 0; k < count; ++k) {
        int i = lua_gettop(L) - count + 1 + k;
        if (k > 0) line += ", ";
        if (lua_type(L, i) == LUA_TSTRING)
            line += lua_objlen(L, i) > 16 ? "<long text>" : "\"" + std::string(lua_tostring(L, i)) + "\"";
        else if (lua_type(L, i) == LUA_TNUMBER)
            line += std::to_string(lua_tonumber(L, i));
        else
            line += luaL_typename(L, i);
    }
    std::fprintf(stderr, "%s)\n", line.c_str());
}

// The names of the ImGui table, sorted so that a byte names the same function in every run.
std::vector<std::string> tableNames(lua_State* L) {
    std::vector<std::string> names;
    lua_getglobal(L, "ImGui");
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        names.emplace_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    std::sort(names.begin(), names.end());
    return names;
}

const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quorrel-fuzz-lua-imgui-" + std::to_string(::getpid()));
    return folder;
}

// LogToFile with the file's name moved into the scratch folder (its slashes made underscores); the
// arguments otherwise as given, so that the forms match as before.
constexpr const char* scratchLogToFile = R"(
local logToFile, scratch = ImGui.LogToFile, ...
ImGui.LogToFile = function(...)
  local args = {n = select("#", ...), ...}
  if type(args[2]) == "string" and args[2] ~= "" then
    args[2] = scratch .. "/" .. (string.gsub(args[2], "/", "_"))
  end
  return logToFile(unpack(args, 1, args.n))
end
)";

void logIntoScratchFolder(lua_State* L) {
    std::filesystem::create_directories(scratchFolder());
    fuzz::check(!lua::loadChunk(L, scratchLogToFile, std::strlen(scratchLogToFile), "=scratch"),
                "the scratch chunk loads");
    lua_pushstring(L, scratchFolder().c_str());
    fuzz::check(!lua::protectedCall(L, 1, 0), "the scratch chunk runs");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ImFontAtlas fonts; // built once: building it takes longer than most inputs
    lua::HeadlessImGui imgui(&fonts);
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
    lua::registerCoreBindings(L);
    lua::registerImGuiBindings(L);
    lua::setLuaDrawOrigin(data != nullptr && size > 0 ? data[0] : 0, 7);
    static const std::vector<std::string> names = tableNames(L);
    fuzz::check(!names.empty(), "the ImGui table is empty");
    logIntoScratchFolder(L);

    // QUORREL_FUZZ_TRACE=1 prints each call, to read a finding as a script.
    static const bool trace = std::getenv("QUORREL_FUZZ_TRACE") != nullptr;
    std::size_t at = 0;
    std::size_t calls = 0;
    while (at < size && calls < kMaxCalls) {
        imgui.io().MousePos = ImVec2(static_cast<float>(data[at] * 3), static_cast<float>(data[at] * 2));
        imgui.io().MouseDown[0] = (data[at] & 1) != 0;
        imgui.io().MouseDown[1] = (data[at] & 2) != 0; // context popups open on the right button
        imgui.beginFrame();
        {
            lua::ImGuiScriptScope scope;
            while (at < size && calls < kMaxCalls) {
                std::uint8_t which = data[at++];
                if (which == kNextFrame) {
                    if (trace) std::fprintf(stderr, "-- next frame\n");
                    break;
                }
                int count = at < size ? data[at++] % (kMaxArguments + 1) : 0;
                lua_getglobal(L, "ImGui");
                lua_getfield(L, -1, names[which % names.size()].c_str());
                lua_remove(L, -2);
                for (int k = 0; k < count; ++k) pushArgument(L, at < size ? data[at++] : 0);
                if (trace) traceCall(L, names[which % names.size()], count);
                lua_pcall(L, count, 0, 0); // errors are expected; crashes and aborts are not
                lua_settop(L, 0);
                ++calls;
            }
            scope.close();
            fuzz::check(ImGui::GetCurrentContext() != nullptr, "the context is gone");
        }
        imgui.endFrame();
    }
    std::error_code ec;
    std::filesystem::remove_all(scratchFolder(), ec);
    return 0;
}
