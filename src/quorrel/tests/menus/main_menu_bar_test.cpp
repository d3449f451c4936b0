// The netlist and Verilog commands, the checks, compute source/drain and paste on the editor under
// synthetic input: pickers and boxes answered through their own signals, the console lines, the files
// and the undo history checked.
#include "main_menu_bar.h"

#include "conversion_reports.h"
#include "editor.h"
#include "file_commands.h"
#include "message_dialog.h"
#include "quorrel_test/consistency.h"
#include "quorrel_test/memory_clipboard.h"
#include "quorrel_test/panel_kit.h"
#include "quorrel_test/picker_options.h"
#include "quorrel_test/scoped_catalog.h"
#include "test_support/file_size_limit.h"

#include "core/files.h"
#include "core/i18n.h"
#include "editor/netlist_export.h"
#include "editor/netlist_import.h"
#include "editor/netlist_import_prepare.h"
#include "editor/record_delta.h"
#include "editor/verilog.h"
#include "morl/netlist/reader.h"
#include "morl/netlist/writer.h"
#include "test_support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using editor::FileCommands;
using editor::MainMenuBar;
using quorrel_test::optionBox;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

const std::string kCatalog = std::string(QUORREL_SOURCE_DIR) + "/assets/lang";
const std::string kNand = std::string(QUORREL_SOURCE_DIR) + "/examples/nand.netlist";

// Two five-transistor bridges, neither of which is series-parallel.
const char* const kBridges = R"(.circuit bridges
.inputs a b c d e
.outputs y z
.node y pullup
.node z pullup
nmos t1 a y l
nmos t2 b y r
nmos t3 c l gnd
nmos t4 d r gnd
nmos t5 e l r
nmos u1 a z p
nmos u2 b z q
nmos u3 c p gnd
nmos u4 d q gnd
nmos u5 e p q
)";

// The tests drive the commands as the menu would, without clicking it: call a command or action,
// answer the picker it opens through the picker's own signal, then compare the console log, the
// files in the temporary folder, the memory clipboard and the undo history. The test framework
// builds a new fixture for each test, so drawings, log lines and history entries do not carry over
// from one to the next.
class MenuCommandsTest : public ::testing::Test {
protected:
    // The catalog is put in use first, because the texts expected below are its English ones. The
    // file commands come before the menu, which takes a reference to them, and one frame runs
    // before a test body starts.
    MenuCommandsTest() {
        EXPECT_TRUE(quorrel_test::ScopedCatalog::use(kCatalog, "en"));
        files = std::make_unique<FileCommands>(kit.ui(), kit.ed());
        menu = std::make_unique<MainMenuBar>(kit.ui(), kit.ed(), *files);
        // The editor gets the address of the fixture's clipboard, so tests can read what a copy
        // left there or plant text for a paste.
        ed().clipboard = &clipboard;
        kit.driver.frame();
    }

    editor::Editor& ed() { return kit.ed(); }
    quorrel_test::LineLog& log() { return kit.driver.log; }
    std::string file(const std::string& name) const { return dir.file(name); }
    // The epoch stands for "nothing reported yet". The fixture does not set the time back, so
    // within a test a true result may come from an earlier command.
    bool reported() { return ed().lastReportTime != std::chrono::system_clock::time_point{}; }
    std::size_t entries() { return ed().history.entries.size(); }
    // Needs at least one entry: with an empty history, 0 - 1 wraps and the index becomes
    // 4294967295.
    std::string lastEntry() { return ed().history.entryName(static_cast<std::uint32_t>(entries() - 1)); }
    // Comparing the whole text makes an undo check stricter than counting elements: positions,
    // pins and other saved values must come back too.
    std::string document() { return ed().documentText(""); }

