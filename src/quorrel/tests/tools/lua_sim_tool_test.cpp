// The Lua simulation tool: the script contract (the returned object, callback_create once,
// callback_update every frame), recording while the tool lives, stopSimulation, errors and endless
// loops that end the mode, scripts that fail to load, and the shipped example script.
#include "tool_fixture.h"

#include "quorrel_test/console_scripts.h"
#include "quorrel_test/inverter_drawing.h"

#include "simulation_tool.h"

#include "editor/record_delta.h"

#include "lua/core_bindings.h"
#include "lua/editor_bindings.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace tool_test;
using editor::ToolKind;
using editor::ToolLuaSim;

// Each test writes a script with script(), starts it with enter() and then draws further frames,
// reading results back through Lua globals, which outlive a single run of the script. Errors are
// checked in the driver's log and, where a test captures it, on stderr.
class LuaSimToolTest : public ToolTest {
protected:
    void SetUp() override {
        lua::registerCoreBindings(L());
        lua::registerEditorBindings(L());
        // A short limit lets the tests with endless loops finish quickly; the expected messages
        // quote this 0.2 s, so they change with it.
        ed().simulationScriptSeconds = 0.2;
    }
    lua_State* L() { return ed().lua.state(); }
    // Writes scripts/simulation/<name> in the base folder and makes it the current script.
    void script(const std::string& name, const std::string& text) {
        const std::filesystem::path path = std::filesystem::path(driver.base()) / "scripts/simulation" / name;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // frame loads it. Binary mode keeps the bytes as given, which the precompiled chunk case
        // needs.
        std::ofstream(path, std::ios::binary) << text;
        ed().simScript = name;
    }
    // Enters Lua simulation and runs the frame that makes the tool.
    void enter() {
        ed().setSimulationMode(2);
        driver.frame();
    }
    int toolKind() { return ed().currentTool ? static_cast<int>(ed().currentTool->kind()) : -1; }
    // A Lua expression's value as a number (nil gives -1).
    double number(const std::string& expression) {
        const std::string chunk = "return " + expression;
        EXPECT_EQ(luaL_dostring(L(), chunk.c_str()), 0) << lua_tostring(L(), -1);
        // lua_isnumber also accepts a string that converts to a number; other values give -1, so
        // an unset global cannot be mistaken for a count of 0.
        const double v = lua_isnumber(L(), -1) ? lua_tonumber(L(), -1) : -1;
        // Clearing the whole stack drops the result or the error text, so that later checks for an
        // empty stack see only what the tool left.
        lua_settop(L(), 0);
        return v;
    }
    // Follows Lua's own rule: nil and false are false, anything else is true, 0 included. A global
    // that was never set therefore reads as false.
    bool truth(const std::string& expression) {
        const std::string chunk = "return " + expression;
        EXPECT_EQ(luaL_dostring(L(), chunk.c_str()), 0) << lua_tostring(L(), -1);
        const bool v = lua_toboolean(L(), -1) != 0;
        lua_settop(L(), 0);
        return v;
    }
};

TEST_F(LuaSimToolTest, CallbackUpdateRunsEveryFrameFromTheNextOneWhileRecording) {
    quorrel_test::drawInverter(ctx());
    script("count.lua", "count = 0\n"
                        "return { callback_update = function(e, n)\n"
                        "  count = count + n\n"
                        "  e:proxy():simulate()\n"
                        "end }\n");
    enter();
    ASSERT_EQ(toolKind(), static_cast<int>(ToolKind::LuaSim));
    EXPECT_EQ(number("count"), 0) << "not in the frame that made the tool";
    ASSERT_NE(ed().recordingProxy, nullptr);
    EXPECT_EQ(ed().activeProxy(), ed().recordingProxy.get());
    // The baseline is taken after entering, so steps recorded during the start do not count
    // against the three frames below.
    const std::uint32_t steps = ed().recorder.table.steps;
    driver.frames(3);
    // The script adds up its second argument, so three frames giving 3 checks both that the
    // callback ran and what it was passed.
    EXPECT_EQ(number("count"), 3);
    EXPECT_EQ(ed().recorder.table.steps, steps + 3) << "the script's steps went through the recording proxy";
    EXPECT_TRUE(driver.log.errors.empty());
    EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::LuaSim));
}

