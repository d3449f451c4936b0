// The simulation tool's keyboard steps and state overlay, and the Lua simulation tool's script run.
#include "simulation_tool.h"

#include "editor.h"

#include "editor/history.h"

#include "core/log.h"
#include "lua/editor_bindings.h"
#include "lua/imgui_bindings.h"
#include "lua/script.h"
#include "platform/key_codes.h"
#include "platform/render.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>

namespace editor {

namespace keys = input::keys;

namespace {

constexpr int kLeft = 0;
constexpr unsigned kFillPass = 2;
constexpr unsigned kOutlinePass = 1;
constexpr std::uint32_t kDigitInputs = 9;
constexpr std::uint32_t kSupplyNode = 1;
// simulateInputs reads bit (i mod 64) of its words: beyond this many inputs it would drive inputs
// that must stay released, so the step writes them one by one.
constexpr std::uint32_t kWordInputs = 64;

// A function, or a table or userdata whose metatable has __call.
bool callable(lua_State* L, int index) {
    const int type = lua_type(L, index);
    if (type == LUA_TFUNCTION) return true;
    if (type != LUA_TTABLE && type != LUA_TUSERDATA) return false;
    if (luaL_getmetafield(L, index, "__call") == 0) return false;
    lua_pop(L, 1);
    return true;
}

// Arguments: the script object, the callback's name, the document (light userdata), whether the step
// count follows the editor. Looks the callback up (an __index of the object may raise, so this runs
// protected too) and calls it when callable; its results are dropped.
int invokeCallback(lua_State* L) {
    auto* document = static_cast<Document*>(lua_touserdata(L, 3));
    const bool withStep = lua_toboolean(L, 4) != 0;
    lua_settop(L, 2);
    lua_gettable(L, 1);
    if (!callable(L, -1)) return 0;
    lua::pushEditor(L, *document);
    int nargs = 1;
    if (withStep) {
        lua_pushinteger(L, 1);
        ++nargs;
    }
    lua_call(L, nargs, 0);
    return 0;
}

bool isNullLog(const core::Log* log) {
    return log == nullptr || dynamic_cast<const core::NullLog*>(log) != nullptr;
}

} // namespace

// --- ToolSimulation --------------------------------------------------------------------------------

std::uint64_t ToolSimulation::heldInputWord() const {
    input::Source& in = *editor->input;
    std::uint64_t word = 0;
    for (std::uint32_t i = 0; i < kDigitInputs; ++i) {
        const int offset = static_cast<int>(i) + 1;
        if (in.keyDown(keys::Keypad0 + offset) || in.keyDown(keys::Digit0 + offset))
            word |= std::uint64_t{1} << i;
    }
    for (std::uint32_t k = 0; letterRow[k] != '\0'; ++k)
        if (in.keyDown(letterRow[k])) word |= std::uint64_t{1} << (firstLetterInput + k);
    return word;
}

void ToolSimulation::step(std::uint64_t word) {
    morl::SimulatorProxy* proxy = editor->simulator.get();
    if (proxy == nullptr) return;
    const std::uint32_t inputs = proxy->inputsCount();
    if (inputs > kWordInputs) {
        for (std::uint32_t i = 0; i < inputs; ++i) {
            if (i < 32)
                proxy->writeInput(i, ((word >> i) & 1u) != 0);
            else
                proxy->clearInput(i);
        }
        proxy->simulate();
    } else {
        proxy->simulateInputs(word, drivenMask);
    }
    editor->printIoState();
}

void ToolSimulation::update() {
    input::Source& in = *editor->input;
    if (in.keyPressed(keys::Space)) step(heldInputWord());
    if (!in.mousePressed(kLeft)) return;
    const std::uint32_t c = componentUnderCursor();
    const Context& ctx = *editor->current;
    if (c >= ctx.components.size()) return;
    const Component placement = ctx.components[c];
    // enterGroup refuses a placement it cannot use; the context then stays.
    if (placement.valid() && placement.type == ComponentType::Group) editor->enterGroup(placement);
}

bool ToolSimulation::nodeHigh(std::uint32_t node) const {
    if (node == kSupplyNode) return true;
    const std::vector<morl::mos::Node>& nodes = editor->circuit.nodes;
    return node < nodes.size() && nodes[node].value;
}

bool ToolSimulation::vertexHigh(const Context& context, std::uint32_t vertex) const {
    if (vertex >= context.vertices.size() || context.vertices[vertex].invalid()) return false;
    return nodeHigh(context.vertices[vertex].node);
}

bool ToolSimulation::componentHigh(const Context& context, const Component& component) const {
    switch (component.type) {
    case ComponentType::Input:
    case ComponentType::Output:
    case ComponentType::IO:
        return !component.connected.empty() && vertexHigh(context, component.connected.front());
    case ComponentType::Nmos:
    case ComponentType::Pmos: {
        const std::vector<morl::mos::Transistor>& transistors = editor->circuit.transistors;
        return component.t_index < transistors.size() && transistors[component.t_index].on;
    }
    case ComponentType::Gnd:
    case ComponentType::GndR:
        return false;
    case ComponentType::Vcc:
    case ComponentType::VccR:
        return true;
    case ComponentType::Group: {
        if (component.group_index >= editor->group_defs.size()) return false;
        const std::vector<IoEntry>& io = editor->group_defs[component.group_index].io;
        const std::size_t pins = std::min(io.size(), component.connected.size());
        for (std::size_t k = 0; k < pins; ++k)
            if (io[k].out && vertexHigh(context, component.connected[k])) return true;
        return false;
    }
    case ComponentType::Wire:
        break;
    }
    return false;
}

void ToolSimulation::drawOverlay() {
    editor->beginCircuitDraw();
    const Context& ctx = *editor->current;
    const CanvasPainter& painter = editor->painter;
    const core::Vec2 offset = editor->pos;
    const float z = editor->zoom;
    auto screen = [&](core::Vec2 p) { return (p + offset) * z; };
    auto mark = [&](OverlayMark::Kind kind, std::uint32_t index, std::uint32_t colour) {
        if (onOverlayMark) onOverlayMark({kind, index, colour});
    };
    const std::uint32_t savedColour = render::color();
    // What lies outside the view is skipped, with the margins of the edit-mode passes.
    const WorldViewRect view = painter.viewRect(CanvasPainter::kViewMargin);
    const WorldViewRect componentView = painter.viewRect(CanvasPainter::kComponentMargin);

    // The wires' colours in index order, then drawn from the canvas's GPU batch in its tile order.
    wireColours_.assign(ctx.segments.size(), 0);
    for (const Segment& s : ctx.segments) {
        if (s.invalid() || s.index() >= ctx.segments.size() || s.a >= ctx.vertices.size() ||
            s.b >= ctx.vertices.size())
            continue;
        const core::Vec2 a = ctx.vertices[s.a].pos;
        const core::Vec2 b = ctx.vertices[s.b].pos;
        if (!view.overlaps(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)))
            continue;
        const std::uint32_t colour = vertexHigh(ctx, s.a) ? highColour : lowColour;
        mark(OverlayMark::Kind::Wire, s.index(), colour);
        wireColours_[s.index()] = colour;
    }
    editor->painter.drawWiresColoured(ctx, wireColours_);

