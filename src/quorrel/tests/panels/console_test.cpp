// The console: the transcript and its command history, the command executor on the traced sample with
// fixture scripts (built-ins, arguments, one undo step per run, failures, names that would leave the
// console folder, the deadline), and the console window on the window-less runtime.
#include "chat_box.h"
#include "chat_window.h"
#include "console_command.h"
#include "dock_host.h"

#include "quorrel_test/consistency.h"
#include "quorrel_test/console_scripts.h"
#include "quorrel_test/panel_kit.h"

#include "core/i18n.h"
#include "editor/history.h"
#include "editor/record_delta.h"
#include "lua/script.h"
#include "platform/key_codes.h"
#include "test_support/current_dir.h"
#include "wyui/label.h"
#include "wyui/skin.h"
#include "wyui/ui_root.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace keys = input::keys;
using Kind = ChatBox::LineKind;
using Lines = std::vector<std::pair<Kind, std::string>>;

// Flattens the transcript into kind and text pairs, so one comparison checks the number, order,
// kind and wording of its lines at once.
Lines linesOf(const ChatBox& box) {
    Lines out;
    for (const ChatBox::Line& line : box.lines()) out.emplace_back(line.kind, line.text);
    return out;
}

// ---- the transcript

TEST(ChatBox, EmptyTextsAddNothing) {
    // Each plain way to add a line is tried with an empty text. The echo is the exception because
    // its "> " prefix is stored with the text, so even an empty command leaves something to show.
    ChatBox box;
    box.info("", false);
    box.error("");
    box.event("");
    box.pushLine({Kind::Chat, ""});
    EXPECT_EQ(box.lineCount(), 0u);
    box.addCommandEcho("");
    EXPECT_EQ(linesOf(box), (Lines{{Kind::Command, "> "}})) << "an echo is never empty";
}

TEST(ChatBox, StatusLinesAreRewrittenInPlaceUntilAnotherLineFollows) {
    ChatBox box;
    box.info("s1", true);
    box.info("s2", true);
    EXPECT_EQ(linesOf(box), (Lines{{Kind::Status, "s2"}}));
    // An empty text is dropped only where it would add a line. Here the last line is a status
    // line, so the rewrite still happens and "s2" becomes "".
    box.info("", true);
    EXPECT_EQ(linesOf(box), (Lines{{Kind::Status, ""}})) << "an empty text still rewrites";
    // "s3" rewrites the emptied status line, and the normal line after it fixes it in place: later
    // reports can no longer reach it.
    box.info("s3", true);
    box.info("normal", false);
    EXPECT_EQ(linesOf(box), (Lines{{Kind::Status, "s3"}, {Kind::Normal, "normal"}}));
    box.error("e");
    // The last line is now the error, so "s4" starts a line of its own and does not go back to
    // rewrite "s3".
    box.info("s4", true);
    box.event("done");
    box.pushLine({Kind::Chat, "hi"});
    box.addCommandEcho("/x");
    EXPECT_EQ(linesOf(box), (Lines{{Kind::Status, "s3"},
                                   {Kind::Normal, "normal"},
                                   {Kind::Error, "e"},
                                   {Kind::Status, "s4"},
                                   {Kind::Event, "done"},
                                   {Kind::Chat, "hi"},
                                   {Kind::Command, "> /x"}}));
    // Seven lines stand here, the last a command echo, so "s5" becomes the eighth.
    box.info("s5", true);
    EXPECT_EQ(box.line(box.lineCount() - 1).kind, Kind::Status);
    EXPECT_EQ(box.lineCount(), 8u) << "after a command echo a status report starts a new line";
}

TEST(ChatBox, HistorySkipsEmptyCommandsAndImmediateRepeatsAndSurvivesClear) {
    ChatBox box;
    // The second "a" repeats the entry just before it and is dropped, as is the empty command. The
    // last "a" stays, because only the newest entry, here "b", is compared: three entries remain.
    for (const char* command : {"a", "a", "", "b", "a"}) box.addHistory(command);
    EXPECT_EQ(box.history(), (std::vector<std::string>{"a", "b", "a"}));
    box.error("x");
    // A status line is last when the transcript is cleared. The history is kept apart from the
    // lines, so its three entries outlive the clear.
    box.info("y", true);
    box.clear();
    box.info("after", false);
    EXPECT_EQ(linesOf(box), (Lines{{Kind::Normal, "after"}}));
    EXPECT_EQ(box.historyCount(), 3u);
}

// ---- the executor

class ConsoleCommandTest : public ::testing::Test {
protected:
    // The order matters: the saved text and the entry count are taken after the sample is built,
    // so whatever building it recorded is not counted as the work of a command.
    ConsoleCommandTest() {
        quorrel_test::registerScriptApi(ed());
        sample = quorrel_test::makeTracedSample(ed());
        savedText = text();
        entries = ed().history.entries.size();
    }
    // Runs after every test of this fixture, so each command run, failed and interrupted ones
    // included, must leave the Lua stack balanced. Helpers that touch the stack have to pop what
    // they push.
    ~ConsoleCommandTest() override {
        EXPECT_EQ(lua_gettop(ed().lua.state()), 0) << "the Lua stack is left as it was";
    }