    // The picker opened last answers with the path ("" cancels).
    void answer(const std::string& path) {
        // A failed ASSERT in a helper returns from the helper alone, so the calling test goes on
        // after it.
        ASSERT_NE(files->picker, nullptr);
        const auto picker = files->picker;
        if (path.empty()) return picker->done(0);
        // The path must be in place before done(1) fires, since the command takes its file name
        // from the picker when it is accepted.
        picker->selectedPath = path;
        picker->done(1);
    }
    void tick(const char* key, bool checked) {
        ASSERT_NE(files->picker, nullptr);
        // The box is found by its translated label, so the key has to exist in the loaded catalog
        // and the picker must already be open.
        wy::ui::CheckBox* box = optionBox(*files->picker, core::I18n::instance().lookup(key));
        ASSERT_NE(box, nullptr) << key;
        box->setChecked(checked);
    }
    // Gives an empty string when no picker is open, so a title check fails with a readable message
    // instead of following a null pointer.
    std::string optionsTitleOf() { return files->picker ? quorrel_test::optionsTitle(*files->picker) : ""; }
    // A box that is not found reads as false, just like one that is not ticked. The picker is used
    // without a null check, so call this while one is open.
    bool ticked(const char* key) {
        wy::ui::CheckBox* box = optionBox(*files->picker, core::I18n::instance().lookup(key));
        return box != nullptr && box->checked;
    }
    // The NAND gate drawn through the model, nothing selected, the circuit built.
    void drawNand() {
        // Imports through the model rather than the menu command, so no picker has to be answered
        // and the tests that call this start at the command they are about.
        const editor::NetlistImportResult r = editor::importNetlist(
            *ed().current, morl::netlist::readText(core::readFile(kNand)), editor::NetlistImportOptions{});
        ASSERT_TRUE(r.errors.empty());
        deselectAll();
        ed().buildCircuit(false);
    }
    void deselectAll() {
        // Clears the flag on invalid slots as well, so none is left over if a slot is looked at
        // without a validity check.
        for (auto& v : ed().current->vertices) v.selected = false;
        for (auto& c : ed().current->components) c.selected = false;
    }
    std::size_t selectedCount() {
        std::size_t n = 0;
        // The condition groups as (valid and selected) ? 1 : 0, so a flag on an invalid slot adds
        // nothing.
        for (const auto& v : ed().current->vertices) n += v.valid() && v.selected ? 1 : 0;
        for (const auto& c : ed().current->components) n += c.valid() && c.selected ? 1 : 0;
        return n;
    }
    // An empty string means that no report dialog is up.
    std::string messageShown() { return menu->reportDialog ? menu->reportDialog->message : std::string(); }

    quorrel_test::ScopedCatalog scope;
    quorrel_test::PanelKit kit;
    test_support::TempDir dir;
    quorrel_test::MemoryClipboard clipboard;
    std::unique_ptr<FileCommands> files;
    std::unique_ptr<MainMenuBar> menu;
};

// ---- import

TEST_F(MenuCommandsTest, ImportIsOneUndoStep) {
    const std::string before = document();
    const std::size_t entriesBefore = entries();
    // Read before the import so that the later comparison shows the circuit was indexed again, not
    // merely drawn.
    const std::uint32_t generation = ed().circuitIndex.generation;
    menu->importNetlistCommand(ed(), *files);
    EXPECT_EQ(optionsTitleOf(), "Import options");
    answer(kNand);
    ASSERT_EQ(entries(), entriesBefore + 1);
    EXPECT_EQ(lastEntry(), "import netlist");
    EXPECT_FALSE(ed().history.open);
    // ElementsAre wants exactly this one line, so an extra message from the import would fail the
    // test as well.
    EXPECT_THAT(log().events, ElementsAre("Netlist: placed 2 devices in 1 gate"));
    EXPECT_THAT(log().errors, IsEmpty());
    EXPECT_FALSE(reported());
    EXPECT_GT(ed().circuitIndex.generation, generation);
    // Without this check the undo comparison below would also pass for an import that drew
    // nothing.
    EXPECT_NE(document(), before);
    ed().history.undo();
    EXPECT_EQ(document(), before);
}

TEST_F(MenuCommandsTest, ImportWithTheHistoryOffRecordsNothing) {
    // Must be set before the command runs. The component count is compared as well, because an
    // unchanged entry count would prove nothing if the import had simply failed.
    ed().history.disabled = true;
    const std::size_t entriesBefore = entries();
    const std::size_t componentsBefore = ed().current->components.size();
    menu->importNetlistCommand(ed(), *files);
    answer(kNand);
    EXPECT_EQ(entries(), entriesBefore);
    EXPECT_GT(ed().current->components.size(), componentsBefore);
    EXPECT_THAT(log().events, ElementsAre("Netlist: placed 2 devices in 1 gate"));
}