    // Every fill, then every outline: one batch per drawing state instead of two per component.
    componentColours_.assign(ctx.components.size(), 0);
    componentDrawn_.assign(ctx.components.size(), false);
    for (const Component& c : ctx.components) {
        if (c.invalid() || c.index() >= ctx.components.size() ||
            !CanvasPainter::componentInView(c, componentView))
            continue;
        const std::uint32_t colour = componentHigh(ctx, c) ? highColour : lowColour;
        mark(OverlayMark::Kind::Component, c.index(), colour);
        componentColours_[c.index()] = colour;
        componentDrawn_[c.index()] = true;
    }
    painter.drawComponentsColoured(ctx, kFillPass, componentColours_, componentDrawn_);
    painter.drawComponentsColoured(ctx, kOutlinePass, componentColours_, componentDrawn_);

    // Like the edit-mode vertex dots, these are left out once grid cells are below 3 pixels.
    if (painter.vertexDotsShown()) {
        render::begin(render::kPoints);
        for (const Vertex& v : ctx.vertices) {
            if (v.invalid() || !view.contains(v.pos)) continue;
            const std::uint32_t colour = nodeHigh(v.node) ? highVertexColour : lowColour;
            mark(OverlayMark::Kind::Vertex, v.index(), colour);
            render::setColor(colour);
            const core::Vec2 p = screen(v.pos);
            render::vertex(p.x, p.y);
        }
        render::end();
    }
    render::setColor(savedColour);
}

