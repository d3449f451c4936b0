// The Editor object in the document's own Lua state: its fields write the document, its proxy follows
// the recording state, its stop handler is the program's, and the context operations it reaches raise
// the revision exactly where the drawing's views must refresh.
#include "lua/core_bindings.h"
#include "lua/editor_bindings.h"
#include "lua/simulator_bindings.h"
#include "lua_test_helpers.h"
#include "script_fixtures.h"

#include "editor/document.h"

#include "core/log.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using lua_test::run;

// Runs scripts in the state that a real document owns, with an inverter as its circuit. The tests
// change the document from C++ and from Lua in turn and check that each side sees the other's
// changes.
class EditorObject : public testing::Test {
protected:
    EditorObject() {
        // The circuit has to be filled before the simulation is built from it on the next line.
        lua_test::buildInverter(doc->circuit);
        doc->simulation = morl::mos::Simulation(doc->circuit);
        lua::registerCoreBindings(L);
        lua::registerEditorBindings(L);
        lua::pushEditor(L, *doc);
        lua_setglobal(L, "editor");
    }

    void expectFailure(const std::string& code, const std::string& text) {
        std::optional<std::string> failure = run(L, code);
        ASSERT_TRUE(failure.has_value()) << code;
        EXPECT_NE(failure->find(text), std::string::npos) << *failure;
    }

    // Declared before `L`, whose initialiser reads the document's state.
    std::unique_ptr<editor::Document> doc = std::make_unique<editor::Document>(
        nullptr, nullptr, QUORREL_REPO_ROOT, AppSettings{}, &core::NullLog::shared());
    lua_State* L = doc->lua.state();
};

TEST_F(EditorObject, TheRegistrationBuildsTheImGuiTableFirst) {
    // The fixture registers only the core and the editor bindings, so the ImGui tables must come
    // out of those two calls.
    EXPECT_EQ(run(L, R"(
        assert(type(ImGui) == "table" and type(ImGui.Begin) == "function")
        assert(ImGuiWindowFlags.NoTitleBar ~= nil)
        for _, name in ipairs({"ComponentType", "NodeRef", "Component", "Segment", "Vertex", "Editor",
                               "Context"}) do
          assert(type(_G[name]) == "table", name)
        end
    )"),
              std::nullopt);
}

TEST_F(EditorObject, FieldWritesChangeTheDocument) {
    // `cursor` is a reference, so the assignments to its x and y reach the document. The screen
    // position is instead set by assigning a whole Vec2.
    ASSERT_EQ(run(L, R"(
        assert(editor.line_width == 4)
        editor.line_width = 1.5
        editor.smooth = true
        editor.hide_other_colors = true
        local cursor = editor.cursor_pos
        cursor.x, cursor.y = 10, 20
        editor.cursor_pos_screen = Vec2.new(30, 40)
    )"),
              std::nullopt);
    EXPECT_EQ(doc->line_width, 1.5f);
    EXPECT_TRUE(doc->smooth);
    EXPECT_TRUE(doc->hide_other_colors);
    EXPECT_EQ(doc->cursor_pos.x, 10.0f);
    EXPECT_EQ(doc->cursor_pos.y, 20.0f);
    EXPECT_EQ(doc->cursor_pos_screen.x, 30.0f);
    EXPECT_EQ(doc->cursor_pos_screen.y, 40.0f);

    // The other direction: a change made by the program shows at the next read, because fields are
    // read from the document and not from a copy.
    doc->cursor_pos = {7, 8};
    doc->smooth = false;
    EXPECT_EQ(run(L, "assert(editor.cursor_pos.y == 8 and editor.smooth == false)"), std::nullopt);
}

