// Fuzz target: scripts working on a drawing level through the Lua API. The input is a sequence of
// operations, three bytes each (operation, two operands): context operations and field and list writes
// with arbitrary numbers, on references kept across them in a table of eight slots (elements, fields,
// lists, contexts that may be deleted). Each runs under a protected call; errors are expected, and
// none may reach memory it does not own.
#include "fuzz_support.h"

#include "lua/core_bindings.h"
#include "lua/editor_bindings.h"
#include "lua/runtime.h"
#include "lua/script.h"

#include "editor/workspace.h"

#include <array>
#include <cstdint>
#include <string>

namespace {

constexpr std::size_t kMaxOperations = 300;
constexpr double kDeadlineSeconds = 1.0;

// Numbers a script might pass: small indices, the none index, negatives, fractions, huge values.
const std::array<const char*, 16> kNumbers = {"0",          "1",   "2",    "3", "5",          "-1",
                                              "4294967295", "2.5", "1e10", "7", "4294967296", "0/0",
                                              "1/0",        "8",   "11",   "9"};

const std::array<const char*, 10> kFields = {"a",       "b",           "connected",     "pos",  "type",
                                             "transfo", "group_index", "context_index", "node", "index"};

std::string number(std::uint8_t b) {
    return kNumbers[b % kNumbers.size()];
}

std::string slot(std::uint8_t b) {
    return "H[" + std::to_string(b % 8 + 1) + "]";
}

std::string operation(std::uint8_t op, std::uint8_t x, std::uint8_t y) {
    const std::string n = number(x);
    const std::string m = number(y);
    switch (op % 20) {
    case 0:
        return "ctx:addVertex()";
    case 1:
        return "ctx:removeVertex(" + n + ")";
    case 2:
        return "ctx:addSegment()";
    case 3:
        return "ctx:removeSegment(" + n + ")";
    case 4:
        return "ctx:connectVertices(" + n + ", " + m + ")";
    case 5:
        return "ctx:addComponent(" + std::to_string(x % 12) + ", Vec2.new(" + m + ", 0), " +
               std::to_string(y % 9) + ", " + (x & 1 ? "true" : "false") + ")";
    case 6:
        return "ctx:removeComponent(" + n + ")";
    case 7:
        return slot(x) + " = ctx.vertices[" + m + "]";
    case 8:
        return slot(x) + " = ctx.segments[" + m + "]";
    case 9:
        return slot(x) + " = ctx.components[" + m + "]";
    case 10:
        return slot(x) + " = " + slot(y) + "." + kFields[y % kFields.size()];
    case 11:
        return slot(x) + "." + kFields[y % kFields.size()] + " = " + number(y / 16);
    case 12:
        return slot(x) + "[" + m + "] = " + slot(y);
    case 13:
        return slot(x) + "[" + n + "] = " + m;
    case 14:
        return slot(x) + " = contextAt(" + std::to_string(y % 4) + ")";
    case 15:
        return "local h = " + slot(x) + " return h:countVertices(), h:addVertex(), #h.vertices";
    case 16:
        return slot(x) + ":removeReference(" + slot(y) + ")";
    case 17:
        return slot(x) + ":addWireReference(" + m + ")";
    case 18:
        return "ctx.segments[" + n + "].a = " + m;
    default:
        return "collectgarbage()";
    }
}

int contextAt(lua_State* L) {
    auto* workspace = static_cast<editor::Workspace*>(lua_touserdata(L, lua_upvalueindex(1)));
    lua::pushContext(L, *workspace, static_cast<std::uint32_t>(lua_tonumber(L, 1)));
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size / 3 > kMaxOperations) return 0;
    editor::Workspace workspace(QUORREL_REPO_ROOT);
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
    lua::registerCoreBindings(L);
    lua::registerEditorBindings(L);
    lua::pushContext(L, workspace, 0);
    lua_setglobal(L, "ctx");
    lua_pushlightuserdata(L, &workspace);
    lua_pushcclosure(L, &contextAt, 1);
    lua_setglobal(L, "contextAt");
    lua_newtable(L);
    lua_setglobal(L, "H");
    lua::ScriptDeadline deadline(L, kDeadlineSeconds);
    for (std::size_t i = 0; i + 3 <= size; i += 3) {
        const std::string code = operation(data[i], data[i + 1], data[i + 2]);
        if (!lua::loadChunk(L, code.data(), code.size(), "=op")) {
            lua::protectedCall(L, 0, 0);
        } else {
            fuzz::fail("an operation does not compile: " + code);
        }
        lua_settop(L, 0);
    }
    return 0;
}
