// Fuzz target: scripts working on a document through the Lua API. The input is a sequence of
// operations, three bytes each (operation, two operands): context operations, selections and field and
// list writes with arbitrary numbers, editor calls, simulator proxy calls, calls of the pattern
// functions, and changes the program makes between script steps (recording started and stopped, groups
// entered and left), on references kept across them in a table of eight slots (elements, fields,
// lists, contexts that may be deleted, proxies that may be replaced). Each runs under a protected call;
// errors are expected, and none may reach memory it does not own.
#include "fuzz_support.h"

#include "lua/core_bindings.h"
#include "lua/editor_bindings.h"
#include "lua/script.h"

#include "editor/document.h"

#include "core/log.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxOperations = 300;
// The deadline of the whole input. An input may spend all of it (one long match does), and its other
// operations must still fit in the run's timeout: the deadline stays well below it.
constexpr double kDeadlineSeconds = 0.25;

// Numbers a script might pass: small indices, the none index, negatives, fractions, huge values.
const std::array<const char*, 16> kNumbers = {"0",          "1",   "2",    "3", "5",          "-1",
                                              "4294967295", "2.5", "1e10", "7", "4294967296", "0/0",
                                              "1/0",        "8",   "11",   "9"};

const std::array<const char*, 12> kFields = {"a",    "b",       "connected",   "pos",
                                             "type", "transfo", "group_index", "context_index",
                                             "node", "index",   "name",        "selected"};

const std::array<const char*, 4> kNames = {"'a'", "'y'", "''", "3"};

// Patterns for the bounded string functions: ordinary ones, malformed ones, one nesting past the bound
// and one that backtracks long (on the 40-character subject, past the deadline; every later call of it
// must then stop at once).
const std::array<const char*, 8> kPatterns = {"'(%w+)=(%w+)'",
                                              "'%b()'",
                                              "'%f[%w]%w+'",
                                              "'[^%s]+$'",
                                              "'(()'",
                                              "'%'",
                                              "string.rep('a?', 100000)",
                                              "string.rep('.-', 4) .. 'b'"};
const std::array<const char*, 4> kSubjects = {"'x=1, y=(2)'", "''", "string.rep('a', 40)",
                                              "ctx:index() .. ''"};

std::string number(std::uint8_t b) {
    return kNumbers[b % kNumbers.size()];
}

std::string slot(std::uint8_t b) {
    return "H[" + std::to_string(b % 8 + 1) + "]";
}

std::string flag(std::uint8_t b) {
    return b & 1 ? "true" : "false";
}

std::string name(std::uint8_t b) {
    return kNames[b % kNames.size()];
}

std::string operation(std::uint8_t op, std::uint8_t x, std::uint8_t y) {
    const std::string n = number(x);
    const std::string m = number(y);
    switch (op % 32) {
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
    case 11: {
        // Names get names (which findNode compares), every other field a number.
        const std::string field = kFields[y % kFields.size()];
        return slot(x) + "." + field + " = " + (field == "name" ? name(x / 8) : number(y / 16));
    }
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
    case 19: {
        const std::string subject = kSubjects[y % kSubjects.size()];
        const std::string pattern = kPatterns[x % kPatterns.size()];
        return "local s, p = " + subject + ", " + pattern +
               " return s:find(p), s:match(p), s:gsub(p, '%0%0'), " + "s:gmatch(p)()";
    }
    case 20:
        return "ctx:verticesSelectAll(" + flag(x) + ") ctx:componentsSelectAll(" + flag(y) + ")";
    case 21:
        return "ctx:clearVisitedFlag() " + slot(x) + ":clearVisitedFlag()";
    case 22:
        return "ctx:selectComponent(" + slot(x) + ", " + flag(y) + ")";
    case 23:
        return slot(x) + " = editor:context()";
    case 24:
        return "return editor:findNode(" + slot(x) + ", " + name(y) + ", " + number(y / 4) + ", " +
               number(x) + ")";
    case 25:
        return "return editor:findNodeInput(" + name(x) + "), editor:findNodeOutput(" + slot(y) + ", " +
               name(y / 8) + ")";
    case 26:
        return slot(x) + " = editor:proxy()";
    case 27:
        return "local p = " + slot(x) + " p:writeInput(" + n + ", " + flag(y) +
               ") p:simulate() return p:readOutput(" + m + "), p:read(" + m + ")";
    case 28:
        return std::string(x & 1 ? "startRecording()" : "stopRecording()") + " " + slot(y) + ":stabilize()";
    case 29:
        return x & 1 ? "enterGroup(" + m + ")" : "leaveGroup()";
    case 30:
        return "editor:stopSimulation() " + slot(x) + ":coldReset()";
    case 31:
        return "editor.cursor_pos = " + slot(x) + " editor.line_width = " + m + " editor.smooth = " + flag(y);
    default:
        return "collectgarbage()";
    }
}