TEST_F(MenuCommandsTest, ImportDrawsNetworksWithoutAStackUnstructured) {
    // The pre-check refuses the bridges for a gate stack; the menu draws them unstructured, one warning
    // each, in one undo step.
    core::writeFile(file("bridges.netlist"), kBridges);
    // In the first network t1-t3 and t2-t4 are two branches from y to gnd, and t5 joins their
    // midpoints l and r, so it is in series or parallel with neither. The second repeats the shape
    // with u1 to u5, which gives the two problems expected here.
    const std::vector<std::string> problems =
        editor::checkNetlistImport(morl::netlist::readText(kBridges), editor::NetlistImportOptions{});
    ASSERT_EQ(problems.size(), 2u);
    const std::size_t entriesBefore = entries();
    menu->importNetlistCommand(ed(), *files);
    answer(file("bridges.netlist"));
    EXPECT_THAT(log().errors, IsEmpty());
    ASSERT_FALSE(log().events.empty());
    EXPECT_THAT(log().events[0], StartsWith("Netlist: placed "));
    EXPECT_THAT(log().events[0], HasSubstr("drawn without a stack"));
    // A fallback drawing counts as a success with warnings: it goes to the console and does not
    // raise the dialog.
    EXPECT_EQ(menu->reportDialog, nullptr);
    EXPECT_EQ(entries(), entriesBefore + 1);
}

TEST_F(MenuCommandsTest, ImportOfTextThatDoesNotParse) {
    // The first line is valid and the second starts with an unknown word, so the reader gets past
    // the start of the text before it fails.
    core::writeFile(file("bad.netlist"), ".inputs a\nfrobnicate t1 a y gnd\n");
    const std::size_t entriesBefore = entries();
    menu->importNetlistCommand(ed(), *files);
    answer(file("bad.netlist"));
    ASSERT_EQ(log().errors.size(), 1u);
    EXPECT_THAT(log().errors[0], StartsWith("netlist import failed: line "));
    EXPECT_TRUE(reported());
    // A text that does not parse must not leave an empty undo step behind.
    EXPECT_EQ(entries(), entriesBefore);
    // Shown where the user looks, with the reader's reason.
    ASSERT_NE(menu->reportDialog, nullptr);
    // Cuts the fixed prefix off the console line and looks for the rest in the dialog, so both
    // must give the same reason whatever its wording.
    EXPECT_NE(menu->reportDialog->message.find(
                  log().errors[0].substr(std::string("netlist import failed: ").size())),
              std::string::npos)
        << menu->reportDialog->message;
}

// ---- netlist export

TEST_F(MenuCommandsTest, ExportTicksTheSelectionOnlyForComponents) {
    drawNand();
    // Two wire vertices selected: no selected component, so the whole context is offered.
    std::set<std::uint32_t> pins;
    // A vertex listed in a component's connections is a pin. The vertices left over belong to
    // wires alone, and two of those are what the first case selects.
    for (const auto& c : ed().current->components)
        if (c.valid()) pins.insert(c.connected.begin(), c.connected.end());
    int wires = 0;
    for (std::uint32_t i = 0; i < ed().current->vertices.size() && wires < 2; ++i) {
        if (!ed().current->vertices[i].valid() || pins.count(i) != 0) continue;
        ed().current->vertices[i].selected = true;
        ++wires;
    }
    // Guards the setup: with fewer than two free vertices the unticked box would not show that
    // selected wires are ignored.
    ASSERT_EQ(wires, 2);
    menu->exportNetlistCommand(ed(), *files);
    EXPECT_EQ(optionsTitleOf(), "Export options");
    EXPECT_FALSE(ticked("netlist.selection_only"));
    answer("");

    deselectAll();
    for (auto& c : ed().current->components)
        if (c.valid()) {
            // One selected component is enough to turn the tick on, so the loop stops at the first
            // valid one.
            c.selected = true;
            break;
        }
    menu->exportNetlistCommand(ed(), *files);
    EXPECT_TRUE(ticked("netlist.selection_only"));
    answer("");
    // Opening a picker and cancelling it prints nothing, and this covers both rounds above.
    EXPECT_THAT(log().lines, IsEmpty());
}

