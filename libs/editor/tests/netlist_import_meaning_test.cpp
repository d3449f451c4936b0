// Netlists of the shapes people write, each imported with the dialog's defaults and with the choice
// that once drew it as another circuit: every level shows its nets apart, the top level has a marker
// for every port the choices ask for, and the drawing computes what the netlist computes, both read
// by code of the tests' own.
#include "document_fixture.h"
#include "drawn_circuit.h"
#include "nets_apart.h"
#include "switch_table.h"

#include "editor/document.h"
#include "editor/netlist_export.h"
#include "editor/netlist_import.h"
#include "editor/netlist_import_prepare.h"

#include "morl/netlist/reader.h"
#include "morl/netlist/writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using editor::NetlistImportOptions;

// A netlist written on one line, its statements separated by " | ".
std::string lines(std::string text) {
    // The replacement contains no separator, so the search can go on from the same position.
    // ".circuit t | .inputs a" becomes two lines.
    for (std::size_t at = text.find(" | "); at != std::string::npos; at = text.find(" | ", at))
        text.replace(at, 3, "\n");
    // The text ends in a line break, so the last statement is a full line like the others.
    return text + "\n";
}

// The dialog's defaults as the import command passes them.
NetlistImportOptions defaults() {
    // Fields not set here keep the values the struct gives them; a Choice then changes single
    // fields on top.
    NetlistImportOptions options;
    options.allow_unstructured = true;
    return options;
}

// A named change to the import options. The name goes into the failure trace and the function
// edits the options in place. The constants below live at namespace scope, so the cases can hold
// references to them.
struct Choice {
    const char* what;
    std::function<void(NetlistImportOptions&)> choose;
};
// Changes nothing, so that the plain defaults run through the same loop as the other choices.
const Choice noChoice{"defaults", [](NetlistImportOptions&) {}};
const Choice powerLinesKept{"power lines kept", [](NetlistImportOptions& o) { o.split_power_lines = false; }};
const Choice noGateRouting{"no gate routing", [](NetlistImportOptions& o) { o.route_gates = false; }};
const Choice flattened{"flattened", [](NetlistImportOptions& o) { o.flatten_subcircuits = true; }};
// Combines two of the changes above, for a circuit that needs both at once.
const Choice keptWithoutRouting{"power lines kept, no gate routing", [](NetlistImportOptions& o) {
                                    o.split_power_lines = false;
                                    o.route_gates = false;
                                }};

// The first way the import of `text` with `options` into a new document is not the netlist's circuit:
// a clash of two nets, a marker or a value the tests' own reading finds amiss, or a truth table
// (ports by name) other than that of the netlist flattened. The table needs the markers and their
// names, and gates wired to their nets: without gate routing only the reading above sees them.
std::string importDiffers(const std::string& text, const NetlistImportOptions& options) {
    // Declared before the document opened from it, so it is destroyed after the document.
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    const morl::netlist::Netlist netlist = morl::netlist::readText(text);
    const editor::NetlistImportResult r = editor::importNetlist(*doc->current, netlist, options);
    // A refused import counts as a difference and ends the comparison, since the checks below read
    // what was drawn. Only the first error is reported.
    if (!r.errors.empty()) return "refused: " + r.errors.front();
    // The checks run in this order and the first finding is returned: nets that touch, then the
    // reading of the drawing, then the truth table. An empty string means that none found a
    // difference.
    if (std::string clash = netsapart::firstClash(*doc); !clash.empty()) return clash;
    if (std::string d = drawncircuit::meaningDiffers(*doc, *doc->current, netlist, options); !d.empty())
        return d;
    // Each of these options takes away something the table relies on, so the result then rests on
    // the two checks above. Cases imported without gate routing end here.
    if (options.pack_in_group || !options.keep_names || !options.place_inputs || !options.place_outputs ||
        !options.route_gates)
        return {};
    std::vector<std::string> messages;
    // The expected table comes from the flattened netlist even when the import kept its
    // subcircuits, because flattening leaves one top level that can be evaluated directly. The
    // messages are collected only because the call needs a place for them.
    const morl::netlist::Netlist flat = editor::flattenNetlist(netlist, options.rails, messages);
    const std::string want = switchtable::truthTable(switchtable::fromNetlist(flat.top));
    const std::string got = switchtable::truthTable(switchtable::fromDrawing(*doc));
    // The tables are compared as text and both are put into the result, so a failing test shows
    // them one after the other.
    if (got != want) return "the truth table drawn:\n" + got + "differs from the netlist's:\n" + want;
    return {};
}