editor::Document& documentOf(lua_State* L) {
    return *static_cast<editor::Document*>(lua_touserdata(L, lua_upvalueindex(1)));
}

int contextAt(lua_State* L) {
    lua::pushContext(L, documentOf(L), static_cast<std::uint32_t>(lua_tonumber(L, 1)));
    return 1;
}

int startRecording(lua_State* L) {
    documentOf(L).startRecording();
    return 0;
}

int stopRecording(lua_State* L) {
    documentOf(L).stopRecording();
    return 0;
}

// Enters the Group placement of that slot of the current context, when there is one.
int enterGroup(lua_State* L) {
    editor::Document& document = documentOf(L);
    const lua_Number n = lua_tonumber(L, 1);
    const std::vector<editor::Component>& components = document.current->components;
    if (n >= 0 && n < static_cast<lua_Number>(components.size()))
        document.enterGroup(components[static_cast<std::size_t>(n)]);
    return 0;
}

int leaveGroup(lua_State* L) {
    documentOf(L).leaveGroup();
    return 0;
}

// An inverter: input node 2, output node 3 pulled up and switched to ground.
void buildInverter(morl::mos::Circuit& c) {
    c.nodes.resize(4);
    for (std::uint32_t i = 0; i < c.nodes.size(); ++i) c.nodes[i].index = i;
    c.nodes[3].pullup = true;
    c.transistors.push_back({.gate = 2, .c1 = 3, .c2 = morl::mos::GroundNode});
    c.inputs = {2};
    c.outputs = {3};
    c.crossReferenceTransistors();
    c.setupNodesDependent();
}

void setFunction(lua_State* L, editor::Document& document, const char* name, lua_CFunction f) {
    lua_pushlightuserdata(L, &document);
    lua_pushcclosure(L, f, 1);
    lua_setglobal(L, name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size / 3 > kMaxOperations) return 0;
    editor::Document document(nullptr, nullptr, QUORREL_REPO_ROOT, AppSettings{}, &core::NullLog::shared());
    buildInverter(document.circuit);
    document.simulation = morl::mos::Simulation(document.circuit);
    // Scripts run in the document's own state, as in the program.
    lua_State* L = document.lua.state();
    lua::registerCoreBindings(L);
    lua::registerEditorBindings(L);
    // The program's handler changes the document in the middle of a script call.
    lua::setStopSimulationHandler(L, [&document] { document.stopRecording(); });
    lua::pushEditor(L, document);
    lua_setglobal(L, "editor");
    lua::pushContext(L, document, 0);
    lua_setglobal(L, "ctx");
    setFunction(L, document, "contextAt", &contextAt);
    setFunction(L, document, "startRecording", &startRecording);
    setFunction(L, document, "stopRecording", &stopRecording);
    setFunction(L, document, "enterGroup", &enterGroup);
    setFunction(L, document, "leaveGroup", &leaveGroup);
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