TEST_F(MenuCommandsTest, ExportWritesTheNetlist) {
    drawNand();
    const std::uint32_t generation = ed().circuitIndex.generation;
    menu->exportNetlistCommand(ed(), *files);
    // Checked while the picker is still open: the command builds the circuit before it asks for a
    // path, not after.
    EXPECT_GT(ed().circuitIndex.generation, generation);
    tick("netlist.with_layout", true);
    // The name is given without an extension; the file is expected at out.netlist.
    answer(file("out"));
    editor::NetlistExportUiOptions choices;
    // The expected netlist is built with the same choice that was ticked in the picker; otherwise
    // the two texts could differ in the layout.
    choices.withLayout = true;
    const editor::NetlistExportResult expected =
        editor::buildNetlist(ed(), editor::exportOptionsFrom(choices));
    ASSERT_TRUE(expected.exported);
    EXPECT_EQ(core::readFile(file("out.netlist")), morl::netlist::writeText(expected.netlist));
    ASSERT_FALSE(log().events.empty());
    // The summary must be the first event and the path the last, while other lines may stand
    // between them.
    EXPECT_EQ(log().events.front(), editor::netlistExportSummary(expected.netlist, false, 2));
    EXPECT_THAT(log().events.front(), StartsWith("Netlist: 2 devices, 2 in, 1 out (whole context); "));
    EXPECT_EQ(log().events.back(), "netlist written to " + file("out.netlist"));
    EXPECT_THAT(log().errors, IsEmpty());
}

TEST_F(MenuCommandsTest, ExportThatCannotWrite) {
    drawNand();
    menu->exportNetlistCommand(ed(), *files);
    // The folder "missing" was never created, so the file cannot be opened. The message names the
    // path with the extension already added.
    answer(file("missing/out"));
    EXPECT_THAT(log().errors, ElementsAre("could not write " + file("missing/out.netlist")));
    EXPECT_TRUE(reported());

    // Over an existing file, a write that fails half-way keeps the old one.
    core::writeFile(file("old.netlist"), "old\n");
    menu->exportNetlistCommand(ed(), *files);
    answer(file("old"));
    // An existing target is not overwritten at once. The command waits on a confirmation, which is
    // answered after this update.
    files->update();
    {
        // The limit lives just for this block, around the confirmed write. The old text, 4 bytes,
        // fits under it and the new netlist does not, so writing straight into the target would
        // destroy the old content.
        test_support::FileSizeLimit limit(8);
        files->confirmation->done(1);
    }
    EXPECT_EQ(core::readFile(file("old.netlist")), "old\n");
    EXPECT_EQ(log().errors.back(), "could not write " + file("old.netlist"));
}

// ---- Verilog export

TEST_F(MenuCommandsTest, VerilogWrittenAndCopied) {
    drawNand();
    menu->exportVerilogCommand(ed(), *files);
    EXPECT_EQ(optionsTitleOf(), "Verilog options");
    answer(file("m"));
    const std::string written = core::readFile(file("m.v"));
    editor::VerilogExportUiOptions writer;
    // Default options stand for a picker in which nothing was changed, so this equality also ties
    // the picker's starting values to the writer's defaults.
    const editor::VerilogExportResult expected = editor::exportVerilog(ed(), writer);
    EXPECT_EQ(written, expected.text);
    EXPECT_THAT(log().events, Contains(editor::verilogSummary(expected, file("m.v"), false)));
    // Copying is off unless its box is ticked, so the first export must leave the clipboard empty.
    EXPECT_EQ(clipboard.text, "");

    menu->exportVerilogCommand(ed(), *files);
    tick("verilog.to_clipboard", true);
    // A name that already ends in .v is kept as it is, while "m" above became m.v.
    answer(file("c.v"));
    EXPECT_EQ(clipboard.text, expected.text);
    EXPECT_EQ(core::readFile(file("c.v")), expected.text);
    EXPECT_THAT(log().events, Contains(StartsWith("Verilog: 2 transistors")));
    EXPECT_THAT(log().events, Contains(editor::verilogSummary(expected, file("c.v"), true)));
    EXPECT_THAT(log().errors, IsEmpty());
}