// A drawing replaced under the Lua simulation runs the script anew on it, on the new circuit; what the
// script draws itself is part of its run. A script that cannot start then ends the mode with the reason.
TEST_F(LuaSimToolTest, ADrawingReplacedUnderTheScriptRunsItAnew) {
    quorrel_test::drawInverter(ctx());
    const std::string file = driver.base() + "inverter.json";
    // The inverter is saved and then cleared away, so the script starts on an empty drawing and
    // the file can replace it later.
    ed().save(file);
    ed().clear();
    // Globals survive a restart of the script: runs counts the starts, and drew keeps the second
    // run from adding another vertex.
    script("runs.lua", "runs = (runs or 0) + 1\n"
                       "return { callback_update = function(e)\n"
                       "  if not drew then drew = true; e:context():addVertex() end\n"
                       "end }\n");
    enter();
    driver.frames(3);
    ASSERT_TRUE(truth("drew"));
    EXPECT_EQ(number("runs"), 1) << "the script's own edit does not start it again";

    // Loading swaps the drawing while the tool is alive. One frame is enough for the restart, and
    // the single input seen in both the simulator and the recording table can only come from the
    // loaded inverter, since the old drawing held just a vertex.
    ed().load(file);
    driver.frame();
    EXPECT_EQ(number("runs"), 2);
    EXPECT_EQ(ed().simulationMode, 2);
    EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::LuaSim));
    ASSERT_NE(ed().simulator, nullptr);
    EXPECT_EQ(ed().simulator->inputsCount(), 1u);
    EXPECT_EQ(ed().recorder.table.inputs, 1u) << "recording the new circuit";
    EXPECT_TRUE(driver.log.errors.empty());

    // With the file gone, the restart that clear() brings about has nothing to load. Exactly one
    // error after two frames shows that the failed start is not tried again.
    std::filesystem::remove(std::filesystem::path(driver.base()) / "scripts/simulation/runs.lua");
    ed().clear();
    driver.frames(2);
    EXPECT_EQ(ed().simulationMode, 0);
    ASSERT_EQ(driver.log.errors.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(driver.log.errors[0].rfind("cannot load simulation script: ", 0), 0u) << driver.log.errors[0];
}

TEST_F(LuaSimToolTest, StopSimulationReplacesTheToolAndReleasesTheScript) {
    // A table with weak keys does not keep its keys alive. Once the chunk returns, its local is
    // gone as well, so the entry lasts only as long as something outside the script, here the
    // tool, holds the object.
    script("stop.lua", "weak = setmetatable({}, { __mode = 'k' })\n"
                       "local object = { callback_update = function(e) e:stopSimulation() end }\n"
                       "weak[object] = true\n"
                       "return object\n");
    enter();
    ASSERT_NE(ed().recordingProxy, nullptr);
    EXPECT_TRUE(truth("next(weak) ~= nil"));
    driver.frame();
    EXPECT_EQ(ed().simulationMode, 0);
    EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::EditMode));
    EXPECT_EQ(ed().recordingProxy, nullptr);
    // The entry disappears only when the object is collected, so a full collection is forced
    // before looking. The function wrapper makes these statements a single expression that truth()
    // can put after return.
    EXPECT_TRUE(truth("(function() collectgarbage() collectgarbage() return next(weak) == nil end)()"))
        << "the registry reference is released";
    EXPECT_TRUE(driver.log.errors.empty());
}