    editor::Editor& ed() { return driver.ed(); }
    // Follows the editor's current context, so its result depends on which context is current at
    // the time of the call.
    editor::Context& root() { return *ed().current; }
    // Calls the executor directly, without the window. No echo and no history entry are added, so
    // the transcript holds just what the command itself reported.
    void run(const std::string& command, double seconds = kConsoleScriptSeconds) {
        runConsoleCommand(box, ed(), command, seconds);
    }
    // The whole document as text. Comparing it with savedText shows a change anywhere in the
    // drawing, and shows that an undo has taken back all of it.
    std::string text() { return ed().documentText(driver.base()); }
    // Names the history entries from the index `entries` to the end. A test that wants to count
    // afresh moves `entries` forward first.
    std::vector<std::string> newEntries() {
        std::vector<std::string> names;
        for (std::size_t i = entries; i < ed().history.entries.size(); ++i)
            names.push_back(ed().history.entryName(static_cast<std::uint32_t>(i)));
        return names;
    }
    // Reads a Lua global that stays unset as long as no script sets it; an unset global is nil,
    // which converts to false. The pop keeps the stack balanced for the check in the destructor.
    bool escaped() {
        lua_State* L = ed().lua.state();
        lua_getglobal(L, "escaped");
        const bool set = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return set;
    }

    quorrel_test::EditorDriver driver;
    quorrel_test::ConsoleScripts scripts;
    // Script paths are relative, such as scripts/console/x.lua, so the current directory decides
    // which scripts are found. This member is built from `scripts` and must stay declared after
    // it; destruction then runs the other way round.
    test_support::CurrentDirectory inScripts{scripts.folder()};
    ChatBox box;
    quorrel_test::TracedSample sample;
    std::string savedText;
    // Where newEntries() starts counting: the history's size once the sample is ready, until a
    // test moves it.
    std::size_t entries = 0;
};

