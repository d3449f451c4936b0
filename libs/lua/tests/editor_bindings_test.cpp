// References held by scripts across changes the program makes: contexts that are deleted, lists that
// grow or shrink, simulator proxies that are replaced. Each must raise or keep working, never reach
// freed memory (AddressSanitizer watches).
#include "lua/core_bindings.h"
#include "lua/editor_bindings.h"
#include "lua/runtime.h"
#include "lua/simulator_bindings.h"
#include "lua_test_helpers.h"

#include "editor/workspace.h"
#include "morl/mos.h"
#include "morl/proxy.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using lua_test::run;

// Gives each test a workspace and a Lua state in which `ctx` is the root context, slot 0. The
// tests change the workspace directly from C++ and then use the references that scripts still
// hold.
class EditorBindings : public testing::Test {
protected:
    EditorBindings() {
        lua::registerCoreBindings(L);
        lua::registerEditorBindings(L);
        lua::pushContext(L, workspace, 0);
        lua_setglobal(L, "ctx");
    }

    // Runs `code` and expects it to fail with a message containing `text`.
    void expectFailure(const std::string& code, const std::string& text) {
        // A script that succeeds yields nullopt; the ASSERT then leaves this helper before the
        // message is read.
        std::optional<std::string> failure = run(L, code);
        ASSERT_TRUE(failure.has_value()) << code;
        EXPECT_NE(failure->find(text), std::string::npos) << *failure;
    }

    // Declared before the runtime, so it is destroyed after it: the Lua state closes while the
    // workspace its references point into still exists.
    editor::Workspace workspace{QUORREL_REPO_ROOT};
    lua::LuaRuntime runtime;
    // Initialised from `runtime` and therefore declared after it.
    lua_State* L = runtime.state();
};

TEST_F(EditorBindings, AVertexHeldWhileTheProgramAddsVerticesWritesItsOwnSlot) {
    editor::Context& root = *workspace.contexts[0];
    root.addVertex();
    ASSERT_EQ(run(L, "held = ctx.vertices[1] pos = held.pos held.selected = true"), std::nullopt);
    // Growing the list from 1 to 1001 elements makes the vector move its storage, so an address
    // taken from `held` before would now dangle. `root` itself stays usable because the contexts
    // are held through pointers.
    for (int i = 0; i < 1000; ++i) root.addVertex();
    // Writes through the held vertex, through a field fetched before the growth, and through a
    // method; all three must find the vertex again.
    ASSERT_EQ(run(L, "held.pos.x = 11 pos.y = 12 held:addWireReference(3)"), std::nullopt);
    EXPECT_EQ(root.vertices[0].pos.x, 11.0f);
    EXPECT_EQ(root.vertices[0].pos.y, 12.0f);
    ASSERT_EQ(root.vertices[0].connected.size(), 1u);
    EXPECT_EQ(root.vertices[0].connected[0].index, 3u);
    EXPECT_TRUE(root.vertices[0].selected);
    // The neighbouring slot must be untouched.
    EXPECT_EQ(root.vertices[1].pos.x, 0.0f);
}

TEST_F(EditorBindings, AnElementBeyondItsShrunkListRaisesAndNamesItself) {
    editor::Context& root = *workspace.contexts[0];
    for (int i = 0; i < 8; ++i) root.addVertex();
    // Position 8 in Lua is element 7 in C++, hence "vertex 7" in the expected message. `pos` and
    // `refs` are references one level deeper.
    ASSERT_EQ(run(L, "held = ctx.vertices[8] pos = held.pos refs = held.connected"), std::nullopt);
    root.vertices.resize(3); // as a reload or an undo may replace the lists
    // The references to fields must report the missing vertex too, not just the vertex reference
    // itself.
    for (const char* code : {"held.selected = true", "return held:index()", "pos.x = 1", "return #refs"}) {
        SCOPED_TRACE(code);
        expectFailure(code, "vertex 7 of context 0 no longer exists");
    }
    // Access through the list still works and sees the new length.
    EXPECT_EQ(run(L, "assert(#ctx.vertices == 3)"), std::nullopt);
}