TEST_F(LuaSimToolTest, AnErrorInCallbackCreateEndsTheModeOneFrameLater) {
    script("boom.lua", "return { callback_create = function() error('boom') end,\n"
                       "         callback_update = function() updated = true end }\n");
    testing::internal::CaptureStderr();
    // callback_create runs within this frame, so the capture has to surround the entry itself.
    enter();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("boom"), std::string::npos) << err;
    EXPECT_NE(err.find("stack traceback:"), std::string::npos) << err;
    ASSERT_EQ(driver.log.errors.size(), 1u);
    // The log line and stderr carry the same text, traceback included; stderr adds just the line
    // end.
    EXPECT_EQ(driver.log.errors[0] + "\n", err);
    // The failed tool is still current at this point: it reports itself finished, and the next
    // frame replaces it.
    ToolLuaSim* t = tool<ToolLuaSim>();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->failed);
    EXPECT_TRUE(t->isFinished());

    driver.frame();
    EXPECT_EQ(ed().simulationMode, 0);
    EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::EditMode));
    EXPECT_EQ(ed().recordingProxy, nullptr);
    EXPECT_FALSE(truth("updated")) << "a failed tool makes no further call";
}

TEST_F(LuaSimToolTest, AnErrorInCallbackUpdateEndsTheModeInItsFrame) {
    script("late.lua", "return { callback_update = function() error({}) end }\n");
    // The script has no callback_create, so entering succeeds and the error first appears in the
    // next frame. Unlike a failure while starting, it ends the mode and replaces the tool within
    // that same frame.
    enter();
    testing::internal::CaptureStderr();
    driver.frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("table value"), std::string::npos) << "a non-text error still gets a text: " << err;
    ASSERT_EQ(driver.log.errors.size(), 1u);
    EXPECT_EQ(ed().simulationMode, 0);
    EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::EditMode));
    EXPECT_EQ(ed().recordingProxy, nullptr);
}

TEST_F(LuaSimToolTest, EditsWhileStartingClearTheHistoryAndLeaveTheDocumentModified) {
    {
        // The inner block ends the scope before markSaved(), so the drawn line is already a
        // history entry and the document counts as unmodified when the script starts.
        editor::HistoryScope scope(ed().history, std::make_unique<editor::RecordDelta>("draw", 0));
        ctx().connectPoints({0, 0}, {32, 0});
    }
    ed().markSaved();
    ASSERT_EQ(ed().history.entries.size(), 1u);
    const std::size_t vertices = ctx().vertices.size();
    script("edit.lua", "return { callback_create = function(e) e:context():addVertex() end }\n");
    enter();
    EXPECT_EQ(ctx().vertices.size(), vertices + 1);
    // The added vertex is not recorded, so the older entry no longer describes the document and is
    // dropped. The document must still count as modified, although no history entry is left to
    // show it.
    EXPECT_TRUE(ed().history.entries.empty());
    EXPECT_TRUE(ed().isModified());
    EXPECT_TRUE(driver.log.errors.empty());

    // In the chunk itself the same holds.
    ed().setSimulationMode(0);
    // This frame retires the old tool, so that the next enter() makes a new one and runs the new
    // chunk.
    driver.frame();
    {
        editor::HistoryScope scope(ed().history, std::make_unique<editor::RecordDelta>("draw", 0));
        ctx().connectPoints({0, 64}, {32, 64});
    }
    script("chunk_edit.lua", "editor_for_chunk:context():addVertex()\n");
    // The chunk edits the drawing before any callback gets an editor, so the editor is handed over
    // as a global, which must be set before enter() runs the chunk. lua_setglobal pops the value
    // again and leaves the stack balanced.
    lua::pushEditor(L(), ed());
    lua_setglobal(L(), "editor_for_chunk");
    enter();
    EXPECT_TRUE(ed().history.entries.empty());
    EXPECT_TRUE(ed().isModified());
}