TEST_F(ConsoleCommandTest, BuiltInsAndCommandsWithoutASlash) {
    // Pins the length of the help text, so an edit to it has to be made here as well.
    ASSERT_EQ(std::strlen(kConsoleHelpText), 228u);
    // White space around the command, \v and \f included, is trimmed and only the first word picks
    // the built-in. The match is exact and minds case, so "/HELP" and "/help2" are looked up as
    // scripts; a lone "/" gives an empty name and hence ".lua". Blank input reports nothing.
    const struct {
        const char* command;
        Lines lines;
    } cases[] = {
        {"  /help ", {{Kind::Normal, kConsoleHelpText}}},
        {"\v/help\f extra words\r\n", {{Kind::Normal, kConsoleHelpText}}},
        {"/HELP", {{Kind::Error, "Script not found: scripts/console/HELP.lua"}}},
        {"/help2", {{Kind::Error, "Script not found: scripts/console/help2.lua"}}},
        {"/", {{Kind::Error, "Script not found: scripts/console/.lua"}}},
        {"foo", {{Kind::Error, "Commands must start with '/'. Type /help."}}},
        {"help /help", {{Kind::Error, "Commands must start with '/'. Type /help."}}},
        {"", {}},
        {" \t \n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        box.clear();
        run(c.command);
        EXPECT_EQ(linesOf(box), c.lines);
    }
    // The echo is added by hand, since run() adds none. The further word "x" does not stop /clear
    // from being recognised.
    box.addCommandEcho("/clear x");
    box.error("old");
    run("/clear x");
    EXPECT_EQ(box.lineCount(), 0u) << "the echo goes with the rest";
    // Covers all the commands above together: neither a built-in nor a command that was refused
    // may touch the history or the document.
    EXPECT_EQ(newEntries(), std::vector<std::string>{});
    EXPECT_EQ(text(), savedText);
}

TEST_F(ConsoleCommandTest, ArgumentsAreTheFurtherWordsAsStrings) {
    // The double space must not produce an empty argument between the two words; the script stays
    // silent when it gets exactly a and b.
    run("/args a  b");
    EXPECT_EQ(linesOf(box), Lines{});
    // Split at the space, this gives the words "a and b" with one quote mark each, which the
    // script does not accept as a and b.
    run("/args \"a b\"");
    ASSERT_EQ(box.lineCount(), 1u) << "quotes are ordinary characters";
    EXPECT_EQ(box.line(0).kind, Kind::Error);
    EXPECT_NE(box.line(0).text.find("expected the arguments a and b"), std::string::npos) << box.line(0).text;
    EXPECT_EQ(newEntries(), std::vector<std::string>{});
}

TEST_F(ConsoleCommandTest, TheShippedHelloScriptAddsOneVertexOrNamesItsArguments) {
    // In turn: a word that is no number, too few arguments, too many, a NaN, and a number far
    // beyond the range of a float. Each has to end in the usage text, with nothing recorded.
    for (const char* bad : {"/hello 1 x", "/hello 1", "/hello 1 2 3", "/hello nan 1", "/hello 1 1e300"}) {
        SCOPED_TRACE(bad);
        box.clear();
        run(bad);
        ASSERT_EQ(box.lineCount(), 1u);
        EXPECT_EQ(box.line(0).kind, Kind::Error);
        EXPECT_NE(box.line(0).text.find("/hello <x> <y>"), std::string::npos) << box.line(0).text;
        EXPECT_EQ(newEntries(), std::vector<std::string>{});
    }
    box.clear();
    const std::uint32_t before = root().countVertices();
    // Both coordinates are exact in a float, so the vertex can be searched for below with == and
    // no tolerance.
    run("/hello 64 -32.5");
    EXPECT_EQ(linesOf(box), Lines{});
    EXPECT_EQ(newEntries(), std::vector<std::string>{"run script /hello"});
    ASSERT_EQ(root().countVertices(), before + 1);
    bool found = false;
    // Looks through all slots, skipping those that are not valid, because the test does not assume
    // where in the list the new vertex lands.
    for (const editor::Vertex& v : root().vertices)
        found = found || (v.valid() && v.connected.empty() && v.pos == core::Vec2(64, -32.5f));
    EXPECT_TRUE(found);
}

TEST_F(ConsoleCommandTest, AScriptRunIsOneUndoStepWhenItChangedSomething) {
    run("/addv");
    EXPECT_EQ(newEntries(), std::vector<std::string>{"run script /addv"});
    EXPECT_NE(text(), savedText);
    const std::string changed = text();
    // Undo and redo are compared by the full text, so a record that captured just part of the
    // script's change would show up here.
    ed().history.undo();
    EXPECT_EQ(text(), savedText) << "the undo restores the whole document";
    ed().history.redo();
    EXPECT_EQ(text(), changed);

    // Moves the starting point past the entry of /addv, so that only what /nop records would be
    // listed.
    entries = ed().history.entries.size();
    run("/nop");
    EXPECT_EQ(newEntries(), std::vector<std::string>{}) << "nothing changed, nothing recorded";
    EXPECT_EQ(linesOf(box), Lines{});
}

// A script that deletes a port inside a group takes the pin off every placement in its own step, so
// the drawing can be grouped, copied and saved afterwards.
TEST_F(ConsoleCommandTest, APortAScriptDeletesInsideAGroupLeavesEveryPlacementInTheSameStep) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the run reads it. The loop counts down so that a removal cannot shift the components
    // still to be visited; removeComponent takes an index from 0, hence i - 1.
    std::ofstream(scripts.folder() / "scripts" / "console" / "dropin.lua")
        << "local context = (...):context()\n"
           "for i = #context.components, 1, -1 do\n"
           "  if context.components[i].type == ComponentType.Input then context:removeComponent(i - 1) end\n"
           "end\n";
    const std::uint32_t d = sample.bufDefinition;
    const std::size_t pins = ed().group_defs[d].io.size();
    // The group is entered before `inside` is taken, so the undo below is compared with the text
    // as it was in this same state, not with savedText.
    ASSERT_TRUE(ed().enterGroup(root().components.at(sample.buf)));
    const std::string inside = text();
    run("/dropin");
    EXPECT_EQ(linesOf(box), Lines{});
    EXPECT_EQ(newEntries(), std::vector<std::string>{"run script /dropin"});
    // Exactly one pin goes, and the two checks after it look at the placements and at whether the
    // document would load again. One undo then has to bring back port and pins together.
    EXPECT_EQ(ed().group_defs[d].io.size(), pins - 1);
    EXPECT_TRUE(quorrel_test::groupPinsMatchPorts(ed()));
    EXPECT_TRUE(quorrel_test::loadsAsIs(ed()));
    ed().history.undo();
    EXPECT_EQ(text(), inside);
}

TEST_F(ConsoleCommandTest, NoEntryOfItsOwnWithARecordOpenOrRecordingOff) {
    {
        // The scope keeps a record open during the run and closes it at the brace, so the entries
        // are read after the block. They hold one name, not a second one for the script.
        editor::HistoryScope outer(ed().history, std::make_unique<editor::RecordDelta>("outer", 1));
        run("/addv");
    }
    EXPECT_EQ(newEntries(), std::vector<std::string>{"outer"}) << "the run joins the open record";
    // Steps past "outer" before recording is switched off. The script must then still run without
    // an error, only without leaving an entry.
    entries = ed().history.entries.size();
    ed().history.disabled = true;
    run("/addv");
    EXPECT_EQ(newEntries(), std::vector<std::string>{});
    EXPECT_EQ(linesOf(box), Lines{});
}

