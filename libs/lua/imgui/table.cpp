// The global table ImGui, its registration and the canvas origin.
#include "lua/imgui_bindings.h"

#include "tables.h"

#include <stdexcept>

namespace lua {

namespace {

// Both belong to the process, not to a Lua state: they hold (0, 0) until the first
// setLuaDrawOrigin call, and what it stores stays until the next one.
float originX = 0.0f;
float originY = 0.0f;

// Built once per process; the Lua closures point into them.
const std::vector<imgui::Binding>& tableFunctions() {
    // The finished list moves into a const static, so it is not resized later and its element
    // addresses hold.
    static const std::vector<imgui::Binding> functions = [] {
        std::vector<imgui::Binding> all;
        imgui::addWindowFunctions(all);
        imgui::addWidgetFunctions(all);
        imgui::addMenuFunctions(all);
        imgui::addQueryFunctions(all, false);
        return all;
    }();
    return functions;
}

const std::vector<imgui::Binding>& canvasFunctions() {
    static const std::vector<imgui::Binding> functions = [] {
        std::vector<imgui::Binding> all;
        imgui::addCanvasFunctions(all);
        return all;
    }();
    return functions;
}

// Runs `body` protected, so that a Lua error (out of memory) becomes std::runtime_error.
void protectedRegistration(lua_State* L, lua_CFunction body) {
    lua_pushcfunction(L, body);
    if (lua_pcall(L, 0, 0, 0) != 0) {
        // Copied before the pop, since Lua may collect the string once it is off the stack.
        std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "unknown error";
        lua_pop(L, 1);
        throw std::runtime_error("registering the ImGui table: " + message);
    }
}

} // namespace

void setLuaDrawOrigin(float x, float y) {
    originX = x;
    originY = y;
}

float luaDrawOriginX() {
    return originX;
}

float luaDrawOriginY() {
    return originY;
}

void createImGuiTable(lua_State* L) {
    protectedRegistration(L, [](lua_State* S) {
        registerImGuiEnums(S);
        imgui::registerFontHandle(S);
        lua_newtable(S);
        imgui::setFunctions(S, -1, tableFunctions());
        // The global is set after the table is filled, so an error in setFunctions publishes no
        // half-filled table.
        lua_setglobal(S, "ImGui");
        return 0;
    });
}

void bindCanvasPositionFunctions(lua_State* L) {
    protectedRegistration(L, [](lua_State* S) {
        lua_getglobal(S, "ImGui");
        // This error ends in the lua_pcall of protectedRegistration and reaches the caller as
        // std::runtime_error.
        if (!lua_istable(S, -1)) luaL_error(S, "the global ImGui is not a table");
        imgui::setFunctions(S, -1, canvasFunctions());
        lua_pop(S, 1);
        return 0;
    });
}

void registerImGuiBindings(lua_State* L) {
    // Has to come first: the canvas step looks up the global ImGui that this call creates.
    createImGuiTable(L);
    bindCanvasPositionFunctions(L);
}

} // namespace lua