TEST_F(LuaSimToolTest, EditsOfCallbackUpdateKeepTheHistory) {
    {
        editor::HistoryScope scope(ed().history, std::make_unique<editor::RecordDelta>("draw", 0));
        ctx().connectPoints({0, 0}, {32, 0});
    }
    script("draws.lua", "return { callback_update = function(e)\n"
                        "  if not done then done = true; e:context():addVertex() end\n"
                        "end }\n");
    enter();
    // The entry made before entering survives, because the clearing depends on edits during the
    // start and not on the start itself.
    ASSERT_EQ(ed().history.entries.size(), 1u) << "a start without edits keeps the history";
    const std::size_t vertices = ctx().vertices.size();
    driver.frame();
    EXPECT_TRUE(truth("done"));
    EXPECT_EQ(ctx().vertices.size(), vertices + 1);
    // The vertex was added outside a history scope, so it neither adds an entry nor clears the
    // existing one.
    EXPECT_EQ(ed().history.entries.size(), 1u) << "only the start is run with the history suspended";
    EXPECT_FALSE(ed().history.disabled);
}

TEST_F(LuaSimToolTest, AScriptThatCannotStartIsReportedAndEndsTheMode) {
    struct Case {
        const char* what;
        const char* name;    // empty: no script chosen
        const char* content; // null: no file
        const char* prefix;
        const char* also; // further text the line holds
    };
    // The prefix tells the two kinds of failure apart: "cannot load" for a script that could not
    // be found, read or accepted as source, "failed" for a chunk that compiled and then raised an
    // error or was interrupted.
    const Case cases[] = {
        {"no script chosen", "", nullptr, "cannot load simulation script: no script in scripts/simulation/",
         ""},
        {"missing file", "missing.lua", nullptr, "cannot load simulation script: cannot open ",
         "missing.lua"},
        {"syntax error", "bad.lua", "return {",
         "cannot load simulation script: ", "scripts/simulation/bad.lua:1:"},
        {"precompiled chunk", "binary.lua", "\x1bLua",
         "cannot load simulation script: ", "binary chunks are not accepted"},
        {"chunk raising", "raise.lua", "error('at load')", "simulation script failed: ", "at load"},
        {"endless chunk", "loop.lua", "while true do end",
         "simulation script failed: ", "script interrupted: ran longer than 0.2 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one driver, so errors left from the case before would break the count of
        // one.
        driver.log.errors.clear();
        if (c.content != nullptr) {
            script(c.name, c.content);
        } else {
            // Only the name is set here, since script() would create the very file that is meant
            // to be absent.
            ed().simScript = c.name;
        }
        testing::internal::CaptureStderr();
        enter();
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(driver.log.errors.size(), 1u);
        const std::string& line = driver.log.errors[0];
        EXPECT_EQ(line.rfind(c.prefix, 0), 0u) << line;
        EXPECT_NE(line.find(c.also), std::string::npos) << line;
        EXPECT_EQ(err, line + "\n");
        EXPECT_EQ(lua_gettop(L()), 0) << "the stack is restored";
        // The start has already failed, but the return to edit mode is checked after one more
        // frame, which also leaves mode 0 for the next case.
        driver.frame();
        EXPECT_EQ(ed().simulationMode, 0);
        EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::EditMode));
        EXPECT_EQ(ed().recordingProxy, nullptr);
    }
}

TEST_F(LuaSimToolTest, AnEndlessCallbackIsInterruptedAndEndsTheMode) {
    script("spin.lua", "return { callback_update = function() while true do end end }\n");
    // Running the chunk only defines the function, so entering passes; the loop begins with the
    // next frame and is cut off by the limit set in SetUp().
    enter();
    testing::internal::CaptureStderr();
    driver.frame();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("stack traceback:"), std::string::npos);
    ASSERT_EQ(driver.log.errors.size(), 1u);
    EXPECT_NE(driver.log.errors[0].find("script interrupted: ran longer than 0.2 s"), std::string::npos)
        << driver.log.errors[0];
    EXPECT_EQ(ed().simulationMode, 0);
    EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::EditMode));
}