TEST_F(ConsoleCommandTest, ARunThatFailsKeepsItsChangeAsOneStep) {
    const std::uint32_t before = root().countVertices();
    run("/fail");
    ASSERT_EQ(box.lineCount(), 1u);
    EXPECT_EQ(box.line(0).kind, Kind::Error);
    // rfind with position 0 tests for a prefix: the message and the heading of the traceback are
    // fixed, the frames listed after it are not.
    EXPECT_EQ(box.line(0).text.rfind("scripts/console/fail.lua:2: boom\nstack traceback:", 0), 0u)
        << box.line(0).text;
    EXPECT_EQ(newEntries(), std::vector<std::string>{"run script /fail"});
    EXPECT_EQ(root().countVertices(), before + 1);
    ed().history.undo();
    EXPECT_EQ(root().countVertices(), before);
    EXPECT_EQ(text(), savedText);
}

TEST_F(ConsoleCommandTest, ScriptsThatDoNotLoadLeaveNoEntry) {
    // One script has a syntax error, the other is a precompiled chunk, which is refused. Neither
    // gets to run, so unlike /fail there is no change and no undo step.
    const struct {
        const char* command;
        std::string start;
    } cases[] = {
        {"/bad", "scripts/console/bad.lua:1:"},
        {"/bin", lua::binaryChunkText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        box.clear();
        run(c.command);
        ASSERT_EQ(box.lineCount(), 1u);
        EXPECT_EQ(box.line(0).kind, Kind::Error);
        EXPECT_EQ(box.line(0).text.rfind(c.start, 0), 0u) << box.line(0).text;
        EXPECT_EQ(newEntries(), std::vector<std::string>{});
    }
}

TEST_F(ConsoleCommandTest, ANameCannotLeaveTheConsoleFolder) {
    // Path separators of both kinds and control characters are turned down by name: the answer is
    // "Bad script name", not "Script not found". The message repeats the command with its slash.
    for (const char* command : {"/../x", "/a/b", "/a\\b", "/..\\x", "/a\x01", "/a\x7f"}) {
        SCOPED_TRACE(command);
        box.clear();
        run(command);
        EXPECT_EQ(linesOf(box), (Lines{{Kind::Error, std::string("Bad script name: ") + command}}));
        EXPECT_FALSE(escaped());
        EXPECT_EQ(newEntries(), std::vector<std::string>{});
    }
}

TEST_F(ConsoleCommandTest, AScriptThatNeverReturnsIsInterrupted) {
    const std::uint32_t before = root().countVertices();
    // A short deadline in place of the default keeps the test quick. Whatever the loop changed
    // before the interruption is one undo step, so a single undo restores the vertex count.
    run("/loop", 0.2);
    ASSERT_EQ(box.lineCount(), 1u);
    EXPECT_EQ(box.line(0).kind, Kind::Error);
    EXPECT_NE(box.line(0).text.find("script interrupted: ran longer than"), std::string::npos)
        << box.line(0).text;
    EXPECT_EQ(newEntries(), std::vector<std::string>{"run script /loop"}) << "committed as after any failure";
    ed().history.undo();
    EXPECT_EQ(root().countVertices(), before);
    box.clear();
    run("/help");
    EXPECT_EQ(linesOf(box), (Lines{{Kind::Normal, kConsoleHelpText}}));
}

TEST_F(ConsoleCommandTest, AnExceptionOfTheRunBecomesAnErrorLine) {
    // A history without its document cannot capture: the record's own check throws.
    ed().history.document = nullptr;
    // The document pointer is put back right after the run, before an ASSERT could end the test
    // early with the history still detached.
    run("/addv");
    ed().history.document = &ed();
    ASSERT_EQ(box.lineCount(), 1u);
    EXPECT_EQ(box.line(0).kind, Kind::Error);
    EXPECT_NE(box.line(0).text.find("precondition"), std::string::npos) << box.line(0).text;
    // A record left open would swallow later runs: they would join it, as with "outer" above, and
    // get no entry of their own.
    EXPECT_FALSE(ed().history.open);
    box.clear();
    run("/addv");
    EXPECT_EQ(linesOf(box), Lines{});
    EXPECT_EQ(newEntries(), std::vector<std::string>{"run script /addv"}) << "the console keeps working";
}

TEST_F(ConsoleCommandTest, HostileScriptsEndInAnErrorLineAndOneUndoStep) {
    // 64 << 20 is 67,108,864 bytes, or 64 MiB. The limit holds for all the scripts in the loop,
    // since they share one Lua state.
    ed().lua.setMemoryBudget(std::size_t{64} << 20); // the default budget works alike, only slower
    for (const quorrel_test::HostileScript& hostile : quorrel_test::hostileScripts()) {
        SCOPED_TRACE(hostile.name);
        box.clear();
        // Position is used here, not size. With 5 entries the run makes a sixth and the undo
        // returns the position to 5 while 6 entries remain. Counting from the size, 6, would miss
        // the next run's entry, which lands at index 5.
        entries = ed().history.position; // the run replaces the entries the last undo left to redo
        const std::string before = text();
        const std::string command = std::string("/hostile_") + hostile.name;
        const auto start = std::chrono::steady_clock::now();
        run(command, 1.0);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The deadline given to the run is 1 second; the other 10 are slack for slow machines, so
        // the check catches gross overruns and not small delays.
        EXPECT_LT(seconds, 11.0);
        ASSERT_EQ(box.lineCount(), 1u);
        EXPECT_EQ(box.line(0).kind, Kind::Error);
        EXPECT_NE(box.line(0).text.find(hostile.failure), std::string::npos) << box.line(0).text;
        EXPECT_EQ(newEntries(), std::vector<std::string>{"run script " + command});
        ed().history.undo();
        EXPECT_EQ(text(), before);
        // A whole frame runs after the undo, so that damage left behind in the editor would show
        // in the turn of the script that caused it.
        driver.frame();
        box.clear();
        run("/help");
        EXPECT_EQ(linesOf(box), (Lines{{Kind::Normal, kConsoleHelpText}})) << "the console keeps working";
    }
}

TEST_F(ConsoleCommandTest, ASegmentEndOutOfRangeIsReportedOnceAndEveryFrameGoesOn) {
    // The script's change is committed although an error is reported, so the broken segment stays
    // in the document for the frames that follow.
    run("/far_end");
    ASSERT_EQ(box.lineCount(), 1u);
    EXPECT_EQ(box.line(0).kind, Kind::Error);
    EXPECT_NE(box.line(0).text.find("names vertex 1000000000, which does not exist"), std::string::npos)
        << box.line(0).text;
    EXPECT_EQ(newEntries(), std::vector<std::string>{"run script /far_end"});
    // The pointer sweeps the canvas: hover, the tool and the canvas meet the broken segment every frame.
    for (int i = 0; i < 100; ++i) {
        // The 100 frames visit a grid of 10 by 10 points, from (5, 5) to (725, 545). Frame 37, for
        // example, has column 7 and row 3 and so points at (565, 185).
        driver.moveTo(
            core::Vec2(static_cast<float>(i % 10) * 80.0f + 5.0f, static_cast<float>(i / 10) * 60.0f + 5.0f));
        ASSERT_NO_THROW(driver.frame()) << "frame " << i;
        // The canvas's own first step, the net under the pointer (the rest of render needs GL).
        ASSERT_NO_THROW(ed().updateHoveredNet()) << "frame " << i;
    }
    // Still the one line from the run itself: the frames must not report the same segment again
    // and again.
    EXPECT_EQ(box.lineCount(), 1u);
    // Such a file would not load again: saving is refused, naming the element, until the undo.
    const std::string path = driver.base() + "broken.json";
    // Caught by hand, not with EXPECT_THROW, because the message has to name the missing vertex.
    try {
        ed().save(path);
        ADD_FAILURE() << "saved a drawing that would not load";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("names vertex 1000000000"), std::string::npos) << e.what();
    }
    // The refusal must come before a file is created. After the undo the same path can be written,
    // which shows that the segment alone was the obstacle.
    EXPECT_FALSE(std::filesystem::exists(path));
    ed().history.undo();
    EXPECT_EQ(text(), savedText);
    ed().save(path);
    EXPECT_TRUE(std::filesystem::exists(path));
}

