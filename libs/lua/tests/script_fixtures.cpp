// The simulator and editor fixtures of the test scripts.
#include "script_fixtures.h"

#include "lua/core_bindings.h"
#include "lua/editor_bindings.h"
#include "lua/simulator_bindings.h"

#include "editor/document.h"
#include "morl/proxy.h"

#include "core/log.h"

#include <cstring>
#include <string>

namespace lua_test {

namespace {

// Members are initialized in declaration order, and each is built from the one before it, so the
// order must stay.
struct Inverter {
    morl::mos::Circuit circuit;
    morl::mos::Simulation simulation{circuit};
    morl::mos::Proxy proxy{simulation};
};

constexpr std::uint32_t openLayerColor = 0xff0080ffu;
constexpr std::uint32_t lockedLayerColor = 0xff808080u;

// Upvalue 1 is a plain pointer to the document, which does not keep it alive: the owner returned
// by editorFixture must outlive the Lua state.
int setLayer(lua_State* L) {
    auto& document = *static_cast<editor::Document*>(lua_touserdata(L, lua_upvalueindex(1)));
    const char* kind = luaL_checkstring(L, 1);
    const lua_Number index = luaL_checknumber(L, 2);
    const lua_Number layer = luaL_checknumber(L, 3);
    editor::Context& context = *document.current;
    const bool component = std::strcmp(kind, "component") == 0;
    const std::size_t size = component ? context.components.size() : context.segments.size();
    // The ranges are tested on the Lua numbers before any cast, and in negated form so that NaN is
    // refused too. With two layers, 1.9 passes and is stored as 1, while 2 raises an error. An
    // unknown kind was sized as segments above but is refused here.
    if ((!component && std::strcmp(kind, "segment") != 0) ||
        !(index >= 0 && index < static_cast<lua_Number>(size)) ||
        !(layer >= 0 && layer < static_cast<lua_Number>(document.trace_layers.size())))
        luaL_error(L, "fixture.setLayer: no %s %f or no layer %f", kind, index, layer);
    if (component)
        context.components[static_cast<std::size_t>(index)].layer = static_cast<std::uint32_t>(layer);
    else
        context.segments[static_cast<std::size_t>(index)].layer = static_cast<std::uint32_t>(layer);
    return 0;
}

} // namespace

void buildInverter(morl::mos::Circuit& c) {
    c = morl::mos::Circuit{};
    c.nodes.resize(4);
    for (std::uint32_t i = 0; i < c.nodes.size(); ++i) c.nodes[i].index = i;
    c.nodes[3].pullup = true;
    // A high gate connects node 3 to ground and overrides its pull-up; with the gate low the
    // pull-up keeps node 3 high.
    c.transistors.push_back({.gate = 2, .c1 = 3, .c2 = morl::mos::GroundNode});
    c.inputs = {2};
    c.outputs = {3};
    // These come last because they work from the finished node and transistor lists.
    c.crossReferenceTransistors();
    c.setupNodesDependent();
}

std::shared_ptr<void> simulatorFixture(lua_State* L) {
    lua::registerCoreBindings(L);
    auto inverter = std::make_shared<Inverter>();
    buildInverter(inverter->circuit);
    // The member was built while the circuit was still empty, so it is replaced now that the
    // circuit is filled, and before the proxy resets it.
    inverter->simulation = morl::mos::Simulation(inverter->circuit);
    inverter->proxy.coldReset();
    inverter->proxy.stabilize();
    lua::pushSimulatorProxy(L, inverter->proxy);
    lua_setglobal(L, "proxy");
    // The proxy in the state belongs to this object, so the caller must hold it until the state
    // has closed.
    return inverter;
}

std::shared_ptr<void> editorFixture(lua_State* L) {
    lua::registerCoreBindings(L);
    lua::registerEditorBindings(L);
    auto document = std::make_shared<editor::Document>(nullptr, nullptr, QUORREL_REPO_ROOT, AppSettings{},
                                                       &core::NullLog::shared());
    buildInverter(document->circuit);
    document->simulation = morl::mos::Simulation(document->circuit);
    document->simulator->coldReset();
    document->simulator->stabilize();
    // Starting from an empty list fixes the indices scripts rely on: "open" becomes 0 and "locked"
    // 1.
    document->trace_layers.clear();
    document->addTraceLayer("open", openLayerColor);
    document->trace_layers[document->addTraceLayer("locked", lockedLayerColor)].locked = true;

    lua::pushEditor(L, *document);
    lua_setglobal(L, "editor");
    lua_newtable(L);
    // The closure takes this pointer off the stack as its upvalue, which leaves the new table at
    // -2 for the setfield.
    lua_pushlightuserdata(L, document.get());
    lua_pushcclosure(L, &setLayer, 1);
    lua_setfield(L, -2, "setLayer");
    lua_setglobal(L, "fixture");
    return document;
}

} // namespace lua_test