TEST_F(LuaSimToolTest, HostileCallbacksAreReportedAndEndTheMode) {
    // The budget is 64 shifted left by 20 bits, that is 67108864 bytes or 64 MiB. It makes a
    // script that keeps allocating fail at a known size instead of using up the memory of the test
    // process.
    ed().lua.setMemoryBudget(std::size_t{64} << 20);
    // Raised from the 0.2 s of SetUp(), which gives each body up to a second before the time limit
    // ends it.
    ed().simulationScriptSeconds = 1.0;
    for (const quorrel_test::HostileScript& hostile : quorrel_test::hostileScripts()) {
        SCOPED_TRACE(hostile.name);
        // Each body becomes the callback itself, with its arguments available as varargs, so it
        // runs in the frame after enter() and not while the script loads.
        script("hostile.lua",
               std::string("return { callback_update = function(...)\n") + hostile.body + "end }\n");
        driver.log.errors.clear();
        enter();
        testing::internal::CaptureStderr();
        const auto start = std::chrono::steady_clock::now();
        driver.frame();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        testing::internal::GetCapturedStderr();
        // The bound is far above the 1 s script limit, leaving room for a slow machine and for
        // work that is not interrupted at once, while still catching a frame that hangs.
        EXPECT_LT(seconds, 11.0);
        ASSERT_EQ(driver.log.errors.size(), 1u);
        EXPECT_NE(driver.log.errors[0].find(hostile.failure), std::string::npos) << driver.log.errors[0];
        EXPECT_EQ(ed().simulationMode, 0);
        EXPECT_EQ(lua_gettop(L()), 0);
        // The mode is already 0; this further frame makes sure that the edit tool is back before
        // the next script is entered.
        driver.frame();
        EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::EditMode));
    }
}

TEST_F(LuaSimToolTest, WithoutAScriptObjectNothingIsCalledAndTheToolStays) {
    // The chunks return nothing, a number, and nil followed by a table. Only the first result
    // counts as the script object: if the table in second place were used, its callback_update
    // would be Lua's error function and the log would not stay empty.
    for (const char* text : {"ran = (ran or 0) + 1", "ran = (ran or 0) + 1; return 7",
                             "ran = (ran or 0) + 1; return nil, { callback_update = error }"}) {
        SCOPED_TRACE(text);
        script("plain.lua", text);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        enter();
        driver.frames(3);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(driver.log.errors.empty());
        EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::LuaSim));
        ed().setSimulationMode(0);
        driver.frame();
    }
    // Three texts with one entry each give 3. The global outlives each tool, while the frames in
    // between do not run the chunk again.
    EXPECT_EQ(number("ran"), 3) << "every entry runs the chunk afresh";
}

TEST_F(LuaSimToolTest, CallablesAreFunctionsOrValuesWithCall) {
    script("callable.lua", "created = 0; updated = 0\n"
                           "local created_mt = { __call = function(self, e) created = created + 1 end }\n"
                           "return { callback_create = setmetatable({}, created_mt),\n"
                           "         callback_update = 'not callable' }\n");
    enter();
    // callback_create is a table here, and it is called through its metatable's __call, which
    // receives the table first and the editor second.
    EXPECT_EQ(number("created"), 1);
    driver.frames(2);
    EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::LuaSim)) << "a string is skipped";
    EXPECT_TRUE(driver.log.errors.empty());

    // callback_update is looked up every frame: a script may replace it.
    script("swap.lua", "calls = 0\n"
                       "local object = {}\n"
                       "object.callback_update = function(e, n)\n"
                       "  calls = calls + 1\n"
                       "  object.callback_update = function(e, n) calls = calls + 10 end\n"
                       "end\n"
                       "return object\n");
    // Changing the script name alone does not restart a running tool, so the mode is left for a
    // frame before entering again.
    ed().setSimulationMode(0);
    driver.frame();
    enter();
    driver.frames(3);
    // The first frame adds 1 and swaps the function, and the next two add 10 each: 1 + 10 + 10 =
    // 21. A function remembered from the start would give 3.
    EXPECT_EQ(number("calls"), 21);
}

