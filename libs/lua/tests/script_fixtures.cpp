// The simulator and editor fixtures of the test scripts.
#include "script_fixtures.h"

#include "lua/core_bindings.h"
#include "lua/editor_bindings.h"
#include "lua/simulator_bindings.h"

#include "editor/workspace.h"
#include "morl/mos.h"
#include "morl/proxy.h"

namespace lua_test {

namespace {

struct Inverter {
    morl::mos::Circuit circuit;
    morl::mos::Simulation simulation{circuit};
    morl::mos::Proxy proxy{simulation};
};

} // namespace

std::shared_ptr<void> simulatorFixture(lua_State* L) {
    lua::registerCoreBindings(L);
    auto inverter = std::make_shared<Inverter>();
    morl::mos::Circuit& c = inverter->circuit;
    c.nodes.resize(4);
    for (std::uint32_t i = 0; i < c.nodes.size(); ++i) c.nodes[i].index = i;
    c.nodes[3].pullup = true;
    c.transistors.push_back({.gate = 2, .c1 = 3, .c2 = morl::mos::GroundNode});
    c.inputs = {2};
    c.outputs = {3};
    c.crossReferenceTransistors();
    c.setupNodesDependent();
    inverter->simulation = morl::mos::Simulation(c);
    inverter->proxy.coldReset();
    inverter->proxy.stabilize();
    lua::pushSimulatorProxy(L, inverter->proxy);
    lua_setglobal(L, "proxy");
    return inverter;
}

std::shared_ptr<void> editorFixture(lua_State* L) {
    lua::registerCoreBindings(L);
    lua::registerEditorBindings(L);
    auto workspace = std::make_shared<editor::Workspace>(QUORREL_REPO_ROOT);
    lua::pushContext(L, *workspace, 0);
    lua_setglobal(L, "ctx");
    return workspace;
}

} // namespace lua_test