TEST_F(EditorObject, ARecordingProxyHeldAfterStopRecordingRaises) {
    // Fetched before recording starts, to compare later with the recording proxy.
    ASSERT_EQ(run(L, "plain = editor:proxy()"), std::nullopt);
    doc->startRecording();
    // An input of true makes the inverter's output false. The plain proxy reads the same input
    // back, so both proxies drive one simulator.
    ASSERT_EQ(run(L, R"(
        recording = editor:proxy()
        recording:writeInput(0, true)
        recording:simulate()
        assert(recording:readOutput(0) == false)
        -- The plain proxy fetched before stays the document's: it drives the simulator unrecorded.
        assert(plain:readInput(0))
        plain:stabilize()
    )"),
              std::nullopt);
    // One `simulate` through the recording proxy makes one step; the plain proxy's `stabilize`
    // adds none.
    EXPECT_EQ(doc->recorder.table.steps, 1u) << "the script drove the recording proxy";

    doc->stopRecording();
    for (const char* code : {"recording:simulate()", "return recording:readOutput(0)",
                             "recording:writeInput(0, false)", "return recording:inputsCount()"}) {
        SCOPED_TRACE(code);
        expectFailure(code, lua::staleProxyText);
    }
    // The rejected calls must not have added a step either.
    EXPECT_EQ(doc->recorder.table.steps, 1u);
    // Now the input is false and the output true. Both the proxy fetched again and the one held
    // from the start see it.
    EXPECT_EQ(run(L, R"(
        assert(plain:readInput(0), "the plain proxy stays usable")
        local again = editor:proxy()
        again:writeInput(0, false)
        again:simulate()
        assert(again:readOutput(0) and plain:readOutput(0))
    )"),
              std::nullopt);

    // A second start replaces the recording proxy: the first one is gone with it.
    doc->startRecording();
    ASSERT_EQ(run(L, "first = editor:proxy()"), std::nullopt);
    doc->startRecording();
    // Recording is active again, so a check that asked only whether a recording exists would
    // wrongly accept `first`.
    expectFailure("first:simulate()", lua::staleProxyText);
    EXPECT_EQ(run(L, "editor:proxy():simulate()"), std::nullopt);

    doc->stopRecording();
    // Without a simulator the two cases fail differently: a held proxy is reported as stale, while
    // asking for a new one says that the document has none.
    doc->simulator.reset();
    expectFailure("plain:simulate()", lua::staleProxyText);
    expectFailure("editor:proxy()", "the document has no simulator");
}

TEST_F(EditorObject, StopSimulationCallsTheHandlerOfTheState) {
    // Before a handler is set, the call must succeed silently.
    EXPECT_EQ(run(L, "editor:stopSimulation()"), std::nullopt) << "no handler: nothing happens";

    int calls = 0;
    // Captures a local by reference, so it must not be called after this test returns. The
    // handlers set below replace it.
    lua::setStopSimulationHandler(L, [&calls] { ++calls; });
    EXPECT_EQ(run(L, "editor:stopSimulation() editor:stopSimulation()"), std::nullopt);
    EXPECT_EQ(calls, 2);

    // A handler that replaces itself while it runs: the running one must stay alive to its end.
    int replacedCalls = 0;
    std::string captured(64, 'x'); // a capture big enough to live on the heap
    // The handler clears itself and forces a collection, then reads `captured`. Had the
    // replacement destroyed the running closure, its string would be freed memory; with the
    // closure alive, 64 is added.
    lua::setStopSimulationHandler(L, [this, &replacedCalls, captured] {
        lua::setStopSimulationHandler(L, {});
        lua_gc(L, LUA_GCCOLLECT, 0);
        replacedCalls += static_cast<int>(captured.size());
    });
    EXPECT_EQ(run(L, "editor:stopSimulation()"), std::nullopt);
    EXPECT_EQ(replacedCalls, 64);
    // The handler in place is now the empty one set from inside the previous call, so the sum
    // stays 64.
    EXPECT_EQ(run(L, "editor:stopSimulation()"), std::nullopt);
    EXPECT_EQ(replacedCalls, 64) << "the empty handler does nothing";

    // An exception from the handler must reach the script as a Lua error that carries its text.
    lua::setStopSimulationHandler(L, [] { throw std::runtime_error("no tool to return to"); });
    expectFailure("editor:stopSimulation()", "no tool to return to");
    // The first handler has not run since it was replaced.
    EXPECT_EQ(calls, 2);
}