TEST_F(MenuCommandsTest, VerilogThatCannotBeWritten) {
    drawNand();
    // A marker text: copying is asked for below, yet a failed write must leave the clipboard
    // alone, and an empty clipboard could not be told from one that had been cleared.
    clipboard.text = "untouched";
    menu->exportVerilogCommand(ed(), *files);
    tick("verilog.to_clipboard", true);
    answer(file("missing/m"));
    const std::string message = "could not write " + file("missing/m.v");
    EXPECT_THAT(log().errors, ElementsAre(message));
    EXPECT_EQ(messageShown(), editor::verilogFailedText(message));
    EXPECT_EQ(menu->reportDialog->title, "Export Verilog");
    EXPECT_EQ(clipboard.text, "untouched");
    // The summary line announces success, so it must be missing when the file was not written.
    EXPECT_THAT(log().events, Not(Contains(StartsWith("Verilog:"))));
    EXPECT_TRUE(reported());

    // Over an existing file: the old one stays whole.
    core::writeFile(file("old.v"), "module old;\nendmodule\n");
    menu->exportVerilogCommand(ed(), *files);
    answer(file("old.v"));
    files->update();
    {
        // As in the netlist case, the limit breaks the confirmed write and the old module must
        // still be there in full.
        test_support::FileSizeLimit limit(8);
        files->confirmation->done(1);
    }
    EXPECT_EQ(core::readFile(file("old.v")), "module old;\nendmodule\n");
    EXPECT_EQ(log().errors.back(), "could not write " + file("old.v"));
}

TEST_F(MenuCommandsTest, ExportsOfABrokenDrawing) {
    // A transistor with fewer than three pins: neither the circuit build nor the Verilog writer can
    // read it.
    const std::uint32_t t = ed().addComponent(editor::ComponentType::Nmos, {16, 16}, 0);
    // The component is made normally and then cut down to one connection, which puts the drawing
    // in a state the readers have to refuse.
    ed().current->components[t].connected.resize(1);

    menu->exportNetlistCommand(ed(), *files);
    ASSERT_EQ(log().errors.size(), 1u);
    EXPECT_THAT(log().errors[0], StartsWith("netlist export failed: "));
    EXPECT_TRUE(reported());
    // The netlist command fails while it builds the circuit, so it never gets as far as asking for
    // a path.
    EXPECT_EQ(files->picker, nullptr);

    menu->exportVerilogCommand(ed(), *files);
    // The Verilog command does open its picker on the same drawing. The writer runs after the path
    // is chosen, so the error appears after this answer.
    answer(file("m"));
    ASSERT_EQ(log().errors.size(), 2u);
    ASSERT_THAT(log().errors[1], StartsWith("verilog export failed: "));
    const std::string reason = log().errors[1].substr(std::string("verilog export failed: ").size());
    EXPECT_EQ(messageShown(), editor::verilogFailedText(reason));
    // The text is produced before the file is touched, so a failed export leaves no file behind.
    EXPECT_FALSE(core::fileExists(file("m.v")));
    EXPECT_THAT(log().events, IsEmpty());
}

TEST_F(MenuCommandsTest, CancelledPickersChangeNothing) {
    drawNand();
    const std::string before = document();
    // A copy, not a reference, so the comparison below would notice a cancelled picker that
    // changed the remembered folders.
    const editor::DialogDirs dirs = ed().settings.dialog_dirs;
    menu->importNetlistCommand(ed(), *files);
    answer("");
    menu->exportNetlistCommand(ed(), *files);
    answer("");
    menu->exportVerilogCommand(ed(), *files);
    answer("");
    EXPECT_THAT(log().lines, IsEmpty());
    EXPECT_FALSE(reported());
    EXPECT_EQ(ed().settings.dialog_dirs.get(editor::DirNetlist), dirs.get(editor::DirNetlist));
    EXPECT_EQ(ed().settings.dialog_dirs.get(editor::DirVerilog), dirs.get(editor::DirVerilog));
    EXPECT_EQ(document(), before);
    EXPECT_EQ(menu->reportDialog, nullptr);
}

// ---- checks

TEST_F(MenuCommandsTest, ChecksOnACleanDrawing) {
    // The function returns a callable and the second pair of parentheses runs it. Without them
    // nothing would be checked.
    editor::checkLayersAction(ed())();
    EXPECT_THAT(log().events, ElementsAre("Layers: nothing to report"));
    // A layer check that finds nothing writes its line but does not count as a report.
    EXPECT_FALSE(reported());
    editor::checkJunctionsAction(ed())();
    EXPECT_THAT(log().events, ElementsAre("Layers: nothing to report", "check junctions: nothing found"));
    // The junction check differs: it marks a report even when it finds nothing. The order matters
    // here, because the mark is not taken back.
    EXPECT_TRUE(reported());
}