// ---- the window

class ChatWindowTest : public ::testing::Test {
protected:
    // Called by each test and not by the fixture, so a test can first prepare what the window will
    // use, such as the script folder and the script API.
    void make() {
        window = std::make_unique<ChatWindow>(&box, &kit.ed(), kit.ui(), host, kit.driver.router);
        host.attachToRoot();
    }
    // Expects every child of the rows box to be a label; the cast is used without a check, so
    // another kind of child would crash here.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (const auto& child : window->rowsBox()->children)
            out.push_back(std::dynamic_pointer_cast<wy::ui::Label>(child)->text);
        return out;
    }
    // The object names are what the style sheet's colours depend on, so they tell which kind each
    // row is drawn as.
    std::vector<std::string> rowNames() const {
        std::vector<std::string> out;
        for (const auto& child : window->rowsBox()->children) out.push_back(child->objectName);
        return out;
    }
    wy::ui::UiRoot& uiRoot() { return kit.ui().uiRoot(); }
    input::Router& router() { return kit.driver.router; }
    // One frame: the events, as the main loop polls them, then the window's update.
    template <typename F>
    void frame(F&& events) {
        // The events come as a callable, so a test can place expectations between the events and
        // the window's update, while the frame's key state still stands.
        router().beginFrame();
        events();
        window->update();
    }
    // Press and release fall in the same frame, so no key stays held for the next one. A key event
    // types no character; text has to be sent with type().
    void key(int code) {
        router().handleKey(code, true, 0);
        router().handleKey(code, false, 0);
    }
    void type(const std::string& text) {
        // Sends one character event per byte, so it suits ASCII text only. The cast keeps a byte
        // above 0x7f from turning into a negative code.
        for (const char c : text) router().handleChar(static_cast<unsigned char>(c));
    }

    quorrel_test::PanelKit kit;
    editor::DockHost host{kit.ui()};
    ChatBox box;
    // Declared last and so destroyed first, while the transcript, the dock host and the kit it was
    // given still exist.
    std::unique_ptr<ChatWindow> window;
};

