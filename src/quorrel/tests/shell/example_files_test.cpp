// The shipped drawing examples/inverter.json: the example netlist as the import command draws it with
// its default options, saved by the editor. A change to the import or to the saved format shows here.
#include "conversion_reports.h"
#include "editor.h"
#include "file_commands.h"

#include "quorrel_test/editor_driver.h"

#include "core/files.h"
#include "editor/netlist_import.h"
#include "morl/netlist/reader.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const std::string examples = QUORREL_SOURCE_DIR "/examples/";

TEST(ExampleFiles, InverterDrawingIsTheImportedNetlist) {
    quorrel_test::EditorDriver driver;
    editor::Editor& ed = driver.ed();
    const auto netlist = morl::netlist::readText(core::readFile(examples + "inverter.netlist"));
    const auto result = editor::importNetlist(*ed.current, netlist,
                                              editor::importOptionsFrom(editor::NetlistImportUiOptions{}));
    ASSERT_TRUE(result.errors.empty());
    ed.buildCircuit(false);
    const std::string saved = driver.dir.file("inverter.json");
    ed.save(saved);
    if (std::getenv("QUORREL_WRITE_EXAMPLES") != nullptr) ed.save(examples + "inverter.json");
    EXPECT_EQ(core::readFile(saved), core::readFile(examples + "inverter.json"));
}

TEST(ExampleFiles, InverterDrawingOpensAndSimulates) {
    quorrel_test::EditorDriver driver;
    editor::Editor& ed = driver.ed();
    ed.load(examples + "inverter.json");
    EXPECT_FALSE(ed.isModified());
    ed.buildCircuit(true);
    ASSERT_EQ(ed.circuit.inputs.size(), 1u);
    ASSERT_EQ(ed.circuit.outputs.size(), 1u);
}

} // namespace