// Runs each netlist through importDiffers twice, first with the defaults and then with the case's
// own choice. Where that choice is noChoice, both rounds use the same options.
TEST(ImportMeaning, EachNetlistIsDrawnAsItsOwnCircuit) {
    // In the texts a transistor line gives its name, the gate net and the two channel nets. An
    // instance line gives the cell, the instance name and the nets in port order, inputs before
    // outputs. So "od u1 i w" puts i on the cell's input a and w on its output y.
    const struct {
        const char* what;
        std::string text;
        const Choice& choice;
    } cases[] = {
        {"a top-level pull on a net only instance pins touch",
         lines(".circuit t | .def od | .inputs a | .outputs y | nmos n1 a y gnd | .end | .def inv | .inputs "
               "a | "
               ".outputs y | pmos p1 a vcc y | nmos n1 a y gnd | .end | .inputs i | .outputs z | .node w "
               "pullup | "
               "od u1 i w | inv u2 w z"),
         noChoice},
        {"a top-level input on a port the cell declares both ways",
         lines(".circuit t | .def thru | .inputs a b | .outputs a y | nmos n1 a y m | nmos n2 b m gnd | "
               "pmos p1 a vcc y | pmos p2 b vcc y | .end | .inputs i0 i1 | .outputs y | thru u1 i0 i1 i0 y"),
         noChoice},
        {"an output marker beside another net's channel track",
         lines(".circuit t | .def pc | .inputs a b | .outputs y | nmos t2 b y gnd | .end | .outputs g3 p9 | "
               "pc u1 i3 i3 g1 | pc u2 g1 i0 g2 | pc u3 i2 i0 g3 | nmos t5 g3 m5 gnd | nmos t11 p7 g8 gnd | "
               "nmos t12 i2 p9 g2"),
         noChoice},
        {"a cell pulls up the net its parent pulls down",
         lines(".circuit t | .def pu | .io p | .node p pullup | .end | .inputs a | .outputs w | .node w "
               "pulldown | pu u1 w | nmos t1 a w gnd"),
         flattened},
        {"two pull resistors on one net through a cell's one pin",
         lines(".circuit t | .def j | .io 0 0 0 | .end | .inputs a | .outputs y | .node n1 pullup | .node n2 "
               "pulldown | nmos t1 a y gnd | j j1 y n1 n2"),
         flattened},
        {"a top-level net named like an instance's inner net",
         lines(
             ".circuit t | .def buf | .inputs a | .outputs y | pmos p1 a vcc m | nmos n1 a m gnd | pmos p2 m "
             "vcc y | nmos n2 m y gnd | .end | .inputs i j | .outputs y z | pmos p i vcc u1/m | nmos n i "
             "u1/m gnd | pmos q u1/m vcc z | nmos r u1/m z gnd | buf u1 j y"),
         flattened},
        {"two NAND cells with an input tied to each rail",
         lines(".circuit t | .def nand | .inputs a b | .outputs y | pmos p1 a vcc y | pmos p2 b vcc y | "
               "nmos n1 a y m | nmos n2 b m gnd | .end | .inputs i | .outputs y1 y2 | nand u1 i gnd y1 | "
               "nand u2 vcc i y2"),
         powerLinesKept},
        {"a p-channel gated by ground",
         lines(".circuit t | .inputs i | .outputs y | pmos p1 i vcc y | pmos p2 gnd vcc y"), powerLinesKept},
        {"a three-input NAND cell with inputs tied to the supply",
         lines(".circuit t | .def nand3 | .inputs a b c | .outputs y | pmos p1 a vcc y | pmos p2 b vcc y | "
               "pmos p3 c vcc y | nmos n1 a y m1 | nmos n2 b m1 m2 | nmos n3 c m2 gnd | .end | .inputs i | "
               ".outputs y z | nand3 u1 vcc i vcc y | nand3 u2 i vcc vcc z"),
         powerLinesKept},
        {"a p-channel onto a series chain's inner net",
         lines(".circuit t | .inputs i0 i1 i2 | .outputs y | nmos n1 i0 y m | nmos n2 i1 m gnd | pmos p3 i2 "
               "vcc m"),
         keptWithoutRouting},
        {"a net pulled both ways under a gate on its own channel",
         lines(".circuit t | .inputs i0 i1 | .outputs g1 | .node p5 pullup pulldown | nmos t2 i1 m2 g1 | "
               "nmos t3 i0 m2 m3 | nmos t9 g1 g1 p5"),
         noGateRouting},
        {"a pull hung where an Input marker's line runs to the column",
         lines(".circuit t | .inputs i3 | .def od | .inputs a b | .outputs g0 | nmos t0 b g0 gnd | .end | "
               ".def np | .inputs a b | .outputs g2 | nmos t4 g1 g2 gnd | .end | .node g11 pulldown | "
               "od u4 i1 i3 g3 | pmos t5 i3 vcc g11 | od u13 g7 g11 g12 | np u15 g12 i3 g14"),
         noGateRouting},
        {"a gate at the height of another row's detour line",
         lines(".circuit t | nmos t1 i1 g0 gnd | nmos t2 i3 g0 gnd | nmos t3 i2 g0 gnd | nmos t5 i0 g0 gnd | "
               "pmos t19 i1 g1 m8 | pmos t20 i3 m8 m9 | pmos t22 i3 m9 vcc | pmos t23 g0 m9 vcc | "
               "pmos t24 i1 g1 m10 | pmos t25 i2 m10 vcc"),
         noChoice},
        {"a row whose room for detour lines holds its part's bus",
         lines(".circuit t | nmos t6 i1 g1 gnd | nmos t7 i1 g1 m3 | nmos t8 i1 g1 m3 | nmos t9 i2 m3 gnd | "
               "nmos t10 i2 g1 m4 | nmos t11 i0 m4 gnd | nmos t12 i0 g1 m5 | nmos t13 g0 m5 gnd"),
         noChoice},
        {"a row whose room for detour lines holds a shorter branch's pins",
         lines(".circuit t | nmos t0 i4 g0 m0 | nmos t1 i2 g0 m0 | nmos t2 i1 g0 m0 | nmos t3 i4 g0 m0 | "
               "nmos t5 i3 m0 gnd | nmos t6 i4 g0 gnd | nmos t7 i0 g0 m1 | nmos t8 i4 m1 gnd"),
         noChoice},
        {"an input that is also an output beside another input's column wire",
         lines(".circuit t | .inputs i0 i1 i2 i3 | .outputs g4 p5 g6 i2 | .node g3 pulldown | .node g4 "
               "pulldown | "
               ".node g6 pulldown | .node p5 pulldown | nmos t5 i0 vcc g3 | pmos t6 i3 vcc g3 | "
               "nmos t7 i2 vcc g4 | pmos t8 i3 i2 p5 | nmos t9 i2 vcc g6 | pmos t10 i3 vcc g6"),
         noChoice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The list holds pointers because an initializer list cannot hold references; the
        // pointed-to choices outlive the loop.
        for (const Choice* choice : {&noChoice, &c.choice}) {
            SCOPED_TRACE(choice->what);
            // Starts from new defaults in each round, so one choice never adds to another.
            NetlistImportOptions options = defaults();
            choice->choose(options);
            // Comparing with an empty string, rather than testing for emptiness, prints the
            // difference found.
            EXPECT_EQ(importDiffers(c.text, options), "");
        }
    }
}

// A port that would tie gnd to vcc makes the import refuse the netlist, with the same message
// whether or not it flattens. In the first case port p is listed first and third, so it receives
// both gnd and vcc. In the second the port itself is called vcc and the instance puts gnd on it.
TEST(ImportMeaning, RailsThatAPortJoinsAreRefusedWithAndWithoutFlattening) {
    const struct {
        const char* what;
        std::string text;
        std::string error;
    } cases[] = {
        {"a port listed twice",
         lines(".circuit t | .def cell | .io p q p | nmos t1 q p gnd | .end | cell u1 gnd a vcc"),
         "instance 'u1' joins the rails 'gnd' and 'vcc' at port 'p' of 'cell'"},
        {"a port named like a rail",
         lines(".circuit t | .def tie | .inputs a vcc | .outputs y | nmos t1 a y vcc | .end | .inputs i | "
               ".outputs o | tie u1 i gnd o"),
         "instance 'u1' joins the rails 'gnd' and 'vcc' at port 'vcc' of 'tie'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Choice* choice : {&noChoice, &flattened}) {
            SCOPED_TRACE(choice->what);
            NetlistImportOptions options = defaults();
            choice->choose(options);
            docfix::Base base;
            std::unique_ptr<editor::Document> doc = base.open();
            // The document's text is kept from before the import, to show below that a refused
            // import changes nothing in it.
            const std::string before = doc->documentText("");
            const editor::NetlistImportResult r =
                editor::importNetlist(*doc->current, morl::netlist::readText(c.text), options);
            // The whole list is compared, so a second error beside the expected one fails as well.
            EXPECT_EQ(r.errors, std::vector<std::string>{c.error});
            // Guards against a refusal that comes only after part of the netlist has been drawn.
            EXPECT_EQ(doc->documentText(""), before);
        }
    }
}

// The cell lists its port 0 three times, so the instance j1 makes y, n1 and n2 one net. Both n1
// and n2 ask for a pull-up, and a resistor per name would give two.
TEST(ImportMeaning, TwoNamesOfOneNetPulledAlikeGetOneResistor) {
    // A cell's one pin joins n1 and n2 to y: the net is pulled up once, however many names ask for it.
    const std::string text =
        lines(".circuit t | .def j | .io 0 0 0 | .end | .inputs a | .outputs y | .node n1 "
              "pullup | .node n2 pullup | nmos t1 a y gnd | j j1 y n1 n2");
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    const editor::NetlistImportResult r =
        editor::importNetlist(*doc->current, morl::netlist::readText(text), defaults());
    // Stops here on an error, since the count below would then be taken from a document without
    // the drawing. Comparing lists prints the messages.
    ASSERT_EQ(r.errors, std::vector<std::string>{});
    const auto& components = doc->current->components;
    EXPECT_EQ(std::count_if(components.begin(), components.end(),
                            [](const editor::Component& c) {
                                // The component list is filtered by valid() first, so that entries
                                // not in use do not add to the count.
                                return c.valid() && c.type == editor::ComponentType::VccR;
                            }),
              1);
    // The count alone does not say which net the resistor hangs on; the comparison of the circuits
    // covers that.
    EXPECT_EQ(importDiffers(text, defaults()), "");
}

// Goes the whole way round: import, build the circuit, export with positions, write as text, then
// read and import that text again. The second import thus starts from positions that came out of
// the first drawing.
TEST(ImportMeaning, AFlatDrawingExportedWithItsPositionsIsDrawnAgainAsItsCircuit) {
    const std::string texts[] = {
        lines(".circuit t | .outputs p9 | .node p9 pullup pulldown | nmos t1 i1 g1 gnd"),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        docfix::Base base;
        std::unique_ptr<editor::Document> first = base.open();
        const morl::netlist::Netlist netlist = morl::netlist::readText(text);
        // The export is only meaningful for a drawing that was made, so an import error ends the
        // test here.
        ASSERT_TRUE(editor::importNetlist(*first->current, netlist, defaults()).errors.empty());
        // The circuit is built from the fresh drawing before buildNetlist is called on the
        // document.
        first->buildCircuit(false);
        editor::NetlistExportOptions withPositions;
        withPositions.layout = 2;
        const editor::NetlistExportResult exported = editor::buildNetlist(*first, withPositions);
        ASSERT_TRUE(exported.exported);
        // Going through text, rather than passing the netlist on directly, takes the writer and
        // the reader into the test.
        const std::string again = morl::netlist::writeText(exported.netlist);
        // Adds the exported text to the trace, because a failure below concerns this text and not
        // the one in the list above.
        SCOPED_TRACE(again);
        // importDiffers opens a new document of its own and compares its drawing with the exported
        // netlist, not with the first text.
        EXPECT_EQ(importDiffers(again, defaults()), "");
    }
}

// Definitions alone draw nothing: a cell is drawn only if a chain of placements leads to it from
// the top level. This is no error, so the import succeeds and reports warnings.
TEST(ImportMeaning, CellsThatNothingPlacesAreNotDrawn) {
    // The top level declares an input and places nothing.
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    const morl::netlist::Netlist netlist = morl::netlist::readText(
        lines(".circuit t | .def inv | .inputs a | .outputs y | pmos p a vcc y | nmos n a y gnd | .end | "
              ".def buf | .inputs a | .outputs y | inv x1 a m | inv x2 m y | .end | .inputs i"));
    const editor::NetlistImportResult r = editor::importNetlist(*doc->current, netlist, defaults());
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(r.errors.empty()) << r.errors.front();
    // inv is placed only inside buf, which is not drawn.
    EXPECT_EQ(r.warnings, (std::vector<std::string>{"'buf' is defined but never placed, and is not drawn",
                                                    "'inv' is defined but never placed, and is not drawn",
                                                    "the netlist has no transistor networks to place"}));
    // The declared input i gets no marker either, so the drawing stays entirely empty.
    EXPECT_EQ(doc->current->countComponents(), 0u);
    // An empty drawing must also pass the clash check without a finding.
    EXPECT_EQ(netsapart::firstClash(*doc), "");
}

} // namespace