TEST_F(EditorObject, TheContextFollowsTheEditorWhileAHeldOneStays) {
    editor::Context& root = *doc->current;
    const std::uint32_t group = root.addComponent(editor::ComponentType::Group, {0, 0}, 0, true);
    // Held from before the group is entered, so it refers to the root context.
    ASSERT_EQ(run(L, "outer = editor:context()"), std::nullopt);
    // Moves `doc->current` from the root to the group's contents, while `root` still refers to the
    // outer context.
    ASSERT_TRUE(doc->enterGroup(root.components[group]));
    const std::uint32_t inner = doc->current->index;
    ASSERT_NE(inner, 0u);
    // `editor:context()` looks up the current context at each call and now gives the inner one,
    // whose parent is 0. `outer` keeps index 0.
    EXPECT_EQ(run(L, "assert(editor:context():index() == " + std::to_string(inner) +
                         " and editor:context():parent() == 0 and outer:index() == 0)"),
              std::nullopt);
    EXPECT_EQ(run(L, "editor:context():addVertex()"), std::nullopt);
    // The vertex went into the entered group and not into the root.
    EXPECT_EQ(doc->current->countVertices(), 1u);
    EXPECT_EQ(root.countVertices(), 0u);
}

// Add and remove operations raise the revision even when they refuse; selections, clearVisitedFlag and
// field writes leave it.
TEST_F(EditorObject, OnlyAddAndRemoveOperationsRaiseTheRevision) {
    editor::Context& ctx = *doc->current;
    const std::uint32_t nmos = ctx.addComponent(editor::ComponentType::Nmos, {0, 0}, 0, false);
    // A vertex that belongs to the transistor, which is why removing it by itself is refused in
    // the first case.
    const std::uint32_t pin = ctx.components[nmos].connected[0];
    const std::uint32_t wire = ctx.addVertex();
    // Creates and removes a segment to get an index that is free, so that a second removal is
    // refused. The component below serves the same purpose.
    const std::uint32_t freeSegment = ctx.connectVertices(wire, wire);
    ctx.removeSegment(freeSegment);
    const std::uint32_t freeComponent = ctx.addComponent(editor::ComponentType::Vcc, {64, 0}, 0, false);
    ctx.removeComponent(freeComponent);
    ASSERT_EQ(run(L, "ctx = editor:context()"), std::nullopt);

    // The operations take indices from 0, while the lists count from 1. The transistor is
    // therefore `ctx.components[nmos + 1]` when passed to `selectComponent`.
    const struct {
        std::string code;
        bool raises;
    } cases[] = {
        // The refusals first: the adds reuse the free slots.
        {"assert(ctx:removeVertex(" + std::to_string(pin) + ") == false)", true},
        {"assert(ctx:removeSegment(" + std::to_string(freeSegment) + ") == false)", true},
        {"assert(ctx:removeComponent(" + std::to_string(freeComponent) + ") == false)", true},
        {"ctx:addVertex()", true},
        {"ctx:addSegment()", true},
        {"ctx:addComponent(ComponentType.Gnd, Vec2.new(0, 64), 0, false)", true},
        {"ctx:connectVertices(" + std::to_string(wire) + ", " + std::to_string(wire) + ")", true},
        {"ctx:verticesSelectAll(true) ctx:verticesSelectAll(false)", false},
        {"ctx:componentsSelectAll(true) ctx:componentsSelectAll(false)", false},
        {"ctx:clearVisitedFlag()", false},
        {"ctx:selectComponent(ctx.components[" + std::to_string(nmos + 1) + "], true)", false},
        {"ctx.vertices[1].pos.x = 3 ctx.vertices[1].visited = true ctx.components[1].name = 'n'", false},
        {"ctx.segments[1].a = 0 ctx.view_pos.x = 5 ctx.zoom = 2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Taken anew for each case, because the raises of earlier cases add up in the same
        // context.
        const std::uint64_t before = ctx.revision;
        ASSERT_EQ(run(L, c.code), std::nullopt);
        // Only whether the revision grew is checked; the amount is printed on failure.
        EXPECT_EQ(ctx.revision > before, c.raises) << ctx.revision - before;
    }
}

TEST_F(EditorObject, AnEditorArgumentMustBeTheEditor) {
    // A valid object of another type, to be passed where the Editor is expected.
    lua::pushContext(L, *doc, 0);
    lua_setglobal(L, "ctx");
    // Calling with a dot lets the script choose the first argument: a context, a number or
    // nothing. Each must be rejected before it is used as an Editor.
    for (const char* code : {"Editor.context(ctx)", "Editor.proxy(5)", "Editor.stopSimulation()",
                             "return Editor.findNodeInput(ctx, 'a')"}) {
        SCOPED_TRACE(code);
        // Any error will do; its text is left open.
        EXPECT_TRUE(run(L, code).has_value());
    }
}

} // namespace