TEST_F(EditorBindings, AContextHeldAfterItsGroupWasRemovedRaises) {
    editor::Context& root = *workspace.contexts[0];
    // The group component brings a context of its own, whose slot is in `context_index`.
    const std::uint32_t group = root.addComponent(editor::ComponentType::Group, {0, 0}, 0, true);
    const std::uint32_t inner = root.components[group].context_index;
    ASSERT_LT(inner, workspace.contexts.size());
    // Without a vertex, the script below would have no `inner.vertices[1]` to hold.
    workspace.contexts[inner]->addVertex();
    lua::pushContext(L, workspace, inner);
    lua_setglobal(L, "inner");
    // Collects references of different kinds into the inner context: an element, a list and a view
    // field. It then removes the group from the parent, so that each can be tried against the
    // freed context.
    ASSERT_EQ(run(L, R"(
        assert(inner:index() == )" +
                         std::to_string(inner) + R"( and inner:parent() == 0)
        vertex = inner.vertices[1] list = inner.components view = inner.view_pos
        assert(ctx:removeComponent()" +
                         std::to_string(group) + R"())
    )"),
              std::nullopt);
    ASSERT_EQ(workspace.contexts[inner], nullptr) << "the last placement freed its contents";
    const std::string gone = "context " + std::to_string(inner) + " no longer exists";
    for (const char* code : {"return inner:countVertices()", "return inner:addVertex()", "return #list",
                             "vertex.pos.x = 1", "return view.x", "return inner.zoom"}) {
        SCOPED_TRACE(code);
        expectFailure(code, gone);
    }

    // A new context in the same slot is another object: the held one stays gone.
    ASSERT_EQ(workspace.addContext(0), inner);
    // The slot is occupied again, so testing the slot for null would not be enough to reject the
    // old reference.
    expectFailure("return inner:countVertices()", gone);
    EXPECT_EQ(run(L, "assert(ctx:countComponents() == 0)"), std::nullopt);
}

TEST_F(EditorBindings, AContextOfAnUnusedSlotRaises) {
    // Pushing a reference to a slot without a context succeeds; the error comes when a script
    // first uses it.
    lua::pushContext(L, workspace, 5);
    lua_setglobal(L, "missing");
    expectFailure("return missing:index()", "context 5 no longer exists");
}

TEST_F(EditorBindings, AFieldOfALuaOwnedValueKeepsItAlive) {
    // Both owners are temporaries that only the fetched fields can keep alive. The two full
    // collections that follow would otherwise destroy them.
    ASSERT_EQ(run(L, "pos = Vertex.new().pos refs = Component.new().connected"), std::nullopt);
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    // Writing position 1 of the empty list appends, so its length becomes 1.
    EXPECT_EQ(run(L, "pos.x = 4 assert(pos.x == 4) refs[1] = 9 assert(refs[1] == 9 and #refs == 1)"),
              std::nullopt);
}

// A fake document: a plain proxy and, while recording, a recording proxy around it.
struct ProxyOwner {
    // The order of these members matters: the simulation is built from the circuit and the plain
    // proxy from the simulation.
    morl::mos::Circuit circuit;
    morl::mos::Simulation simulation{circuit};
    morl::mos::Proxy plain{simulation};
    morl::SignalRecorder recorder;
    std::unique_ptr<morl::RecordingProxy> recording;

    // Gives the recording proxy while one exists, otherwise the plain one.
    morl::SimulatorProxy& proxy() {
        return recording ? static_cast<morl::SimulatorProxy&>(*recording) : plain;
    }
    // Compares addresses and never dereferences `proxy`, which may already be freed.
    static bool current(const void* owner, const morl::SimulatorProxy* proxy) {
        const auto& self = *static_cast<const ProxyOwner*>(owner);
        // Without the test for an existing recording, a null `proxy` would equal the empty pointer
        // and pass as current.
        return proxy == &self.plain || (self.recording && proxy == self.recording.get());
    }
};

TEST(SimulatorProxyBinding, AHeldProxyIsCheckedAtEachCall) {
    ProxyOwner owner;
    owner.circuit.nodes.resize(3);
    owner.circuit.inputs = {2};
    // The circuit was filled after the simulation was built, so the simulation is made anew.
    // Assigning in place keeps its address, which `plain` refers to.
    owner.simulation = morl::mos::Simulation(owner.circuit);
    lua::LuaRuntime runtime;
    lua_State* L = runtime.state();
    lua::registerCoreBindings(L);

    owner.recording = std::make_unique<morl::RecordingProxy>(owner.plain, owner.recorder);
    lua::pushSimulatorProxy(L, owner.proxy(), &owner, &ProxyOwner::current);
    lua_setglobal(L, "recording");
    lua::pushSimulatorProxy(L, owner.plain, &owner, &ProxyOwner::current);
    lua_setglobal(L, "plain");
    // With no transistors in the circuit, the input reads back the value written to it.
    ASSERT_EQ(run(L, "recording:writeInput(0, true) recording:simulate() assert(recording:readInput(0))"),
              std::nullopt);

    owner.recording.reset(); // recording stopped
    for (const char* code :
         {"return recording:inputsCount()", "recording:writeInput(0, false)", "recording:simulate()"}) {
        SCOPED_TRACE(code);
        std::optional<std::string> failure = run(L, code);
        ASSERT_TRUE(failure.has_value());
        EXPECT_NE(failure->find(lua::staleProxyText), std::string::npos) << *failure;
    }
    // The input still reads true: the write went through the recording proxy into the simulation
    // that the plain one shares.
    EXPECT_EQ(run(L, "assert(plain:inputsCount() == 1 and plain:readInput(0))"), std::nullopt);
}

} // namespace