TEST_F(MenuCommandsTest, ChecksReportWhatTheyFind) {
    editor::LayerIssue layer;
    layer.context = 0;
    layer.vertex = 12;
    layer.message = "wires of two layers meet without a via";
    // The second argument replaces the default finder, so the wording can be tested with a known
    // issue and no faulty drawing is needed.
    editor::checkLayersAction(
        ed(), [&](const editor::Workspace&) { return std::vector<editor::LayerIssue>{layer}; })();
    EXPECT_THAT(log().events,
                ElementsAre("Layers: 1 issue", "  ctx 0 vertex 12: wires of two layers meet without a via"));
    EXPECT_TRUE(reported());

    // Emptied so that the exact match below sees the junction lines alone.
    log().events.clear();
    editor::JunctionIssue junction;
    junction.context = 0;
    junction.segmentA = 3;
    junction.segmentB = 5;
    // The fractions show how positions are printed: 127.9 and -63.5 come out as 127 and -63, cut
    // towards zero. Rounding would give 128 for the first, and rounding down would give -64 for
    // the second.
    junction.pos = {127.9f, -63.5f};
    junction.message = "wires cross with no vertex where they meet";
    editor::checkJunctionsAction(
        ed(), [&](const editor::Workspace&) { return std::vector<editor::JunctionIssue>{junction}; })();
    EXPECT_THAT(log().events,
                ElementsAre("check junctions: 1 found",
                            "  ctx 0 wires 3+5 at (127, -63): wires cross with no vertex where they meet"));
}

TEST_F(MenuCommandsTest, ACheckThatThrowsIsReported) {
    // The return type is spelled out because a lambda that just throws would otherwise be deduced
    // as void and not fit the finder. The two throws use types from separate branches of the
    // standard exceptions, so handling one of them would not be enough.
    editor::checkLayersAction(ed(), [](const editor::Workspace&) -> std::vector<editor::LayerIssue> {
        throw std::out_of_range("vertex 9 past the table");
    })();
    editor::checkJunctionsAction(ed(), [](const editor::Workspace&) -> std::vector<editor::JunctionIssue> {
        throw std::runtime_error("bad wire");
    })();
    EXPECT_THAT(log().errors, ElementsAre("check layers failed: vertex 9 past the table",
                                          "check junctions failed: bad wire"));
    EXPECT_TRUE(reported());
    // The editor goes on.
    editor::checkLayersAction(ed())();
    EXPECT_EQ(log().events.back(), "Layers: nothing to report");
    kit.driver.frame();
}

// ---- recorded steps