// --- ToolLuaSim ------------------------------------------------------------------------------------

ToolLuaSim::ToolLuaSim(Editor& editor) : ToolSimulation(editor) {
    editor.startRecording();
    try {
        start();
    } catch (const std::exception& e) {
        // Out of memory in Lua or in the history guard: the tool ends like a failed script.
        reportError(std::string("simulation script failed: ") + e.what());
    }
    std::fflush(stdout);
}

ToolLuaSim::~ToolLuaSim() {
    editor->stopRecording();
    if (script.state == nullptr) return;
    try {
        luaL_unref(script.state, LUA_REGISTRYINDEX, script.ref);
    } catch (...) {
        // Unreferencing reuses the registry's slots; nothing to report from a destructor.
    }
}

void ToolLuaSim::start() {
    if (editor->simScript.empty()) {
        reportError(std::string("cannot load simulation script: no script in ") + scriptFolder);
        return;
    }
    const std::string path = editor->baseFolder + scriptFolder + editor->simScript;
    lua_State* L = editor->lua.state();
    std::optional<std::string> error;
    {
        // Edits the script makes while it starts cannot be undone: the history is cleared behind it.
        HistorySuspend suspend(editor->history, *editor);
        lua::StackGuard stack(L);
        const int top = lua_gettop(L);
        if (std::optional<std::string> loadError = lua::loadScriptFile(L, path)) {
            error = "cannot load simulation script: " + *loadError;
        } else if (std::optional<std::string> runError = runProtected(L, 0, LUA_MULTRET)) {
            error = "simulation script failed: " + *runError;
        } else {
            const int first = lua_gettop(L) > top ? lua_type(L, top + 1) : LUA_TNONE;
            if (first == LUA_TTABLE || first == LUA_TUSERDATA) {
                lua_pushvalue(L, top + 1);
                script.ref = luaL_ref(L, LUA_REGISTRYINDEX);
                script.state = L;
            }
            lua_settop(L, top);
            if (script.state != nullptr) error = callCallback("callback_create", false);
        }
    }
    if (error) reportError(*error);
}

void ToolLuaSim::update() {
    if (failed || script.state == nullptr) return;
    std::optional<std::string> error;
    try {
        error = callCallback("callback_update", true);
    } catch (const std::exception& e) {
        error = e.what();
    }
    std::fflush(stdout);
    if (error) reportError(*error);
}

std::optional<std::string> ToolLuaSim::callCallback(const char* name, bool withStep) {
    lua_State* L = script.state;
    lua::StackGuard stack(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, script.ref);
    const int type = lua_type(L, -1);
    if (type != LUA_TTABLE && type != LUA_TUSERDATA) return std::nullopt;
    lua_pushcfunction(L, &invokeCallback);
    lua_insert(L, -2);
    lua_pushstring(L, name);
    lua_pushlightuserdata(L, static_cast<Document*>(editor));
    lua_pushboolean(L, withStep ? 1 : 0);
    return runProtected(L, 4, 0);
}

std::optional<std::string> ToolLuaSim::runProtected(lua_State* L, int nargs, int nresults) {
    std::optional<std::string> error;
    {
        lua::ScriptDeadline deadline(L, editor->simulationScriptSeconds);
        lua::ImGuiScriptScope scope;
        error = lua::protectedCall(L, nargs, nresults);
    }
    std::cout.flush();
    std::fflush(stdout);
    return error;
}

void ToolLuaSim::reportError(const std::string& error) {
    std::cerr << error << '\n';
    std::cerr.flush();
    if (!isNullLog(editor->log)) editor->log->error(error);
    failed = true;
}

} // namespace editor