TEST_F(ChatWindowTest, TheDockIsRegisteredHiddenAtItsScaledMinimumSize) {
    // The base size is 280 by 140, so a scale of 1.25 gives 350 by 175. A scale of 0 counts as 1,
    // or the dock would have no minimum size. The margins stay at 3 whatever the scale.
    const struct {
        float scale;
        wy::Size minimum;
    } cases[] = {{1.0f, {280, 140}}, {1.5f, {420, 210}}, {0.0f, {280, 140}}, {1.25f, {350, 175}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        // Each case needs a kit of its own, because the scale has to be set before the console is
        // built.
        quorrel_test::PanelKit own;
        own.skin.uiScale = c.scale;
        editor::DockHost ownHost(own.ui());
        ChatWindow console(&box, &own.ed(), own.ui(), ownHost, own.driver.router);
        ASSERT_EQ(ownHost.findPanel("console"), console.dock());
        EXPECT_FALSE(console.isShown());
        EXPECT_EQ(console.dock()->title, core::I18n::instance().lookup("panel.console"));
        EXPECT_EQ(console.dock()->minimumSize, c.minimum);
        EXPECT_EQ(console.dock()->marginLeft, 3);
        EXPECT_EQ(console.dock()->marginBottom, 3);
        EXPECT_EQ(console.inputLine()->placeholderText, "/help");
    }
}

TEST_F(ChatWindowTest, EachPieceOfALineIsARowNamedAfterItsKind) {
    make();
    // A tab becomes two spaces, and the line is cut at "\n", dropping one "\r" before it. A break
    // at the end leaves an empty row, so "x\r\n" gives two. "ev\r\r" loses just one "\r", and "\n"
    // alone gives two empty rows.
    box.info("a\tb\r\nc", false);
    box.error("x\r\n");
    box.info("st", true);
    box.event("ev\r\r");
    box.addCommandEcho("/c");
    box.pushLine({Kind::Chat, "\n"});
    window->sync();
    EXPECT_EQ(rows(), (std::vector<std::string>{"a  b", "c", "x", "", "st", "ev\r", "> /c", "", ""}));
    EXPECT_EQ(rowNames(),
              (std::vector<std::string>{"log_normal", "log_normal", "log_error", "log_error", "log_normal",
                                        "log_event", "log_command", "log_chat", "log_chat"}));
    // Counts transcript lines, not rows: six lines were added and they fill nine rows.
    EXPECT_EQ(window->shownLines(), 6u);
}

TEST_F(ChatWindowTest, AStatusLineRewrittenInPlaceChangesItsRow) {
    make();
    box.info("first", false);
    box.info("s1", true);
    window->sync();
    // Keeps the label itself, so that the check below can tell an updated row from a new one with
    // the same text.
    const auto last = window->rowsBox()->children.back();
    box.info("s2", true);
    window->sync();
    ASSERT_EQ(rows(), (std::vector<std::string>{"first", "s2"}));
    EXPECT_EQ(window->rowsBox()->children.back(), last) << "the same label, no row added";

    // One row has to become two, so changing the label's text is not enough; the next step goes
    // back from two rows to one.
    box.info("s\nt", true);
    window->sync();
    EXPECT_EQ(rows(), (std::vector<std::string>{"first", "s", "t"}));
    box.info("u", true);
    window->sync();
    EXPECT_EQ(rows(), (std::vector<std::string>{"first", "u"})) << "an old text of two rows rebuilds too";

    // The transcript now has one line while the window shows two, so the rows cannot simply be
    // continued.
    box.clear();
    box.error("e");
    window->sync();
    EXPECT_EQ(rows(), (std::vector<std::string>{"e"})) << "a shorter transcript rebuilds";
}

TEST_F(ChatWindowTest, TheConsoleKeyShowsAndHidesWithoutTypingIntoTheLine) {
    make();
    // The key and its character arrive in the same frame. The key moves the focus to the line, so
    // without a guard the "`" would be typed into it.
    frame([&] {
        key(keys::Console);
        type("`");
    });
    EXPECT_TRUE(window->isShown());
    EXPECT_EQ(uiRoot().focusWidget(), window->inputLine());
    EXPECT_TRUE(kit.ui().inputLayer().focusWantsText());
    EXPECT_EQ(window->inputLine()->text, "");

    // With the line focused, 'W' is kept from the rest of the editor, but the console key has to
    // get through or it could not close the console.
    frame([&] {
        router().handleKey('W', true, 0);
        router().handleKey(keys::Console, true, 0);
        type("`w");
        EXPECT_FALSE(router().keyPressed('W')) << "the line keeps the other keys";
        EXPECT_TRUE(router().keyPressed(keys::Console));
    });
    EXPECT_FALSE(window->isShown());
    EXPECT_EQ(uiRoot().focusWidget(), nullptr);
    EXPECT_EQ(window->inputLine()->text, "") << "nothing typed in the frame of the console key lands";
    router().handleKey('W', false, 0);
    router().handleKey(keys::Console, false, 0);

    // Only the frame of the console key drops its text: characters of the next frame land as
    // usual.
    frame([&] { key(keys::Console); });
    frame([&] { type("ab"); });
    EXPECT_EQ(window->inputLine()->text, "ab");
}

TEST_F(ChatWindowTest, EnterSubmitsTheTrimmedLine) {
    make();
    window->show();
    // A blank line is not submitted: no echo, no history entry, and the spaces stay in the line.
    // That is why the test empties it by hand below.
    frame([&] {
        type("   ");
        key(keys::Enter);
    });
    EXPECT_EQ(box.lineCount(), 0u);
    EXPECT_EQ(box.historyCount(), 0u);
    EXPECT_EQ(window->inputLine()->text, "   ");

    window->inputLine()->setText("");
    frame([&] {
        type(" /help\t");
        key(keys::KeypadEnter);
    });
    // One echo row and five rows of help. The echo and the history hold the trimmed "/help",
    // without the space and the tab.
    EXPECT_EQ(rows().size(), 6u);
    EXPECT_EQ(rows().front(), "> /help");
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"log_command", "log_normal", "log_normal", "log_normal",
                                                    "log_normal", "log_normal"}));
    EXPECT_EQ(rows()[1], "Console commands:");
    EXPECT_EQ(box.history(), std::vector<std::string>{"/help"});
    EXPECT_EQ(window->inputLine()->text, "");

    // /clear also removes its own echo, so no row is left at all.
    frame([&] {
        type("/clear");
        key(keys::Enter);
    });
    EXPECT_EQ(rows(), std::vector<std::string>{});
}