TEST_F(MenuCommandsTest, RecordedStepClosesAlsoOnAThrow) {
    const std::size_t entriesBefore = entries();
    // A change, then a throw: the change is rolled back, no step stays and the history is closed.
    const std::uint32_t components = ed().current->countComponents();
    // The exception must still reach the caller: recordedStep cleans up and passes it on, and
    // reporting is left to the actions built on it.
    EXPECT_THROW(editor::recordedStep(ed(), "half",
                                      [&] {
                                          ed().addComponent(editor::ComponentType::Nmos, {16, 16}, 0);
                                          throw std::runtime_error("stop");
                                      }),
                 std::runtime_error);
    EXPECT_FALSE(ed().history.open);
    ASSERT_EQ(entries(), entriesBefore);
    EXPECT_EQ(ed().current->countComponents(), components);
    // No change: nothing stays either.
    EXPECT_THROW(editor::recordedStep(ed(), "none", [] { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    EXPECT_FALSE(ed().history.open);
    EXPECT_EQ(entries(), entriesBefore);
    // Inside an open record the step joins it and closes nothing.
    {
        // Opens a record by hand and holds it until the block ends, so recordedStep finds the
        // history already open.
        editor::HistoryScope outer(ed().history, std::make_unique<editor::RecordDelta>("outer", 1));
        editor::recordedStep(ed(), "inner", [&] {
            ed().addComponent(editor::ComponentType::Pmos, {32, 16}, 0);
        });
        // Checked inside the block: if the inner step had closed the record, the outer scope would
        // have nothing left to finish.
        EXPECT_TRUE(ed().history.open);
    }
    // Both changes land in one entry under the outer name, and "inner" does not appear as a step.
    EXPECT_EQ(lastEntry(), "outer");
    EXPECT_EQ(entries(), entriesBefore + 1);
}

TEST_F(MenuCommandsTest, ComputeSourceDrain) {
    drawNand();
    // Reads the pins of valid components in slot order, so two results can be compared directly as
    // long as no component comes or goes between them.
    auto sourcePins = [&] {
        std::vector<int> pins;
        for (const auto& c : ed().current->components)
            if (c.valid()) pins.push_back(c.source_pin);
        return pins;
    };
    // The import orients what it draws; start from transistors without orientation.
    for (auto& c : ed().current->components) c.source_pin = 0;
    const std::vector<int> before = sourcePins();
    const std::size_t entriesBefore = entries();
    // With the history off the action must still set the pins, and the entry count must stay as it
    // was.
    ed().history.disabled = true;
    editor::computeSourceDrainAction(ed())();
    EXPECT_EQ(entries(), entriesBefore);
    EXPECT_NE(sourcePins(), before);
    EXPECT_THAT(log().lines, IsEmpty());

    // With the history on, one step that undo takes back.
    ed().history.disabled = false;
    // The run above has already oriented the transistors, so they are reset again. Otherwise the
    // second run would have nothing to change and no step to record.
    for (auto& c : ed().current->components) c.source_pin = 0;
    // Clearing makes the expected count exactly one. The reference text is taken after the reset,
    // since that is the state undo has to return to.
    ed().history.clear();
    const std::string unoriented = document();
    editor::computeSourceDrainAction(ed())();
    ASSERT_EQ(entries(), 1u);
    EXPECT_EQ(lastEntry(), "compute source/drain");
    ed().history.undo();
    EXPECT_EQ(document(), unoriented);
}

TEST_F(MenuCommandsTest, ComputeSourceDrainOnABrokenDrawingIsReported) {
    // A ground symbol whose pin names a vertex past the table: the walk from it throws.
    ed().addComponent(editor::ComponentType::Nmos, {16, 16}, 0);
    const std::uint32_t gnd = ed().addComponent(editor::ComponentType::Gnd, {16, 64}, 0);
    // Index 9999 lies far beyond this small drawing's vertices, so following the pin fails instead
    // of landing on some other vertex.
    ed().current->components[gnd].connected = {9999};
    editor::computeSourceDrainAction(ed())();
    ASSERT_EQ(log().errors.size(), 1u);
    EXPECT_THAT(log().errors[0], StartsWith("compute source/drain failed: "));
    EXPECT_TRUE(reported());
    // The step was open when the walk threw, so this shows that it was closed before the error was
    // reported.
    EXPECT_FALSE(ed().history.open);
}

// ---- paste

TEST_F(MenuCommandsTest, PasteIsOneStepAndStartsAGrab) {
    drawNand();
    for (auto& c : ed().current->components) c.selected = c.valid();
    ed().copyToClipboard({0, 0});
    ASSERT_FALSE(clipboard.text.empty());
    deselectAll();
    // The text is taken with nothing selected, then the originals are selected again. That way the
    // paste has an old selection to drop, and undo can be compared with the unselected state.
    const std::string unselected = document();
    for (auto& c : ed().current->components) c.selected = c.valid();
    ed().history.clear();
    // The paste adds its components behind the existing ones, so this size divides old slots from
    // new ones.
    const std::size_t components = ed().current->components.size();
    ed().cursor_pos = {203.0f, 97.0f};
    editor::pasteAction(ed())();
    // The first entry is the finished paste and the second is the record of the grab, still open
    // because nothing has been dropped.
    ASSERT_EQ(entries(), 2u);
    EXPECT_EQ(ed().history.entryName(0), "paste");
    EXPECT_TRUE(ed().history.open) << "the grab's own record";
    EXPECT_GT(ed().current->components.size(), components);
    EXPECT_EQ(ed().editOps.state, 1);
    // Only the pasted elements are selected and moving; the earlier selection is gone.
    for (std::uint32_t i = 0; i < components; ++i) EXPECT_FALSE(ed().current->components[i].selected) << i;
    // Every added slot must be in the moving set. With the loop above, this shows that old and new
    // components are not mixed.
    EXPECT_EQ(ed().editOps.movedComponents.size(), ed().current->components.size() - components);

    // Undo gives the drawing as it was before the paste, with nothing selected.
    ed().editOps.reset();
    ed().history.undo();
    EXPECT_EQ(selectedCount(), 0u);
    EXPECT_EQ(document(), unselected);
}

// The drop is a step of its own, as with Ctrl+V: undo and redo put the copy back where it was dropped.
TEST_F(MenuCommandsTest, PasteThenDropRecordsTheDropAsAMove) {
    drawNand();
    for (auto& c : ed().current->components) c.selected = c.valid();
    ed().copyToClipboard({0, 0});
    deselectAll();
    ed().history.clear();
    const std::size_t components = ed().current->components.size();
    // The pointer is moved and a frame run before the paste, so the copy starts from a known place
    // and the later move is a real change.
    kit.driver.moveTo({0, 0});
    kit.driver.frame();
    editor::pasteAction(ed())();
    // Collects the positions from the old component count upwards. It relies on pasted components
    // being added at the end, and on redo putting them back in the same slots.
    const auto pasted = [&] {
        std::vector<core::Vec2> at;
        for (std::size_t i = components; i < ed().current->components.size(); ++i)
            at.push_back(ed().current->components[i].pos);
        return at;
    };
    const std::vector<core::Vec2> atPastePoint = pasted();
    kit.driver.moveTo({160, 96});
    kit.driver.frame();
    kit.driver.click(0, {160, 96});
    kit.driver.frame();
    ASSERT_EQ(ed().editOps.state, 0) << "dropped";
    ASSERT_EQ(entries(), 2u);
    EXPECT_EQ(ed().history.entryName(0), "paste");
    EXPECT_EQ(ed().history.entryName(1), "move");
    const std::vector<core::Vec2> dropped = pasted();
    // If the drop had left the copy at the paste point, the undo and redo checks below could not
    // tell the two steps apart.
    ASSERT_NE(dropped, atPastePoint);

    // The first undo takes back the move and leaves the copy at the paste point; the second
    // removes the copy. The two redos then have to bring back both steps in order.
    ed().history.undo();
    EXPECT_EQ(pasted(), atPastePoint);
    ed().history.undo();
    ed().history.redo();
    ed().history.redo();
    EXPECT_EQ(pasted(), dropped);
}

// A port pasted inside a group is one step with every placement's new pin, as with Ctrl+V.
TEST_F(MenuCommandsTest, PasteInsideAGroupTakesEveryPlacementsPinsAlong) {
    const quorrel_test::TracedSample sample = quorrel_test::makeTracedSample(ed());
    const std::uint32_t d = sample.bufDefinition;
    const std::size_t pins = ed().group_defs[d].io.size();
    // Entering the group makes its contents the current context, so the loops below select and
    // copy inside the definition, not in the outer drawing.
    ASSERT_TRUE(ed().enterGroup(ed().current->components.at(sample.buf)));
    deselectAll();
    // Just the input ports are copied. The pin count is expected to grow by one, so the selection
    // has to hold a single port.
    for (auto& c : ed().current->components) c.selected = c.valid() && c.type == editor::ComponentType::Input;
    ed().copyToClipboard({0, 0});
    deselectAll();
    ed().history.clear();
    const std::string before = document();
    ed().cursor_pos = {96.0f, 160.0f};
    editor::pasteAction(ed())();
    EXPECT_EQ(ed().history.entryName(0), "paste");
    EXPECT_EQ(ed().group_defs[d].io.size(), pins + 1);
    // The definition's pin count alone would not show whether the placements followed, so they are
    // compared with the ports as well.
    EXPECT_TRUE(quorrel_test::groupPinsMatchPorts(ed()));
    ed().editOps.reset();
    ed().history.undo();
    EXPECT_EQ(document(), before);
}

TEST_F(MenuCommandsTest, PasteOfTextThatIsNotJson) {
    drawNand();
    // Selected on purpose: a paste that fails to read its text still drops the old selection,
    // which the zero count below confirms.
    for (auto& c : ed().current->components) c.selected = c.valid();
    clipboard.text = "{ this is not json";
    ed().history.clear();
    const std::size_t components = ed().current->components.size();
    editor::pasteAction(ed())();
    // The failed paste must leave neither an empty step nor an open record, or the next edit would
    // be joined to it.
    EXPECT_EQ(entries(), 0u);
    EXPECT_FALSE(ed().history.open);
    EXPECT_EQ(selectedCount(), 0u);
    EXPECT_EQ(ed().current->components.size(), components);
    // One more frame shows that the editor can still update and draw after the failed paste.
    kit.driver.frame();
}

} // namespace
