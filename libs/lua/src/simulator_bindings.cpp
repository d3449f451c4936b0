// The Lua API of the switch-level simulator.
#include "lua/simulator_bindings.h"

#include "lua/binding.h"
#include "lua/containers.h"

#include "core/invalid_index.h"
#include "morl/mos.h"

#include <cstdint>

namespace lua {

namespace {

using morl::SimulatorProxy;
using morl::mos::Circuit;
using morl::mos::Node;
using morl::mos::Transistor;
using Index = std::uint32_t;

// The state a proxy userdata carries: three raw pointers and no ownership. Destroying the userdata
// therefore does nothing to the proxy, and `owner` is only handed back to `check`, which knows its
// real type.
struct ProxyPath {
    SimulatorProxy* proxy = nullptr;
    const void* owner = nullptr;
    ProxyCheck check = nullptr;
};

// Turns the stored path into the proxy pointer a bound method works on. The lookup happens when a
// script uses the proxy rather than when it was pushed, so a proxy that was replaced in between
// raises an error instead of being called.
void* resolveProxy(lua_State* L, int, UserdataHeader& header) {
    const auto& path = *static_cast<ProxyPath*>(header.object);
    // The check must come before the pointer is returned, since the proxy may already be
    // destroyed. A null `check` means the pointer is returned untested.
    if (path.check != nullptr && !path.check(path.owner, path.proxy)) raise(L, staleProxyText);
    return path.proxy;
}

void registerTransistor(lua_State* L) {
    Usertype<Transistor> type(L, "Transistor");
    type.field<&Transistor::gate>("gate")
        .field<&Transistor::c1>("c1")
        .field<&Transistor::c2>("c2")
        .field<&Transistor::pmos>("pmos")
        .field<&Transistor::on>("on")
        .field<&Transistor::ignore>("ignore");
    // Returns a value-initialised Transistor by value, so the script gets an object of its own
    // that belongs to no circuit.
    type.set("new", &overloaded<[] { return Transistor{}; }>);
    type.finish();
}

void registerNode(lua_State* L) {
    Usertype<Node> type(L, "Node");
    type.field<&Node::index>("index")
        .field<&Node::pulldown>("pulldown")
        .field<&Node::pullup>("pullup")
        .field<&Node::value>("value")
        .field<&Node::gates>("gates")
        .field<&Node::channels>("channels")
        .field<&Node::dependent>("dependent")
        .field<&Node::left_dependent>("left_dependent");
    type.set("new", &overloaded<[] { return Node{}; }>);
    type.finish();
}

void registerCircuit(lua_State* L) {
    Usertype<Circuit> type(L, "Circuit");
    type.field<&Circuit::transistors>("transistors")
        .field<&Circuit::nodes>("nodes")
        .field<&Circuit::inputs>("inputs")
        .field<&Circuit::outputs>("outputs");
    // Each captureless lambda is a template argument, so each binding becomes a distinct plain C
    // function without stored state.
    type.set("crossReferenceTransistors", &function<[](Circuit& c) { c.crossReferenceTransistors(); }>)
        .set("setupNodesDependent", &function<[](Circuit& c) { c.setupNodesDependent(); }>)
        .set("clearReferenceTransistors", &function<[](Circuit& c) { c.clearReferenceTransistors(); }>)
        .set("new", &overloaded<[] { return Circuit{}; }>);
    type.finish();
}

// Every call goes through the interface, so the same script drives the plain and the recording proxy.
// The two bulk input writes stay unexposed.
void registerProxy(lua_State* L) {
    // No `new` is set for this type: a script gets its proxies from the program, through
    // pushSimulatorProxy.
    Usertype<SimulatorProxy> type(L, "SimulatorProxy");
    // Indices pass through unchanged and so count from 0, unlike the positions in Lua lists. With
    // `inputs = {2}`, `writeInput(0, true)` addresses the one input, which is node 2.
    type.set("coldReset", &function<[](SimulatorProxy& p) { p.coldReset(); }>)
        .set("stabilize", &function<[](SimulatorProxy& p) { p.stabilize(); }>)
        .set("simulate", &function<[](SimulatorProxy& p) { p.simulate(); }>)
        .set("inputsCount", &function<[](SimulatorProxy& p) { return p.inputsCount(); }>)
        .set("outputsCount", &function<[](SimulatorProxy& p) { return p.outputsCount(); }>)
        .set("read", &function<[](SimulatorProxy& p, Index node) { return p.read(node); }>)
        .set("write", &function<[](SimulatorProxy& p, Index node, bool value) { p.write(node, value); }>)
        .set("clear", &function<[](SimulatorProxy& p, Index node) { p.clear(node); }>)
        .set("writeInput", &function<[](SimulatorProxy& p, Index i, bool value) { p.writeInput(i, value); }>)
        .set("clearInput", &function<[](SimulatorProxy& p, Index i) { p.clearInput(i); }>)
        .set("clearInputs", &function<[](SimulatorProxy& p) { p.clearInputs(); }>)
        .set("readInput", &function<[](SimulatorProxy& p, Index i) { return p.readInput(i); }>)
        .set("readOutput", &function<[](SimulatorProxy& p, Index i) { return p.readOutput(i); }>);
    type.finish();
}

} // namespace

void registerSimulatorBindings(lua_State* L) {
    registerList<Index>(L, "std::vector<unsigned int>");
    registerList<Transistor>(L, "std::vector<morl::mos::Transistor>");
    registerList<Node>(L, "std::vector<morl::mos::Node>");
    registerTransistor(L);
    registerNode(L);
    registerCircuit(L);
    // A Lua number that is a double holds each 32-bit index exactly, so scripts can compare an
    // index with this constant. UndefNode and UndefComponent hold the same value.
    lua_pushnumber(L, InvalidIndex);
    lua_setglobal(L, "UndefNode");
    lua_pushnumber(L, InvalidIndex);
    lua_setglobal(L, "UndefComponent");
    registerProxy(L);
}

// Only addresses are stored. With a check, `owner` must outlive the use of the proxy by scripts,
// because the check reads it; with a null check the proxy itself must live that long.
void pushSimulatorProxy(lua_State* L, SimulatorProxy& proxy, const void* owner, ProxyCheck check) {
    pushPath<SimulatorProxy>(L, &resolveProxy, ProxyPath{&proxy, owner, check}, 0);
}

} // namespace lua