TEST_F(ChatWindowTest, UpAndDownWalkTheHistory) {
    make();
    window->show();
    box.addHistory("a");
    box.addHistory("b");
    window->inputLine()->setText("typed");
    // A third Up stays at the oldest entry. Down past the newest gives an empty line, not the
    // "typed" draft, and the index returns to -1, meaning that no entry is selected.
    const struct {
        int key;
        const char* text;
    } steps[] = {{keys::Up, "b"},   {keys::Up, "a"},  {keys::Up, "a"},
                 {keys::Down, "b"}, {keys::Down, ""}, {keys::Down, ""}};
    for (const auto& s : steps) {
        frame([&] { key(s.key); });
        EXPECT_EQ(window->inputLine()->text, s.text);
    }
    EXPECT_EQ(window->historyIndex(), -1);
}

TEST_F(ChatWindowTest, CloseButtonAndEscapeHideAndClearTheFocus) {
    make();
    window->show();
    // The close button has no rectangle to click until the docks have been laid out.
    kit.layout();
    wy::ui::DockArea& area = host.dockArea();
    const wy::ui::DockNode* pane = area.paneOf(window->dock().get());
    ASSERT_NE(pane, nullptr);
    const wy::Rect close = area.closeButtonRect(pane, 0);
    ASSERT_GT(close.width, 0);
    frame([&] {
        router().handleCursor(close.x + close.width / 2, close.y + close.height / 2);
        router().handleMouseButton(0, true);
        router().handleMouseButton(0, false);
    });
    EXPECT_FALSE(window->isShown());
    EXPECT_EQ(uiRoot().focusWidget(), nullptr);

    window->show();
    ASSERT_EQ(uiRoot().focusWidget(), window->inputLine());
    frame([&] { key(keys::Escape); });
    EXPECT_FALSE(window->isShown());
    EXPECT_EQ(uiRoot().focusWidget(), nullptr);
    // Contrast with the focused line, which kept 'W' to itself: with the focus cleared the key
    // reaches the router's other readers.
    frame([&] { router().handleKey('W', true, 0); });
    EXPECT_TRUE(router().keyPressed('W')) << "the canvas gets the keys again";
}