TEST_F(LuaSimToolTest, TheScriptObjectMayBeAUserdata) {
    // Scripts have no newproxy: the test hands them a userdata with a metatable of its own.
    lua_pushcfunction(L(), [](lua_State* S) {
        // The userdata needs no memory of its own, as only its metatable matters. After the table
        // is pushed the userdata lies at -2; lua_setmetatable pops the table and leaves the
        // userdata on top as the single result.
        lua_newuserdata(S, 0);
        lua_newtable(S);
        lua_setmetatable(S, -2);
        return 1;
    });
    lua_setglobal(L(), "makeUserdata");
    script("userdata.lua",
           "local u = makeUserdata()\n"
           "getmetatable(u).__index = { callback_update = function(e, n) hits = (hits or 0) + n end }\n"
           "return u\n");
    enter();
    driver.frames(2);
    // Both callbacks are looked up through __index, so the object need not be a plain table.
    EXPECT_EQ(number("hits"), 2);
    EXPECT_TRUE(driver.log.errors.empty());
}

TEST_F(LuaSimToolTest, EnteringTwiceRunsTheChunkTwice) {
    script("twice.lua", "runs = (runs or 0) + 1\n"
                        "return { callback_create = function() creates = (creates or 0) + 1 end }\n");
    enter();
    // Without leaving the mode and drawing a frame, the second enter() would find the first tool
    // still in place.
    ed().setSimulationMode(0);
    driver.frame();
    enter();
    EXPECT_EQ(number("runs"), 2);
    EXPECT_EQ(number("creates"), 2);
}

TEST_F(LuaSimToolTest, AnIndexThatRaisesIsReported) {
    // Here the mere lookup of a callback raises, before anything is called. The key in the message
    // shows that callback_create was the first name asked for, and the error must be caught like
    // one from a callback.
    script("index.lua", "return setmetatable({}, { __index = function(t, k) error('no ' .. k) end })\n");
    testing::internal::CaptureStderr();
    enter();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(driver.log.errors.size(), 1u);
    EXPECT_NE(driver.log.errors[0].find("no callback_create"), std::string::npos) << driver.log.errors[0];
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaSimToolTest, TheShippedExampleTogglesInputZero) {
    const quorrel_test::InverterDrawing inv = quorrel_test::drawInverter(ctx());
    (void)inv;
    std::ifstream in(std::string(QUORREL_SOURCE_DIR) + "/scripts/simulation/example.lua", std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The shipped text is copied into the base folder under the same name, because the tool loads
    // scripts from there and not from the source tree.
    script("example.lua", text);
    testing::internal::CaptureStdout();
    enter();
    // The simulator is taken after entering and the input is read before the next frame, so the
    // first pass of the loop already has a value to compare with.
    morl::SimulatorProxy& proxy = *ed().simulator;
    bool previous = proxy.readInput(0);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        driver.frame();
        const bool now = proxy.readInput(0);
        EXPECT_NE(now, previous) << "input 0 alternates";
        // The output is compared within the same frame as the input, so the script has to carry
        // its change through the inverter before the frame ends.
        EXPECT_EQ(proxy.readOutput(0), !now) << "the output follows";
        previous = now;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "it prints nothing";
    EXPECT_TRUE(driver.log.errors.empty());
    EXPECT_EQ(toolKind(), static_cast<int>(ToolKind::LuaSim));
}

TEST_F(LuaSimToolTest, ANullLogGetsNoLine) {
    // Messages to the log now go nowhere, but the error must still reach stderr, which does not
    // depend on the log.
    ed().log = &core::NullLog::shared();
    script("boom.lua", "error('quiet')");
    testing::internal::CaptureStderr();
    enter();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("quiet"), std::string::npos);
    EXPECT_TRUE(driver.log.errors.empty());
    // Puts the driver's log back, so the editor is left as the fixture set it up.
    ed().log = &driver.log;
}

} // namespace