TEST_F(ChatWindowTest, ATranscriptGrownWhileHiddenShowsInFull) {
    make();
    box.info("one", false);
    window->show();
    window->update();
    EXPECT_EQ(rows(), std::vector<std::string>{"one"});
    window->hide();
    box.error("two\nthree");
    box.event("four");
    // Update runs while hidden too, but leaves the rows alone. The next update after show() must
    // then catch up on both lines added in between, three rows in all.
    window->update();
    EXPECT_EQ(rows(), std::vector<std::string>{"one"}) << "nothing is synced while hidden";
    window->show();
    window->update();
    EXPECT_EQ(rows(), (std::vector<std::string>{"one", "two", "three", "four"}));
}

TEST_F(ChatWindowTest, ALineWiderThanTheDockScrollsSideways) {
    make();
    window->show();
    box.info("short", false);
    window->update();
    kit.layout();
    const auto& area = window->scrollArea();
    EXPECT_FALSE(area->horizontalBarShown());
    // 416 characters, far more than the dock is wide, while "short" above fitted without a bar.
    box.error("a long line " + std::string(400, 'x') + " END");
    window->update();
    kit.layout();
    ASSERT_TRUE(area->horizontalBarShown());
    // Scrolled to its far end, the line's end is in view.
    area->scrollTo(1 << 24, 1 << 24);
    kit.layout();
    // The scroll position asked for is far past the end and has to be clamped. The row's right
    // edge may then lie at most one pixel outside the view, and the row must be wider than the
    // view, or there was nothing to scroll.
    const wy::Rect view = area->viewport();
    const auto& last = window->rowsBox()->children.back();
    EXPECT_LE(last->pos.x + last->size.width, view.x + view.width + 1);
    EXPECT_GT(last->size.width, view.width);
}

TEST_F(ChatWindowTest, ASubmittedCommandRunsItsScriptUnderTheWindowsDeadline) {
    quorrel_test::ConsoleScripts scripts;
    test_support::CurrentDirectory inScripts(scripts.folder());
    quorrel_test::registerScriptApi(kit.ed());
    make();
    // The window passes its own deadline to the executor, so it is shortened here before the
    // command is submitted.
    window->scriptSeconds = 0.2;
    // Submitting brings the rows up to date by itself: the window is neither shown nor updated
    // before they are read.
    window->submit("/loop");
    ASSERT_GE(rows().size(), 2u);
    EXPECT_EQ(rows()[0], "> /loop");
    EXPECT_EQ(rowNames()[1], "log_error");
    EXPECT_NE(rows()[1].find("script interrupted: ran longer than"), std::string::npos) << rows()[1];
    const editor::History& history = kit.ed().history;
    ASSERT_FALSE(history.entries.empty());
    EXPECT_EQ(history.entryName(static_cast<std::uint32_t>(history.entries.size() - 1)), "run script /loop");
}

TEST_F(ChatWindowTest, RetranslateRereadsTheTitle) {
    make();
    // A made-up title shows that the text is really looked up again and not just left as it was.
    window->dock()->title = "stale";
    window->retranslate();
    EXPECT_EQ(window->dock()->title, core::I18n::instance().lookup("panel.console"));
}

TEST_F(ChatWindowTest, TheStyleSheetColoursTheRowsOfAStyledSkinOnly) {
    // Pins the length of the sheet, like that of the help text: a change to the sheet has to be
    // matched here and in the colours below.
    ASSERT_EQ(std::strlen(ChatWindow::kStyleSheet), 196u);
    make();
    const struct {
        const char* name;
        wy::Color color;
    } cases[] = {{"log_normal", {0xb8, 0xcc, 0xff, 0xff}},
                 {"log_error", {0xf2, 0x5a, 0x4d, 0xff}},
                 {"log_event", {0xf2, 0x99, 0x33, 0xff}},
                 {"log_command", {0xa6, 0xe6, 0xa6, 0xff}},
                 {"log_chat", {0xff, 0xff, 0xff, 0xff}}};
    // Never added to a window; it only builds the style key that an object name leads to, which
    // the skin then turns into a colour.
    wy::ui::Label probe;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        probe.objectName = c.name;
        EXPECT_EQ(kit.skin.textColor("Label", 0, probe.styleKey("Label")), c.color);
    }

    wy::test::RecordingRenderer renderer;
    wy::test::TestSkin sprite; // never switched to styled mode
    // A second runtime over a skin without styled mode. Building a console on it must not colour
    // that skin: a named row gets the same colour as a label with no style key.
    uikit::WyuiRuntime runtime(kit.driver.router, renderer, sprite, 640, 480);
    editor::DockHost spriteHost(runtime);
    ChatWindow console(&box, &kit.ed(), runtime, spriteHost, kit.driver.router);
    probe.objectName = "log_error";
    EXPECT_EQ(sprite.textColor("Label", 0, probe.styleKey("Label")), sprite.textColor("Label", 0, ""));
}

} // namespace
